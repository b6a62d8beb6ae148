#pragma once
// The compose window: one work-order e-mail about one stored request. It
// opens with the recipient, the form and the language preset and the work
// order previewed; the user may pick another recipient or a copy in the
// recipient chooser, switch the form or the language, type a message and
// send through the progress window. It stays open for another mail about
// the same request; closing it stores nothing that was not sent.
#include <QWidget>
#include <memory>

#include "directory/WindowContracts.h"
#include "mail/Compose.h"
#include "mail/WindowContracts.h"
#include "report/engine.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QComboBox;
class QLabel;
class QPushButton;
class QAction;

namespace velm::report {
class DatasetSource;
class ReportPreview;
}  // namespace velm::report
namespace velm::shell {
class ClickLabel;
class ModuleCommands;
}  // namespace velm::shell
namespace velm::widgets {
class DataLink;
class RichMemo;
}  // namespace velm::widgets

namespace velm::mail {

// Shows who a recipient panel ("To", "Cc") holds, and tells assistive
// technology who as well as which panel.
void setRecipientText(QLabel* panel, const QString& text);

class TfrmMessageEditor : public QWidget,
                          public shell::TableHolder,
                          public shell::WorkOrderMailer,
                          public shell::ClientTablesRefresh,
                          public shell::SupplierLookupClient {
  Q_OBJECT
 public:
  // Its people, suppliers, mail log and request tables closed; each showing opens them.
  void closeTables() override;
  explicit TfrmMessageEditor(QWidget* parent = nullptr);
  ~TfrmMessageEditor() override;

  void mailWorkOrder(const shell::WorkOrderMail& mail) override;
  void refreshClientTables() override;
  void refreshSuppliers() override;

  // What the recipient chooser works on.
  Target EmailTarget = Target::To;
  ListBy EmailListBy = ListBy::ByCompany;
  bool external() const { return preset_.toSupplier; }  // the form choice is offered
  xbase::Dataset& prepared() { return TableEmail; }
  Recipients& recipients() { return recipients_; }
  // The request as stored, positioned by the opening (null before).
  const xbase::Dataset* request() const { return request_.isOpen() ? &request_ : nullptr; }
  // The report shown in the embedded preview.
  report::Report& report() { return frReport1; }
  report::ReportPreview* preview() const { return frPreview1; }

  shell::ClickLabel *edtTo, *edtCC;
  QPushButton *B_Email, *B_Copy, *B_Expedier, *BExit;
  QLabel *L_TypeForm, *L_Language, *L_Message;
  QComboBox *ComboForm, *ComboLang;
  widgets::RichMemo* MemoEntete;
  shell::ModuleCommands* Commands;
  QAction* FileExitItem;

  // The window's tables: the To list, the Cc list, the suppliers and the
  // mail log whose row being appended is the prepared row.
  xbase::Dataset TableClient, TableCopyClient, TableSupplier, TableEmail;
  // The chooser's lists over the three tables above.
  widgets::DataLink *DataSourceClient, *DataSourceCopyClient, *DataSourceSupplier;

 public slots:
  void FormShow();
  void B_EmailClick();
  void B_CopyClick();
  void ComboFormCloseUp();
  void ComboLangCloseUp();
  void B_ExpedierClick();
  void BExitClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void initialise();
  bool openTables();
  bool appendPrepared();
  void applyLanguage(bool french);
  void loadPreview(const QString& templateName);
  void openChooser(Target target);
  bool locateIn(xbase::Dataset& ds, const char* field, const QString& value);

  shell::WorkOrderMail mail_;
  Origin origin_ = Origin::StaffRequest;
  Preset preset_;
  Recipients recipients_;
  QString TexteEntete;
  bool fresh_ = false;
  // The request, its requester and its supplier as the preview and the page read them.
  xbase::Dataset request_, requester_, supplier_;
  bool requesterFound_ = false, supplierFound_ = false;
  report::Report frReport1;
  report::ReportPreview* frPreview1;
  std::unique_ptr<report::DatasetSource> requestSource_, requesterSource_, supplierSource_;
};

}  // namespace velm::mail
