#pragma once
// The person card: a new person or a change of one from the people list, a
// requester's own card from the main menu, and self-registration from the
// login. It edits the people table that the list shows through the card's
// data source (TClient): the list's current row, or a row appended for a new
// person, which stays in edit between saves. The company, workgroup and
// workplace pickers are not bound to the row: a pick copies the chosen row's
// values into it.
#include <QHash>
#include <QWidget>
#include <memory>

#include "directory/People.h"
#include "report/engine.h"
#include "shell/core/WindowContracts.h"
#include "widgets/redx.h"
#include "xbase/dataset.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velm::report {
class DatasetSource;
}
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataLink;
class LookupCombo;
class MaskedLineEdit;
class RichMemo;
}  // namespace velm::widgets

namespace velm::directory {

class TClientFiche : public QWidget,
                     public shell::MenuTarget,
                     public shell::PhoneMaskClient,
                     public shell::AllWorkplacesChoice,
                     public shell::ReportTemplateClient,
                     public shell::TableHolder {
  Q_OBJECT
 public:
  explicit TClientFiche(QWidget* parent = nullptr);
  // The people and their pick lists closed; the next opening reads them.
  void closeTables() override;
  ~TClientFiche() override;

  // A requester's own card: the table in number order, on the user.
  void prepareForMenu(int key) override;
  void setPhoneMask(const QString& field, const QString& mask) override;
  bool LocalisationAll() const override;
  // Where the card's report template is; it is read when the card prints.
  void loadReportTemplate(const QString& path) override;

  // Opens the people table of the data folder in the order of `tag`, at its
  // first row; false with the fault shown.
  bool openTable(const QString& tag);
  // The row or a password box holds changes not saved.
  bool changed() const { return modified_ || passwordChanged_; }
  bool isNewCard() const;
  // The card's report over its person only; false when it cannot be made
  // (the fault has been shown).
  bool prepareReport();

  xbase::Dataset TClient;
  widgets::DataLink* DataSourceClient;
  xbase::Dataset TCompagny, TDepart, TLocation;
  widgets::DataLink *DataSourceCompagny, *DataSourceDepart, *DataSourceLocation;
  report::Report frReport1;

  QTabWidget* PageControl;
  QLineEdit *DBENumb, *DBELName, *DBEFName, *DBEFunction, *DBEAdress, *DBECity, *DBEEtat, *DBECountry, *DBECP,
      *DBEEmail, *DBEExt;
  widgets::LookupCombo *wwDBLookCopagny, *wwDBLookDepart, *wwDBLookupLocation;
  QLabel *L_Depart, *L_Location;
  QCheckBox* wwCheckLocation;
  QLineEdit *E_PASSWORD, *E_Confirm_Pass;
  widgets::MaskedLineEdit *MaskTelOff, *MaskFax, *MaskHome, *MaskCel, *MaskPage;
  widgets::RichMemo* NoteG;
  QLabel *XNo, *XNom, *XPrenom, *XCompa, *XGroupe, *XLieu;
  QPushButton *BSave, *B_Print, *B_Prev, *B_Note, *B_Exit;
  QAction *Save1, *Preview1, *Print1, *Exit1;
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void BSaveClick();
  void B_ExitClick();
  void B_PrintClick();
  void B_PrevClick();
  void B_NoteClick();
  void wwDBLookCopagnyCloseUp();
  void wwDBLookDepartCloseUp();
  void wwDBLookupLocationCloseUp();
  void wwCheckLocationClick();
  void DBEEmailExit();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // Passes what is typed to the row and shows the red marks.
  bool setMarks(Marks& marks);
  // The save button's work, messages included; true when the row was saved.
  bool save();
  // The person as stored now in place of the card's changes (after another
  // station's save).
  void reload();
  // Drops the row's pending changes and puts the list back on the person,
  // in the order after a card (`reorder`) or as it was.
  void cancelAndReturn(bool reorder);
  bool mayClose();
  void FormClose();
  void showPlacePickers(bool shown);
  // The pickers show the person's values; the one the user is in keeps his
  // text, unless it is `picked`, the picker whose choice was just taken.
  void showPickerTexts(const widgets::LookupCombo* picked = nullptr);
  void refilterPlaces();
  void reloadPickers();
  void printCard(bool preview);
  PasswordBoxes boxes() const;
  // A pick the user made by typing in a picker and leaving it.
  void pickIfChanged(widgets::LookupCombo* picker);

  widgets::RedXMarks marks_;
  CardLookups lookups_{TCompagny, TDepart, TLocation};
  QHash<const widgets::LookupCombo*, QString> picked_;  // the value each picker last copied
  bool modified_ = false;
  // The row as the card read it: a save over another station's changes is refused.
  schema::StoredRow opened_;
  bool passwordChanged_ = false;
  bool closing_ = false;
  // Both password boxes show `text`, the password not changed by it.
  void showPassword(const QString& text);
  bool started_ = false;  // the row is appended or in edit
  QString templatePath_;
  std::unique_ptr<report::DatasetSource> reportSource_;
};

}  // namespace velm::directory
