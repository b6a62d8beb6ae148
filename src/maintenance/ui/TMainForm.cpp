/*
 * Builds and runs the maintenance window. The constructor lays out two tabs, wires each button and
 * combo to its slot, and ends by calling FormCreate to fill the edits and engine_ from the
 * settings file. The edits feed LoadButtonClick, which passes the paths through prepareLoad to the
 * DictionaryList. Every operation button goes through operate, which runs one Operation on the
 * ticked tables. engine_ holds the version and code-page choice, and showEngine copies it onto the
 * combos. The settings are written once, by FormDestroy, from closeEvent or the destructor,
 * whichever runs first.
 */
#include "maintenance/ui/TMainForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "maintenance/ui/DictionaryList.h"
#include "maintenance/ui/TDirDlg.h"
#include "platform/dialogs.h"
#include "widgets/look.h"

namespace velm::maintenance {

namespace {

QPushButton* button(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  return b;
}

// The name is only the accessible name; the visible label for each path edit is made separately in
// the path rows.
QLineEdit* edit(const QString& name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setAccessibleName(name);
  return e;
}

}  // namespace

TMainForm::TMainForm(const QString& programFile, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("CodeBase Components II: Database Maintenance"));
  // Both values are set before any widget exists because FormCreate, called at the end of the
  // constructor, reads them.
  iniPath_ = settingsPathFor(programFile);
  programFolder_ = QFileInfo(programFile).absolutePath();

  Pages = new QTabWidget(this);
  Pages->setAccessibleName(QStringLiteral("Pages"));
  auto* standard = new QWidget;
  auto* settings = new QWidget;
  Pages->addTab(standard, QStringLiteral("&Standard"));
  Pages->addTab(settings, QStringLiteral("Se&ttings"));

  DataPathEdit = edit(QStringLiteral("Data Path"), standard);
  IndexPathEdit = edit(QStringLiteral("Index Path"), standard);
  StruFileEdit = edit(QStringLiteral("Structure File"), standard);
  DataPathBrowseButton = button(QStringLiteral("Browse"), standard);
  DataPathBrowseButton->setAccessibleName(QStringLiteral("Browse for the data path"));
  IndexPathBrowseButton = button(QStringLiteral("Browse"), standard);
  IndexPathBrowseButton->setAccessibleName(QStringLiteral("Browse for the index path"));
  StruFileBrowseButton = button(QStringLiteral("Browse"), standard);
  StruFileBrowseButton->setAccessibleName(QStringLiteral("Browse for the structure file"));
  CopyDPathButton = button(QStringLiteral("Copy DPath"), standard);
  LoadButton = button(QStringLiteral("&Load Dictionary"), standard);
  TagAllButton = button(QStringLiteral("Tag &All"), standard);
  UnTagButton = button(QStringLiteral("&UnTag All"), standard);
  CloseButton = button(QStringLiteral("&Close"), standard);
  ReindexButton = button(QStringLiteral("&Reindex"), standard);
  PackButton = button(QStringLiteral("&Pack"), standard);
  ReBuildButton = button(QStringLiteral("Re&build"), standard);
  UpdateButton = button(QStringLiteral("Update &Structues"), standard);
  CBDataDictionary = new DictionaryList(standard);
  CBDataDictionary->setTitle(QStringLiteral("Select Files"));

  auto* paths = new QGridLayout;
  // Each path gets one row, with its label, edit and Browse button in columns 0 to 2, and the
  // label is the edit's buddy.
  const struct {
    const char* label;
    QLineEdit* edit;
    QPushButton* browse;
  } rows[] = {{"Data Path:", DataPathEdit, DataPathBrowseButton},
              {"Index Path:", IndexPathEdit, IndexPathBrowseButton},
              {"Structure File:", StruFileEdit, StruFileBrowseButton}};
  int r = 0;
  for (const auto& row : rows) {
    auto* l = new QLabel(QString::fromLatin1(row.label), standard);
    l->setBuddy(row.edit);
    paths->addWidget(l, r, 0);
    paths->addWidget(row.edit, r, 1);
    paths->addWidget(row.browse, r, 2);
    ++r;
  }
  // Copy DPath sits in column 3 of row 1, beside the index path it overwrites with the data path.
  paths->addWidget(CopyDPathButton, 1, 3);
  auto* side = new QVBoxLayout;
  for (QPushButton* b : {LoadButton, TagAllButton, UnTagButton}) side->addWidget(b);
  side->addStretch(1);
  side->addWidget(CloseButton);
  auto* middle = new QHBoxLayout;
  middle->addWidget(CBDataDictionary, 1);
  middle->addLayout(side);
  auto* bottom = new QHBoxLayout;
  for (QPushButton* b : {ReindexButton, PackButton, ReBuildButton, UpdateButton}) bottom->addWidget(b);
  auto* sl = new QVBoxLayout(standard);
  sl->addLayout(paths);
  // Only the middle row, the list and its side buttons, gets stretch, so extra height goes to the
  // list.
  sl->addLayout(middle, 1);
  sl->addLayout(bottom);

  FoxProVersionCombo = new QComboBox(settings);
  FoxProVersionCombo->setAccessibleName(QStringLiteral("FoxPro Version"));
  // The item order is part of the settings format: FormDestroy stores the index, so "Version 2.6"
  // is written as FoxProVersion 1.
  FoxProVersionCombo->addItems({"Version 2.5", "Version 2.6", "Version 3.0"});
  CodePageCombo = new QComboBox(settings);
  CodePageCombo->setAccessibleName(QStringLiteral("Code Page"));
  // Index 0 is "None", which FormDestroy writes as CodePage 0.
  CodePageCombo->addItems({"None", "MS-DOS (Code Page 437)", "ANSI (Code Page 1252)"});
  auto* form = new QFormLayout(settings);
  form->addRow(QStringLiteral("FoxPro Version:"), FoxProVersionCombo);
  form->addRow(QStringLiteral("Code Page:"), CodePageCombo);

  auto* lay = new QVBoxLayout(this);
  lay->addWidget(Pages);
  resize(640, 520);

  connect(DataPathBrowseButton, &QPushButton::clicked, this, &TMainForm::DataPathBrowseButtonClick);
  connect(IndexPathBrowseButton, &QPushButton::clicked, this, &TMainForm::IndexPathBrowseButtonClick);
  connect(StruFileBrowseButton, &QPushButton::clicked, this, &TMainForm::StruFileBrowseButtonClick);
  connect(CopyDPathButton, &QPushButton::clicked, this, &TMainForm::CopyDPathButtonClick);
  connect(LoadButton, &QPushButton::clicked, this, &TMainForm::LoadButtonClick);
  connect(TagAllButton, &QPushButton::clicked, this, &TMainForm::TagAllButtonClick);
  connect(UnTagButton, &QPushButton::clicked, this, &TMainForm::UnTagButtonClick);
  // Close goes through QWidget::close, so closeEvent decides whether the window goes now or after
  // a running operation.
  connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
  connect(ReindexButton, &QPushButton::clicked, this, &TMainForm::ReindexButtonClick);
  connect(PackButton, &QPushButton::clicked, this, &TMainForm::PackButtonClick);
  connect(ReBuildButton, &QPushButton::clicked, this, &TMainForm::ReBuildButtonClick);
  connect(UpdateButton, &QPushButton::clicked, this, &TMainForm::UpdateButtonClick);
  // activated fires only on a user's choice, not on setCurrentIndex, so showEngine's own updates
  // never come back into these slots.
  connect(FoxProVersionCombo, &QComboBox::activated, this, &TMainForm::FoxProVersionComboChange);
  connect(CodePageCombo, &QComboBox::activated, this, &TMainForm::CodePageComboChange);

  FormCreate();
}

// A window destroyed without being closed still writes its settings; if closeEvent already wrote
// them, written_ makes this call do nothing.
TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::FormCreate() {
  const TamberfixSettings s = readTamberfixSettings(iniPath_, programFolder_);
  DataPathEdit->setText(s.DataPath);
  IndexPathEdit->setText(s.IndexPath);
  StruFileEdit->setText(s.StruFile);
  engine_ = engineChoiceFrom(s);
  showEngine();
  // Our engine always keeps FoxPro compound indexes, so the list stays free.
  FoxProVersionCombo->setEnabled(true);
}

void TMainForm::showEngine() {
  // The blockers keep both combos silent while engine_ is copied onto them, so the display follows
  // engine_ and never feeds back into it.
  QSignalBlocker a(FoxProVersionCombo), b(CodePageCombo);
  FoxProVersionCombo->setCurrentIndex(engine_.version);
  CodePageCombo->setCurrentIndex(engine_.codePageShown);
  CodePageCombo->setEnabled(engine_.codePageEnabled);
}

void TMainForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // This runs on every show, so the window always reappears on the Standard tab with the data path
  // focused.
  FormShow();
}

void TMainForm::FormShow() {
  Pages->setCurrentIndex(0);
  DataPathEdit->setFocus();
}

void TMainForm::closeEvent(QCloseEvent* e) {
  // An operation finishes its table list first; the window goes after.
  if (CBDataDictionary->busy()) {
    // The close is ignored so the window stays open meanwhile; operate reads closeWhenDone_ once
    // its run returns and calls close() again.
    closeWhenDone_ = true;
    e->ignore();
    return;
  }
  FormDestroy();
  QWidget::closeEvent(e);
}

void TMainForm::FormDestroy() {
  // closeEvent and the destructor both call here, and written_ limits the settings to one write.
  if (written_) return;
  written_ = true;
  TamberfixSettings s;
  s.DataPath = DataPathEdit->text();
  s.IndexPath = IndexPathEdit->text();
  s.StruFile = StruFileEdit->text();
  // The combo indexes are stored, not their texts or engine_, so reordering the combo items
  // changes what the file means.
  s.FoxProVersion = FoxProVersionCombo->currentIndex();
  s.CodePage = CodePageCombo->currentIndex();
  writeTamberfixSettings(iniPath_, s);
}

void TMainForm::browseFolder(QLineEdit* edit) {
  TDirDlg dlg;
  const QString text = edit->text();
  // In a path like "d:/data/", ':' is at index 1, so the drive becomes 'D' because setDrive
  // upper-cases it; a path without a drive letter keeps the default.
  if (text.size() > 1 && text[1] == QLatin1Char(':')) dlg.setDrive(text[0]);
  dlg.Directory = text;
  // On Cancel the edit is untouched. On OK a trailing slash is added if missing, so "/tmp/x/data"
  // becomes "/tmp/x/data/".
  if (dlg.Execute(this)) edit->setText(dlg.Directory.endsWith('/') ? dlg.Directory : dlg.Directory + "/");
}

void TMainForm::DataPathBrowseButtonClick() { browseFolder(DataPathEdit); }
void TMainForm::IndexPathBrowseButtonClick() { browseFolder(IndexPathEdit); }

void TMainForm::StruFileBrowseButtonClick() {
  platform::FileDialogRequest req;
  req.title = QStringLiteral("Select File");
  const QFileInfo current(StruFileEdit->text());
  // The dialog gets the current file's folder and name even when that file does not exist.
  req.folder = current.absolutePath();
  req.fileName = current.fileName();
  req.filter = QStringLiteral("Text Files (*.txt);;Any File (*)");
  const QString chosen = platform::dialogs().openFile(req);
  if (!chosen.isEmpty()) StruFileEdit->setText(chosen);
}

void TMainForm::CopyDPathButtonClick() { IndexPathEdit->setText(DataPathEdit->text()); }

void TMainForm::LoadButtonClick() {
  LoadPaths p{DataPathEdit->text(), IndexPathEdit->text(), StruFileEdit->text()};
  // prepareLoad may rewrite the data and index paths, for example by adding a trailing slash. They
  // are shown again even when it reports a fault, before the error appears.
  const std::optional<QString> fault = prepareLoad(p);
  DataPathEdit->setText(p.data);
  IndexPathEdit->setText(p.index);
  if (fault) {
    platform::dialogs().error(*fault);
    return;
  }
  widgets::BusyCursor busy;
  // If the load fails, nothing is inspected or ticked.
  if (!CBDataDictionary->load(p.data, p.stru)) return;
  const Findings f = CBDataDictionary->inspect();
  CBDataDictionary->tick(f.unopened);
  CBDataDictionary->tick(f.indexes);
}

void TMainForm::TagAllButtonClick() { CBDataDictionary->tagAll(); }
void TMainForm::UnTagButtonClick() { CBDataDictionary->untagAll(); }

void TMainForm::operate(Operation op) {
  // A command that arrives while the list is busy is dropped, not queued.
  if (CBDataDictionary->busy()) return;
  // The commands wait while the tables are worked on; the window repaints
  // and may be asked to close, which it does once the list is done.
  QList<QPushButton*> commands{LoadButton, TagAllButton,  UnTagButton, ReindexButton,
                               PackButton, ReBuildButton, UpdateButton};
  // Close is left enabled so a close can be requested during the run.
  for (auto* b : commands) b->setEnabled(false);
  {
    // The inner scope ends the busy cursor before the buttons come back.
    widgets::BusyCursor busy;
    CBDataDictionary->run(op);
  }
  for (auto* b : commands) b->setEnabled(true);
  // A close requested during the run was ignored by closeEvent, so it is repeated here now that
  // run has returned.
  if (closeWhenDone_) close();
}

void TMainForm::ReindexButtonClick() { operate(Operation::Reindex); }
void TMainForm::PackButtonClick() { operate(Operation::Pack); }
void TMainForm::ReBuildButtonClick() { operate(Operation::Rebuild); }
void TMainForm::UpdateButtonClick() { operate(Operation::Update); }

void TMainForm::FoxProVersionComboChange(int index) {
  chooseVersion(engine_, index);
  // showEngine redraws both combos from engine_, so whatever chooseVersion changed in it is
  // displayed.
  showEngine();
}

// Only engine_ changes here, because the combo already shows the user's choice.
void TMainForm::CodePageComboChange(int index) { chooseCodePage(engine_, index); }

}  // namespace velm::maintenance
