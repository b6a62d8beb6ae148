#pragma once
// The mail log window: the work-order mails the user's role may see, by send
// date, customer company, client or supplier, optionally narrowed to one of
// them; the selected mail shown below the list; opened in the default
// browser; deleted. The main menu opens it, its log already narrowed to the
// role's mails.
#include <QWidget>
#include <functional>

#include "mail/LogList.h"
#include "shell/core/WindowContracts.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;

namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class LookupCombo;
class WindowKeys;
}  // namespace velm::widgets

namespace velm::mail {

class LogGrid;
class LogGridModel;
class MailView;

// How a mail's page file reaches the default browser; tests put their own.
using BrowserOpener = std::function<void(const QString& path)>;
void setBrowserOpener(BrowserOpener opener);

class TAdminEmail : public QWidget, public shell::MenuTarget, public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TAdminEmail(QWidget* parent = nullptr);
  // The log, its list and the lookups' tables closed; the next opening reads them.
  void closeTables() override;
  ~TAdminEmail() override;

  // The log narrowed to the role's mails, in send order, at its first mail.
  void prepareForMenu(int key) override;

  // The mail shown (its current row); the lookups' tables.
  xbase::Dataset TableEmail, TableComp, TableClient, TableSupplier;

  QLabel *EService, *L_Choix;
  QComboBox* ComboSelect;
  widgets::LookupCombo *ComboComp, *wwDBLookupCLient, *ComboSuppl;
  LogGrid* DBGridEmail;
  QLabel *LaDe, *LaObject, *LaA, *LaCC, *L_De, *L_Objet, *L_A, *L_CC;
  MailView* WebBrowser1;
  QPushButton *B_SeePrint, *B_DelEMail, *BExit;
  QAction *SeeEmail1, *ShowBeforePrinting1, *Delete1, *FileExitItem;
  shell::ModuleCommands* Commands;

  // How the log's files are opened (a benchmark counts the reads).
  void setOpenOptions(const xbase::OpenOptions& options) { options_ = options; }

  LogOrder order() const { return order_; }
  LogGridModel* gridModel() const { return model_; }

 public slots:
  void FormShow();
  void ComboSelectCloseUp();
  void ComboCompCloseUp();
  void wwDBLookupCLientCloseUp();
  void ComboSupplCloseUp();
  void DBGridEmailRowChanged();
  void DBGridEmailDblClick();
  void B_DelEMailClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  LogScope scope() const;
  // Opens the log and lists it for the order and lookup; false when it could
  // not be read (the fault shown).
  bool openLog();
  bool list(const LogLookup& lookup);
  void lookupChosen(widgets::LookupCombo* box, LogLookup::Kind kind);
  widgets::LookupCombo* lookupOf(LogOrder order) const;
  xbase::Dataset* lookupTable(LogOrder order);
  void showLookup(LogOrder order);
  void selectRow(int row);
  void showEmpty();
  QString reportFolder() const;
  std::uint32_t currentRecno() const;

  LogList list_;
  LogGridModel* model_;
  widgets::DataLink *compLink_, *clientLink_, *supplierLink_;
  widgets::WindowKeys* keys_;
  xbase::OpenOptions options_;
  LogOrder order_ = LogOrder::SendDate;
  std::uint32_t shownRecno_ = 0;
};

}  // namespace velm::mail
