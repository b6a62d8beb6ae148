#pragma once
// The workplace list TLocation with its dialog TLocation_2, and the workgroup
// list TDepartement with its dialog TDepartement2. Both pairs work alike over
// their own table and texts: a list shows one company's rows (chosen in the
// company list), and its dialog adds, modifies or deletes one row.
#include <QDialog>
#include <memory>

#include "directory/Workplaces.h"
#include "report/engine.h"
#include "shell/core/WindowContracts.h"
#include "xbase/dataset.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velm::report {
class DatasetSource;
}
namespace velm::shell {
class ModuleCommands;
}
namespace velm::widgets {
class DataGrid;
class DataLink;
}  // namespace velm::widgets

namespace velm::directory {

// What differs between the two pairs besides the rules' texts.
struct PlaceLook {
  const PlaceKind* kind;
  const char* listName;  // registry names
  const char* dialogName;
  const char* listTag;  // the list's order
  const char* caption;
  const char* heading;  // %1: the company's name
  const char* searchLabel;
  struct Column {
    const char* field;
    const char* title;
    int width;
  } columns[3];
  int gridExtra, gridCap, gridCapTestExtra;
  // The dialog's prompts and captions by mode (New, Modify, Delete).
  const char* prompts[3];
  const char* captions[3];
  int reportKind;    // the language step that loads the list's template
  bool sendItem;     // the File menu offers the mail client's compose window
  const char* noun;  // in the hints: "workplace", "workgroup"
};
extern const PlaceLook kWorkplaceLook;
extern const PlaceLook kWorkgroupLook;

class PlaceDialog;

class PlaceList : public QDialog, public shell::ReportTemplateClient, public shell::TableHolder {
  Q_OBJECT
 public:
  PlaceList(const PlaceLook& look, QWidget* parent = nullptr);
  // The places closed; openFor() opens them again.
  void closeTables() override;
  ~PlaceList() override;

  // Opens the table on the rows of company `custNum`, in the list's order.
  schema::Outcome openFor(const QString& custNum);

  void loadReportTemplate(const QString& path) override;
  // The list's report over its rows as listed; false when it cannot be made
  // (the fault has been shown).
  bool prepareReport();
  report::Report frReport1;

  const PlaceLook& look() const { return look_; }
  xbase::Dataset Table;
  widgets::DataLink* DataSource;
  QLabel *L_Compagny, *L_Search;
  QLineEdit* IncrementalSearch;
  widgets::DataGrid* Grid;
  QPushButton *B_New, *BModify, *B_Delete, *B_Imprime, *B_Prev, *B_Exit;
  QAction *New1, *Modify1, *Delete1, *Preview1, *Send1, *Exit1;  // Send1: null without the send item
  shell::ModuleCommands* Commands;

 public slots:
  void FormShow();
  void B_NewClick();
  void BModifyClick();
  void B_DeleteClick();
  void B_PrevClick();
  void B_ImprimeClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void storePosition();
  void printList(bool preview);
  PlaceDialog* dialog() const;
  void openDialog(PlaceMode mode);
  void sizeGrid();

  const PlaceLook& look_;
  std::unique_ptr<report::DatasetSource> reportSource_;
  bool templateLoaded_ = false;
};

class PlaceDialog : public QDialog {
  Q_OBJECT
 public:
  PlaceDialog(const PlaceLook& look, QWidget* parent = nullptr);

  // Shows the dialog modally over `list`'s current row (a new one in mode New).
  void run(PlaceList& list, PlaceMode mode);
  PlaceMode mode() const { return mode_; }

  QLabel* L_Prompt;
  QLineEdit *E_Number, *E_Description;
  QPushButton *B_Ok, *B_Annul;

 public slots:
  void FormShow();
  void B_OkClick();
  void B_AnnulClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  // Acts on a decision; true when the dialog may close.
  bool carryOut(const PlaceDecision& d);
  bool save();
  // The list back on the row the dialog opened on.
  void returnToRow();

  const PlaceLook& look_;
  PlaceList* list_ = nullptr;
  PlaceMode mode_ = PlaceMode::New;
  QString rowNumber_, rowAuto_;
  // The row as the dialog read it (mode Modify): a save over another
  // station's changes is refused.
  schema::StoredRow opened_;
  bool modified_ = false;
  bool closing_ = false;
};

class TLocation : public PlaceList {
  Q_OBJECT
 public:
  explicit TLocation(QWidget* parent = nullptr);
};
class TLocation_2 : public PlaceDialog {
  Q_OBJECT
 public:
  explicit TLocation_2(QWidget* parent = nullptr);
};
class TDepartement : public PlaceList {
  Q_OBJECT
 public:
  explicit TDepartement(QWidget* parent = nullptr);
};
class TDepartement2 : public PlaceDialog {
  Q_OBJECT
 public:
  explicit TDepartement2(QWidget* parent = nullptr);
};

}  // namespace velm::directory
