/*
 * Builds and runs the modal editor of one Import row: a line edit per field of kEditedFields
 * except the last, each capped at its schema width, and a plain-text editor for the description.
 * setRow picks the row, and each show reads it again through readImportRow; load fills the
 * widgets, using an empty request when the read fails. typed gathers the widgets back into an
 * ImportRequest, modified compares it with loaded_, and save writes it with saveImportRow. done
 * sits on every exit, so changes are offered for saving unless Cancel set cancelled_ first.
 */
#include "exchange/ui/TReqInt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "exchange/ui/Pieces.h"
#include "platform/dialogs.h"
#include "platform/richtext.h"
#include "rtf/rtf.h"
#include "schema/schema.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/Notices.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/mailhelp.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"

namespace velm::exchange {

namespace {

// The label of each edited field, in kEditedFields' order (DESCRIPT last).
constexpr const char* kLabels[] = {
    "Name :",    "First name :", "Title :",     "Company:", "Address:", "Office:",  "City :",      "State:",
    "Country :", "BOX:",         "Telephone :", "Ext.:",    "Email : ", "Object :", "Description:"};
// The last of kEditedFields is the description, edited in DBRichDesc, so the line edits number one
// fewer and kLineEdits is also the description's index in values.
constexpr int kLineEdits = static_cast<int>(std::size(kEditedFields)) - 1;

// The field's width in the schema's Import table. It is 0 when the table or the field is not
// found, and the caller then leaves the edit's default maximum length.
int widthOf(const char* field) {
  if (const schema::TableDef* t = schema::findTable("Import"))
    for (const auto& f : t->fields)
      if (f.name == field) return f.width;
  return 0;
}

// French only when the application's language code is exactly "FR"; any other code gets English.
QString inWorkingLanguage(const char* english, const char* french) {
  return shell::appState().CodeLangue == QLatin1String("FR") ? QString::fromUtf8(french)
                                                             : QString::fromUtf8(english);
}

constexpr char kSaveQuestion[] = "Would you like to save the modifications\r\nbefore quitting?";

}  // namespace

TReqInt::TReqInt(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::ReqInt);
  widgets::installHelpKey(this, QStringLiteral("forms"));
  setModal(true);
  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  widgets::setActionHint(file->menuAction(), QStringLiteral(" Actions on displayed items."));
  Sauvegarder1 = file->addAction(QStringLiteral("&Save"));
  widgets::setActionHint(Sauvegarder1, QStringLiteral(" Save the modications."));
  Quitter1 = file->addAction(QStringLiteral("&Exit"));
  widgets::setActionHint(Quitter1, QStringLiteral("Close| Quit the module."));

  Panel1 = new QLabel(this);
  Panel1->setObjectName("Panel1");
  L_Date = new QLabel(this);
  L_Date->setObjectName("L_Date");
  auto* grid = new QGridLayout;
  // Each edit is named "DBEdit_" plus its field and kept in edits_ under the field name, which is
  // how edit(), load and typed find it. The label, without its colon, also serves as the
  // accessible name.
  for (int i = 0; i < kLineEdits; ++i) {
    const char* field = kEditedFields[i];
    auto* label = new QLabel(QString::fromLatin1(kLabels[i]), this);
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("DBEdit_") + field);
    e->setAccessibleName(QString::fromLatin1(kLabels[i]).remove(u':').trimmed());
    if (const int w = widthOf(field)) e->setMaxLength(w);
    label->setBuddy(e);
    edits_.insert(QLatin1String(field), e);
    grid->addWidget(label, i, 0);
    grid->addWidget(e, i, 1);
  }
  auto* descLabel = new QLabel(QString::fromLatin1(kLabels[kLineEdits]), this);
  DBRichDesc = new QPlainTextEdit(this);
  DBRichDesc->setObjectName("DBRichDesc");
  widgets::tabLeaves(DBRichDesc);
  DBRichDesc->setAccessibleName(QStringLiteral("Description"));
  descLabel->setBuddy(DBRichDesc);
  L_DescNote = new QLabel(this);
  L_DescNote->setObjectName("L_DescNote");
  L_DescNote->setAccessibleName(QStringLiteral("Description notice"));
  L_DescNote->setTextFormat(Qt::PlainText);
  L_DescNote->setWordWrap(true);
  // Stays hidden until load finds a description too long to edit.
  L_DescNote->hide();
  grid->addWidget(descLabel, kLineEdits, 0, Qt::AlignTop);
  grid->addWidget(DBRichDesc, kLineEdits, 1);
  grid->addWidget(L_DescNote, kLineEdits + 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Date :"), this), kLineEdits + 2, 0);
  grid->addWidget(L_Date, kLineEdits + 2, 1);
  grid->setColumnStretch(1, 1);

  BitBtn1 = button(this, "BitBtn1", QStringLiteral("&OK"));
  BitBtn2 = button(this, "BitBtn2", QStringLiteral("&Cancel"));
  B_ImpData =
      button(this, "B_ImpData", QStringLiteral("Save"), QStringLiteral("Save| Save the modifications."));
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(B_ImpData);
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addWidget(Panel1);
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  // Merely opening the File menu runs B_ImpDataClick, so pending changes are written as the menu
  // drops down.
  connect(file, &QMenu::aboutToShow, this, &TReqInt::B_ImpDataClick);
  // Exit closes the dialog, which for a QDialog ends in done and so still asks about changes.
  connect(Quitter1, &QAction::triggered, this, &TReqInt::close);
  connect(BitBtn1, &QPushButton::clicked, this, &TReqInt::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TReqInt::BitBtn2Click);
  connect(B_ImpData, &QPushButton::clicked, this, &TReqInt::B_ImpDataClick);
  connect(DBRichDesc, &QPlainTextEdit::textChanged, this, &TReqInt::DBRichDescChange);
  resize(560, 600);
}

void TReqInt::setRow(const QString& folder, std::uint32_t recno) {
  folder_ = folder;
  recno_ = recno;
}

void TReqInt::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TReqInt::FormShow() {
  const shell::AppState& s = shell::appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre + 180);
  setWindowTitle(QStringLiteral("Internet requests"));
  Panel1->setText(QStringLiteral("Change the request provided in the Internet form"));
  // Cleared on each show, so an earlier Cancel cannot skip the question this time.
  cancelled_ = false;
  const auto row = readImportRow(folder_, recno_);
  load(shell::succeeded(row) ? row.value() : ImportRequest{});
  edit("F_NAME")->setFocus();
}

void TReqInt::load(const ImportRequest& r) {
  loaded_ = r;
  // Padded to every field, so the indexes up to kLineEdits are valid even for a short stored row
  // or an empty request.
  loaded_.values.resize(static_cast<int>(std::size(kEditedFields)));
  for (int i = 0; i < kLineEdits; ++i)
    edits_.value(QLatin1String(kEditedFields[i]))->setText(loaded_.values[i]);
  // An RTF memo is turned into its text. Otherwise the stored value is used, with CRLF turned into
  // the editor's LF line breaks.
  const QString description =
      platform::looksLikeRtf(r.descriptionMemo)
          ? rtf::toText(r.descriptionMemo)
          : QString(loaded_.values[kLineEdits]).replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // A description longer than this window edits is shown whole and never
  // written back, so no save can cut it.
  descriptionFixed_ = description.size() > kDescriptionLimit;
  // warning_ is raised around setPlainText, so the textChanged it fires does not make
  // DBRichDescChange warn about or cut the description being loaded.
  warning_ = true;
  DBRichDesc->setPlainText(description);
  warning_ = false;
  DBRichDesc->setReadOnly(descriptionFixed_);
  L_DescNote->setVisible(descriptionFixed_);
  L_DescNote->setText(descriptionFixed_
                          ? inWorkingLanguage(kDescriptionReadOnlyMessageEn, kDescriptionReadOnlyMessage)
                          : QString());
  // What the edits hold once cut to their widths is what was loaded.
  loaded_ = typed();
  loaded_.date = r.date;
  loaded_.descriptionMemo = r.descriptionMemo;
  L_Date->setText(r.date);
}

// The values hold the edits' texts in kEditedFields' order with the description last, the same
// layout as loaded_.values, so modified compares the two vectors whole. Date and memo come
// unchanged from loaded_ and play no part in modified.
ImportRequest TReqInt::typed() const {
  ImportRequest r;
  for (int i = 0; i < kLineEdits; ++i)
    r.values.push_back(edits_.value(QLatin1String(kEditedFields[i]))->text());
  r.values.push_back(DBRichDesc->toPlainText());
  r.date = loaded_.date;
  r.descriptionMemo = loaded_.descriptionMemo;
  return r;
}

bool TReqInt::modified() const { return typed().values != loaded_.values; }

void TReqInt::DBRichDescChange() {
  // Returns at once while loading or cutting (warning_), when the description is read-only, or
  // when it is within the limit. Only typed or pasted text beyond kDescriptionLimit gets the
  // message and is cut back to the limit. warning_ keeps the cut's own textChanged from coming
  // back here.
  if (warning_ || descriptionFixed_ || DBRichDesc->toPlainText().size() <= kDescriptionLimit) return;
  warning_ = true;
  platform::dialogs().information(
      inWorkingLanguage(kDescriptionTooLongMessageEn, kDescriptionTooLongMessage));
  DBRichDesc->setPlainText(DBRichDesc->toPlainText().left(kDescriptionLimit));
  warning_ = false;
}

bool TReqInt::save() {
  ImportRequest r = typed();
  // Untouched, the description stays as stored (RTF stays RTF).
  r.keepDescription = descriptionFixed_ || r.values.value(kLineEdits) == loaded_.values.value(kLineEdits);
  // A failure returns false here. A success holding false means the row is no longer there.
  const auto saved = saveImportRow(folder_, recno_, r);
  if (!shell::succeeded(saved)) return false;
  if (!saved.value()) {
    platform::dialogs().warning(QString::fromLatin1(kRowGoneMessage));
    loaded_ = r;  // nothing more to save
    return false;
  }
  loaded_ = r;
  return true;
}

void TReqInt::B_ImpDataClick() {
  // Writes only when something differs from what was loaded; save's result is not used here.
  if (modified()) save();
}

void TReqInt::BitBtn1Click() { accept(); }

void TReqInt::BitBtn2Click() {
  // Tells done to skip its question.
  cancelled_ = true;
  reject();
}

// Every way out (OK, the menu, the title bar, Escape) asks about changes;
// only Cancel drops them without a question.
void TReqInt::done(int result) {
  // Declining the question closes without saving.
  if (!cancelled_ && modified() && platform::dialogs().confirmation(QString::fromLatin1(kSaveQuestion))) {
    // Kept open on what cannot be stored, for the user to change it.
    if (!widgets::textsStorable(this)) return;
    save();
  }
  // Cleared so that the next exit from this dialog, when it is shown again, asks again.
  cancelled_ = false;
  QDialog::done(result);
}

}  // namespace velm::exchange
