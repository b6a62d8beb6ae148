/*
 * Shows one model row modally, fills its labels from the row's fields and from a lookup in the
 * clients table, and lets the user edit the object, the billable flag and the two memos unless the
 * row is read-only. `showModel` stores the row and optional request pointers, calls `fill`, then
 * blocks in `exec`; both pointers are cleared afterwards. Changes are tracked against
 * `loadedObjet_`, `loadedCharge_` and the memo documents' modified flags, which `markSaved`
 * resets. Every close goes through `B_QuitterClick` or `B_CopieClick`, and `closing_` keeps the
 * save question to one per showing.
 */
#include "requests/ui/TResolve_2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include "directory/WindowContracts.h"
#include "directory/ui/TFicheFournisDet.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "report/engine.h"
#include "report/preview.h"
#include "report/tablesource.h"
#include "requests/ModelBank.h"
#include "requests/RequesterList.h"
#include "requests/WindowContracts.h"
#include "requests/ui/Controls.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/editcommands.h"
#include "widgets/editmask.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "xbase/fieldtext.h"

namespace velm::requests {

using shell::appState;

namespace {

// Shown in `StaticResolve` for a row that can be edited, on a light yellow background; the
// read-only banner below goes with silver instead.
const char kBanner[] = "   Model of request to help to resolve similar problems   ";
const char kReadOnlyBanner[] = "    Existing requests    ";
// Passed to `setMaxLength` on both memos in the constructor.
constexpr int kMemoWarning = 10000;

}  // namespace

TResolve_2::TResolve_2(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Resolve_2);
  setWindowTitle(QStringLiteral("Help to resolve work order"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  FileSaveItem = file->addAction(QStringLiteral("&Save"));
  FileSaveItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  AppAvImpression = file->addAction(QStringLiteral("Pre&view"));
  AppAvImpression->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  Imprimer1 = file->addAction(QStringLiteral("&Print"));
  Imprimer1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  file->addSeparator();
  FileExitItem = file->addAction(QStringLiteral("&Exit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // The edit menu's commands are kept in `Edit`, which works on whichever text has focus.
  Edit = widgets::addEditMenu(menus);
  QMenu* cards = menus->addMenu(QStringLiteral("&Options"));
  Voirficheclient1 = cards->addAction(QStringLiteral("Client's &card"));
  Voirficheclient1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  VoirFicheEmploye = cards->addAction(QStringLiteral("&Employee's card"));
  VoirFicheEmploye->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  VoirFicheFourniseur = cards->addAction(QStringLiteral("&Supplier's card"));
  VoirFicheFourniseur->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  // `ModuleCommands` supplies the status bar and the help and minimize buttons that the toolbar
  // places before Close.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  B_Save = namedButton(this, "B_Save", QStringLiteral("&Save"));
  B_Preview = namedButton(this, "B_Preview", QStringLiteral("Pre&view"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Copie = namedButton(this, "B_Copie", QStringLiteral("Cop&y the action"));
  B_Fournis = namedButton(this, "B_Fournis", QStringLiteral("S&upplier"));
  B_Employ = namedButton(this, "B_Employ", QStringLiteral("E&mployee"));
  BFicheClient = namedButton(this, "BFicheClient", QStringLiteral("C&lient"));
  B_Quitter = namedButton(this, "B_Quitter", QStringLiteral("&Close"));

  StaticResolve = namedLabel(this, "StaticResolve");
  StaticResolve->setAlignment(Qt::AlignCenter);
  StaticResolve->setAutoFillBackground(true);
  DBRichEdit3 = namedLabel(this, "DBRichEdit3");
  StaticAssign = namedLabel(this, "StaticAssign");
  L_Int_Ext = namedLabel(this, "L_Int_Ext");
  DBL_NAME = namedLabel(this, "DBL_NAME");
  LDemandePar = namedLabel(this, "LDemandePar");
  LDate = namedLabel(this, "LDate");
  ETel = namedLabel(this, "ETel");
  DBPose = namedLabel(this, "DBPose");
  ELocal = namedLabel(this, "ELocal");
  EClient = namedLabel(this, "EClient");
  EService = namedLabel(this, "EService");
  ECompagnie = namedLabel(this, "ECompagnie");
  EObjet = new QLineEdit(this);
  EObjet->setObjectName("EObjet");
  EObjet->setAccessibleName(QStringLiteral("Object"));
  EObjet->setMaxLength(80);
  DBDemande = new widgets::RichMemo(this);
  DBDemande->setObjectName("DBDemande");
  DBDemande->setAccessibleName(QStringLiteral("Request description"));
  DBDemande->setEditorCaption(QStringLiteral("Request description"));
  DBRichAction = new widgets::RichMemo(this);
  DBRichAction->setObjectName("DBRichAction");
  DBRichAction->setAccessibleName(QStringLiteral("Description of taken action"));
  DBRichAction->setEditorCaption(QStringLiteral("Description of taken action"));
  // Both memos get the same limit.
  for (widgets::RichMemo* m : {DBDemande, DBRichAction}) m->setMaxLength(kMemoWarning);
  CheckFact = new QCheckBox(QStringLiteral("Billable"), this);
  CheckFact->setObjectName("CheckFact");
  CheckFact->setAccessibleName(QStringLiteral("Billable"));

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {B_Save, B_Preview, B_Imprime, B_Copie, B_Fournis, B_Employ, BFicheClient})
    toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, B_Quitter}) toolbar->addWidget(b);
  auto* lines = new QGridLayout;
  int row = 0;
  // Adds one grid row: a caption buddied to `value` in column 0, then `value`, which spans columns
  // 1 and 2 unless a second widget takes column 2. For example, `line("Client :", EClient, ETel)`
  // puts `EClient` in column 1 and `ETel` in column 2 of row 1, and `row` then becomes 2.
  const auto line = [&](const QString& caption, QWidget* value, QWidget* second = nullptr) {
    auto* c = new QLabel(caption, this);
    c->setBuddy(value);
    lines->addWidget(c, row, 0);
    lines->addWidget(value, row, 1, 1, second ? 1 : 2);
    if (second) lines->addWidget(second, row, 2);
    ++row;
  };
  // The request's date, under its caption.
  auto* dated = new QWidget(this);
  // Zero margins keep the date caption level with the grid's other rows.
  auto* dateRow = new QHBoxLayout(dated);
  dateRow->setContentsMargins(0, 0, 0, 0);
  L_DateCaption = new QLabel(QStringLiteral("Date :"), dated);
  L_DateCaption->setObjectName("L_DateCaption");
  L_DateCaption->setBuddy(LDate);
  LDate->setAccessibleName(QStringLiteral("Date"));
  dateRow->addWidget(L_DateCaption);
  dateRow->addWidget(LDate, 1);
  // Row 0: the model number, with the date widget in column 2.
  line(QStringLiteral("Number of model request :"), DBRichEdit3, dated);
  line(QStringLiteral("Client :"), EClient, ETel);
  line(QStringLiteral("Workplace :"), ELocal, ECompagnie);
  line(QStringLiteral("Service :"), EService, DBPose);
  line(QStringLiteral("Requested by :"), LDemandePar);
  line(QStringLiteral("Assigned at:"), DBL_NAME, L_Int_Ext);
  line(QStringLiteral("Executed on :"), StaticAssign, CheckFact);
  line(QStringLiteral("Object :"), EObjet);
  // Each memo gets stretch 1, so any extra height is shared equally between the request text and
  // the action text.
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(StaticResolve);
  layout->addLayout(lines);
  layout->addWidget(new QLabel(QStringLiteral("Request"), this));
  layout->addWidget(DBDemande, 1);
  layout->addWidget(new QLabel(QStringLiteral("Action(s) taken :"), this));
  layout->addWidget(DBRichAction, 1);
  layout->addWidget(StatusBar1);

  connect(B_Save, &QPushButton::clicked, this, &TResolve_2::B_SaveClick);
  connect(FileSaveItem, &QAction::triggered, this, &TResolve_2::B_SaveClick);
  connect(B_Quitter, &QPushButton::clicked, this, &TResolve_2::B_QuitterClick);
  connect(FileExitItem, &QAction::triggered, this, &TResolve_2::B_QuitterClick);
  connect(B_Copie, &QPushButton::clicked, this, &TResolve_2::B_CopieClick);
  connect(B_Preview, &QPushButton::clicked, this, &TResolve_2::B_PreviewClick);
  connect(AppAvImpression, &QAction::triggered, this, &TResolve_2::B_PreviewClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TResolve_2::B_ImprimeClick);
  connect(Imprimer1, &QAction::triggered, this, &TResolve_2::B_ImprimeClick);
  connect(BFicheClient, &QPushButton::clicked, this, &TResolve_2::BFicheClientClick);
  connect(Voirficheclient1, &QAction::triggered, this, &TResolve_2::BFicheClientClick);
  connect(B_Employ, &QPushButton::clicked, this, &TResolve_2::B_EmployClick);
  connect(VoirFicheEmploye, &QAction::triggered, this, &TResolve_2::B_EmployClick);
  connect(B_Fournis, &QPushButton::clicked, this, &TResolve_2::B_FournisClick);
  connect(VoirFicheFourniseur, &QAction::triggered, this, &TResolve_2::B_FournisClick);
  resize(760, 620);
}

// Called by the bank for each row it opens. `closing_` is reset so that the quit question can be
// asked again for this showing. `exec` returns Accepted only through `B_CopieClick` and Rejected
// through the quit path. `row_` and `request_` are cleared afterwards, so any slot that fires
// later returns early on its null check.
int TResolve_2::showModel(xbase::Dataset& row, const ModelView& how, xbase::Dataset* request) {
  row_ = &row;
  request_ = request;
  how_ = how;
  closing_ = false;
  fill();
  Commands->windowShown();
  shell::AppState& s = appState();
  // The position comes from the shared app state; both close paths write it back with
  // `storePosition`.
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  const int result = exec();
  row_ = nullptr;
  request_ = nullptr;
  return result;
}

void TResolve_2::fill() {
  const xbase::Dataset& d = *row_;
  const shell::AppState& s = appState();
  DBRichEdit3->setText(xbase::textOrEmpty(d, "NO1"));
  // A missing or null `DATE_EXEC` gives an invalid `QDateTime`, which leaves the label empty.
  const QDateTime executed = d.current().dateTime(d.fieldIndex("DATE_EXEC"));
  // A model executed in an earlier year (or never) shows no date.
  StaticAssign->setText(executed.isValid() && executed.date().year() >= QDate::currentDate().year()
                            ? platform::formatDateTime(u"d mmmm yyyy", platform::toDayCount(executed.date()))
                            : QString());
  // Each role is decided by its number field being non-empty, not by its name fields.
  const bool employee = !xbase::textOrEmpty(d, "ASS_LF_NUM").isEmpty(),
             supplier = !xbase::textOrEmpty(d, "SUPPLI_NUM").isEmpty();
  // A row naming both shows the employee: he is the one who did the work here.
  if (employee) {
    L_Int_Ext->setText(QStringLiteral("Service employee"));
    DBL_NAME->setText(xbase::textOrEmpty(d, "ASSIGN_L_N") + QStringLiteral("  ") +
                      xbase::textOrEmpty(d, "ASSIGN_F_N"));
  } else if (supplier) {
    L_Int_Ext->setText(QStringLiteral("External supplier"));
    DBL_NAME->setText(xbase::textOrEmpty(d, "SUPLI_NAME"));
  } else {
    L_Int_Ext->clear();
    DBL_NAME->clear();
  }
  // The Save button needs both `saveOffered` and an editable row, while the menu's Save item
  // further down depends only on `readOnly`.
  B_Save->setVisible(how_.saveOffered && !how_.readOnly);
  B_Copie->setVisible(how_.copyOffered);
  // The supplier button and menu item show only when the label above names the supplier, that is,
  // when the row has a supplier and no employee.
  B_Fournis->setVisible(supplier && !employee);
  VoirFicheFourniseur->setEnabled(supplier && !employee);
  B_Employ->setVisible(employee);
  FileSaveItem->setEnabled(!how_.readOnly);
  for (QWidget* w : {static_cast<QWidget*>(EObjet), static_cast<QWidget*>(DBDemande),
                     static_cast<QWidget*>(DBRichAction)}) {
    // Each field is marked editable for the look, then `setReadOnly` below actually blocks input.
    widgets::setFieldEditable(w, !how_.readOnly);
  }
  EObjet->setReadOnly(how_.readOnly);
  DBDemande->setReadOnly(how_.readOnly);
  DBRichAction->setReadOnly(how_.readOnly);
  CheckFact->setEnabled(!how_.readOnly);
  StaticResolve->setText(QString::fromLatin1(how_.readOnly ? kReadOnlyBanner : kBanner));
  QPalette banner = StaticResolve->palette();
  // `fromBgr` turns a colour stored in blue-green-red order into a `QColor`.
  banner.setColor(QPalette::Window, widgets::fromBgr(how_.readOnly ? widgets::kClSilver : kLightYellow));
  StaticResolve->setPalette(banner);

  const QString by = xbase::textOrEmpty(d, "OTHE_LNAME");
  // Shown as "Last, First" only when a last name exists; a first name alone shows nothing.
  LDemandePar->setText(by.isEmpty() ? QString()
                                    : by + QStringLiteral(", ") + xbase::textOrEmpty(d, "OTHE_FNAME"));
  const QDate asked = d.current().date(d.fieldIndex("DATEREQ"));
  LDate->setText(asked.isValid() ? platform::formatDateTime(u"d mmmm yyyy", platform::toDayCount(asked))
                                 : QString());
  // For example, a `LOCAT_NUMB` of 12 and a `LOCATION` of Lab give "12  ( Lab )". The brackets
  // appear even when both fields are empty.
  ELocal->setText(xbase::textOrEmpty(d, "LOCAT_NUMB") + QStringLiteral("  ( ") +
                  xbase::textOrEmpty(d, "LOCATION") + QStringLiteral(" )"));
  EClient->setText(xbase::textOrEmpty(d, "L_NAME") + QStringLiteral(", ") + xbase::textOrEmpty(d, "F_NAME") +
                   QStringLiteral("  ( ") + xbase::textOrEmpty(d, "COMPAGNY") + QStringLiteral(" )"));
  EService->setText(xbase::textOrEmpty(d, "SERVICE") + QStringLiteral("  ( ") +
                    xbase::textOrEmpty(d, "COMP_SERV") + QStringLiteral(" )"));
  ECompagnie->setText(xbase::textOrEmpty(d, "LOC_COMP"));

  // The telephone of the model's own client, whoever was positioned before.
  ETel->clear();
  DBPose->clear();
  // The phone lookup opens its own clients dataset, so it moves no cursor that the bank shares.
  // The number is matched without regard to case, and an empty client number skips the lookup.
  const QString client = xbase::textOrEmpty(d, "CLIENT_NUM");
  xbase::Dataset clients;
  // `schema::attempt` catches failures here, such as the table not opening, and the result is
  // ignored, so the labels simply stay empty.
  const auto phone = schema::attempt([&] {
    clients.setDatabasePath(s.CheminData);
    clients.setTableName(QStringLiteral("clients"));
    clients.open();
    xbase::LocateOptions options;
    options.caseInsensitive = true;
    if (client.isEmpty() || !clients.locate({"CLIENT_NUM"}, {client}, options)) return;
    const QString office = xbase::textOrEmpty(clients, "PHONE_OFFI");
    // The stored digits are shown through the edit mask built from the app's telephone format.
    ETel->setText(office.isEmpty()
                      ? QString()
                      : widgets::parseEditMask(widgets::phoneMask(s.FormatTel)).displayOf(office));
    DBPose->setText(xbase::textOrEmpty(clients, "PHONE_EXT"));
  });
  (void)phone;  // no telephone is no fault of the model's

  // These loaded values become the baseline that `modified()` compares against.
  loadedObjet_ = xbase::textOrEmpty(d, "OBJET");
  EObjet->setText(loadedObjet_);
  const int charge = d.fieldIndex("CHARGE");
  // A row without a `CHARGE` field counts as not billable.
  loadedCharge_ = charge >= 0 && d.current().integer(charge) == 1;
  CheckFact->setChecked(loadedCharge_);
  // Shown, not edited: a long text warns when the user makes it long, not here.
  DBDemande->setMemo(d.current().memoBytes(d.fieldIndex("DESCRIPTIO")));
  DBRichAction->setMemo(d.current().memoBytes(d.fieldIndex("COMMENT")));
  // Loading the memos must not count as an edit, so their modified flags are cleared after
  // `setMemo`.
  markSaved();
}

// A read-only row is never modified. A new model counts as modified until it is saved, so closing
// it always asks the question, even with no edits.
bool TResolve_2::modified() const {
  if (how_.readOnly) return false;
  return how_.newModel || EObjet->text() != loadedObjet_ || CheckFact->isChecked() != loadedCharge_ ||
         DBDemande->document()->isModified() || DBRichAction->document()->isModified();
}

// Moving the cursor to the start also leaves the memos showing their first lines after a load or a
// save.
void TResolve_2::markSaved() {
  loadedObjet_ = EObjet->text();
  loadedCharge_ = CheckFact->isChecked();
  for (widgets::RichMemo* m : {DBDemande, DBRichAction}) {
    m->moveCursor(QTextCursor::Start);
    m->document()->setModified(false);
  }
}

// Writes only the two plain fields, and leaves the row in edit state; the memos are stored by
// `saveModel` instead. Every close path cancels any edit state still left.
void TResolve_2::writeEdits() {
  row_->edit();
  row_->setText("OBJET", EObjet->text());
  row_->setNumber("CHARGE", CheckFact->isChecked() ? 1 : 0);
}

// A failed write or save returns before `markSaved`, so the edits still count as modified and the
// quit question will offer them again.
void TResolve_2::B_SaveClick() {
  if (!row_ || how_.readOnly || !modified()) return;
  // `textsStorable` checks the window's texts before anything is written; if it refuses, nothing
  // is saved.
  if (!widgets::textsStorable(this)) return;
  const auto saved = schema::attempt([this] { writeEdits(); });
  if (!shell::succeeded(saved) ||
      !shell::succeeded(saveModel(*row_, DBDemande->memoToSave(), DBRichAction->memoToSave())))
    return;
  markSaved();
  how_.newModel = false;
  // A new model saved is in the bank: its request says so at once.
  if (request_)
    shell::succeeded(
        finishNewModel(*row_, *request_, true, DBDemande->memoToSave(), DBRichAction->memoToSave()));
  // Clearing `request_` stops the quit path from calling `finishNewModel` a second time for a
  // model already saved.
  request_ = nullptr;
}

// `closing_` is set first, so the `reject` that `QDialog::reject` may trigger does not ask the
// question again.
void TResolve_2::B_QuitterClick() {
  if (!row_ || closing_) return;
  closing_ = true;
  if (modified()) {
    const bool save = platform::dialogs().question(QString::fromLatin1(kSaveModelQuestion), {});
    // For a model made from a request, `finishNewModel` runs whether or not the user saves, with
    // the answer passed in; the plain fields are written only when the answer is yes.
    if (how_.newModel && request_) {
      if (save) shell::succeeded(schema::attempt([this] { writeEdits(); }));
      shell::succeeded(
          finishNewModel(*row_, *request_, save, DBDemande->memoToSave(), DBRichAction->memoToSave()));
    } else if (save) {
      const auto written = schema::attempt([this] { writeEdits(); });
      if (shell::succeeded(written))
        shell::succeeded(saveModel(*row_, DBDemande->memoToSave(), DBRichAction->memoToSave()));
    } else {
      // An existing model that is not saved drops its edits.
      shell::succeeded(schema::attempt([this] { row_->cancel(); }));
    }
  }
  // The row stays as stored, in browse, for the bank's list.
  shell::succeeded(schema::attempt([this] {
    // Covers a write that succeeded while the save after it failed, which would otherwise leave
    // the row in edit state.
    if (row_->state() == xbase::DatasetState::Edit) row_->cancel();
  }));
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  // The base class is called directly; since `closing_` is set, the override would also go
  // straight through to it.
  QDialog::reject();
}

// Escape and the window's close button come here. The first call goes through the quit question,
// and a call made while already closing ends the dialog.
void TResolve_2::reject() {
  if (closing_) return QDialog::reject();
  B_QuitterClick();
}

// Only the action memo is copied into the request open in the staff detail. If that window is not
// registered, the copy is skipped but the window still closes.
void TResolve_2::B_CopieClick() {
  if (!row_) return;
  auto* detail = shell::windows().as<shell::RequestDetailTexts>(shell::windowName::AdminSeeRequestDet);
  // A model's own texts are saved first; a row shown read-only is never written.
  if (!how_.readOnly && modified()) {
    const auto written = schema::attempt([this] { writeEdits(); });
    if (!shell::succeeded(written) ||
        !shell::succeeded(saveModel(*row_, DBDemande->memoToSave(), DBRichAction->memoToSave())))
      return;
    markSaved();
  }
  if (detail) detail->replaceActionText(DBRichAction->memoToSave());
  shell::succeeded(schema::attempt([this] {
    if (row_->state() == xbase::DatasetState::Edit) row_->cancel();
  }));
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  closing_ = true;
  QDialog::accept();
  // The bank closes together with the model window, once the model window has been accepted.
  if (auto* bank = qobject_cast<QWidget*>(shell::windows().find(shell::windowName::Resolve))) bank->close();
}

// Prints the current record of `row_` only, through the `ResolveReq2.frf` template found in the
// reports folder.
void TResolve_2::print(bool preview) {
  if (!row_) return;
  shell::AppState& s = appState();
  const int p = row_->fieldIndex("PRIORITY");
  const int priority = p < 0 ? -1 : static_cast<int>(row_->current().integer(p));
  // A priority outside 0 to 3, or a missing `PRIORITY` field, leaves `TextePriorite` at whatever
  // it was before, which the report then prints.
  if (priority >= 0 && priority <= 3) s.TextePriorite = priorityText(priority);
  report::Report r;
  const auto error = [](const QString& text) { platform::dialogs().error(text); };
  if (!report::loadTemplate(r, s.DisqueLocal + s.DossierRapports, QStringLiteral("ResolveReq2.frf"), error))
    return;
  report::DatasetSource source(*row_);
  r.bind(QStringLiteral("resolve"), &source, report::Range::CurrentOnly);
  r.setSourceResolver(report::dataFolderResolver(s.CheminData));
  // The template's two variables are resolved by name; any other name gets an empty `QVariant`.
  r.setVariables([&s](const QString& name) -> QVariant {
    if (name == u"V_ENREGISTRE") return s.LigneOrganisation;
    if (name == u"VPRIOR") return s.TextePriorite;
    return {};
  });
  if (preview)
    report::previewReport(r, this, error);
  else
    report::printReport(r, this, error);
}

void TResolve_2::B_PreviewClick() { print(true); }
void TResolve_2::B_ImprimeClick() { print(false); }

// The card's number and its kind travel through the shared app state, which is set before the
// viewer is asked to show the card. If no viewer is registered, nothing is shown.
void TResolve_2::personCard(const QString& number, bool employee) {
  shell::AppState& s = appState();
  s.FicheEmploye = employee;
  s.NoClientFicheDet = number;
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(shell::windowName::ClientFicheDet))
    viewer->showPersonCard();
}

void TResolve_2::BFicheClientClick() {
  if (row_) personCard(xbase::textOrEmpty(*row_, "CLIENT_NUM"), false);
}

void TResolve_2::B_FournisClick() {
  // The `isVisible` guard ignores the slot unless the button is showing, that is, unless the row
  // has a supplier and no employee.
  if (!row_ || !B_Fournis->isVisible()) return;
  directory::showSupplierCard(
      xbase::textOrEmpty(*row_, "SUPPLI_NUM"),
      [] {
        platform::dialogs().information(QStringLiteral("Supplier not found"), QStringLiteral("Message"));
      },
      Commands);
}

void TResolve_2::B_EmployClick() {
  // The employee card opens only when the assigned-name label has text, which `fill` sets only for
  // a row with an employee number.
  if (row_ && !DBL_NAME->text().trimmed().isEmpty())
    personCard(xbase::textOrEmpty(*row_, "ASS_LF_NUM"), true);
}

}  // namespace velm::requests
