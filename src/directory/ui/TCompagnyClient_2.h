#pragma once
// The company card: edits the company list's current row (mode 'M') or a new
// row of it (mode 'N', from ModeFicheCompagnie). A new company is numbered
// and given its reserved workplace and workgroup on its first save; from
// then on the card handles it as any other company.
#include <QDialog>
#include <memory>

#include "directory/Companies.h"
#include "report/engine.h"
#include "shell/core/WindowContracts.h"
#include "widgets/redx.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velm::xbase {
class Dataset;
}
namespace velm::report {
class DatasetSource;
}
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class MaskedLineEdit;
class RichMemo;
}  // namespace velm::widgets

namespace velm::directory {

// The telephone fields of a company, which take the working language's mask.
inline constexpr const char* kCompanyPhoneFields[] = {"PHONE_OFF", "PHONE_FAX", "PHONE_CEL", "PHONE_PAG",
                                                      "PHONE_HOME"};

class TCompagnyClient_2 : public QDialog, public shell::ReportTemplateClient {
  Q_OBJECT
 public:
  // Edits the current row of `companies` through `link` (the list's data source).
  TCompagnyClient_2(xbase::Dataset& companies, widgets::DataLink* link, QWidget* parent = nullptr);

  ~TCompagnyClient_2() override;
  CardMode mode() const { return mode_; }
  // Whether the company was created by the close question's Yes.
  bool createdOnClose() const { return createdOnClose_; }
  // The edit of a telephone field of comp_cli takes `mask`.
  void setPhoneMask(const QString& field, const QString& mask);

  void loadReportTemplate(const QString& path) override;
  // The company card's report over the row being edited; false when it
  // cannot be made (the fault has been shown).
  bool prepareReport();
  report::Report frReport1;

  QTabWidget* PageControl;
  QLabel* L_Compagny;
  QLineEdit *DBNoCompClient, *DBECompagny, *DBEAdress, *DB_Office, *DBECity, *DBE_Etat, *DBECountry,
      *CodePostal, *DBEEMail, *E_PHONE_EXT;
  widgets::MaskedLineEdit *MaskTelOff, *MaskFax, *MaskCel, *MaskPaget, *MaskHome;
  QLineEdit *LoginName, *LoginComp, *LoginDate;
  QLabel *XCompa, *XCity;
  // The general note, edited in its own editor only.
  widgets::RichMemo* DBNote;
  QPushButton *BSave, *B_Print, *B_Prev, *B_Note, *B_Exit;
  QAction *Save1, *Preview1, *Send1, *Exit1, *Note1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void BSaveClick();
  void DBEEMailExit();
  void B_PrevClick();
  void B_PrintClick();
  void B_NoteClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  // Passes the edits to the row and shows the red marks; false when the
  // row refused a value (the fault has been shown).
  bool checkMarks(CardMarks& marks);
  // Saves as the mode says; false when the save failed (the fault has been shown).
  bool save();
  // Drops the row's pending changes and puts the list back on the company.
  void drop();
  // The company as stored now in place of the card's changes (after another
  // station's save).
  void reload();
  // Whether the card may close; asks what the close questions ask.
  bool mayClose();
  widgets::MaskedLineEdit* phoneEdit(const QString& field) const;

  xbase::Dataset& companies_;
  widgets::DataLink* link_;
  CardMode mode_ = CardMode::Modify;
  // The row as the card read it: a save over another station's changes is refused.
  schema::StoredRow opened_;
  bool modified_ = false;
  bool closing_ = false;
  bool createdOnClose_ = false;
  widgets::RedXMarks marks_;
  std::unique_ptr<report::DatasetSource> reportSource_;
  bool templateLoaded_ = false;
};

}  // namespace velm::directory
