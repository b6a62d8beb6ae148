/*
 * Shows one work order, the current row of the request list window's dataset, and lets the user
 * assign it, date its execution, record times and the action taken, then save, print, mail,
 * transfer, schedule it or copy it to the model bank. Controls are bound to that row through a
 * DataLink made once per dataset object. Pick lists, the date picker and the time spin boxes also
 * write straight into the row through write(), and modified_ records whether anything is left to
 * save. Each showing runs FormShow: it opens the lookup tables, opens the request with
 * openRequest, fills the labels and applies the layout that resolveStaffLayout computes for the
 * row and role. Closing asks about unsaved edits, cancels the row's edit, closes the tables and
 * shows the list window again.
 */
#include "requests/ui/TAdminSeeRequestDet.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "directory/WindowContracts.h"
#include "directory/ui/TFicheFournisDet.h"
#include "mail/WindowContracts.h"
#include "mail/WorkOrder.h"
#include "planning/WindowContracts.h"
#include "platform/cp1252.h"
#include "platform/dialogs.h"
#include "report/engine.h"
#include "report/preview.h"
#include "report/tablesource.h"
#include "requests/NewRequest.h"
#include "requests/RequestTransfer.h"
#include "requests/WindowContracts.h"
#include "requests/ui/TAdminReqtSee.h"
#include "requests/ui/TPrintReqChoice.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/datepicker.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/namedcontrols.h"
#include "widgets/richmemo.h"
#include "widgets/storabletext.h"
#include "widgets/windowkeys.h"
#include "xbase/cdx_index.h"
#include "xbase/moment.h"

namespace velm::requests {

using C = DetailControl;
using shell::appState;

namespace {

// Limits the spin box to 0..max. Callers pass 9999 for hours and 59 for minutes, so a minute field
// can never hold 60 or more and needs no carry into its hour field here.
QSpinBox* timeEditor(QWidget* parent, const char* name, const QString& accessible, int max) {
  auto* s = widgets::namedControl(new QSpinBox(parent), name, accessible);
  s->setRange(0, max);
  return s;
}

// A check box or a pick list the layout makes read-only: it still shows,
// but neither the mouse nor the keyboard changes it.
void setReadOnlyLook(QWidget* w, bool readOnly) {
  // The widget stays enabled, so it keeps its normal rather than greyed look. With no focus, Tab
  // skips it. Passing false gives it StrongFocus, whatever policy it had before.
  w->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
  w->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

// kNavy is the ordinary caption colour. kFutureRed marks a request dated in the future and the
// caption of a periodical request (see fillLabels and FormShow).
const QColor kNavy(0, 0, 0x80), kFutureRed = widgets::fromBgr(0x2828D2);

// Does nothing when the registry has no window of that name, or when the object found is not a
// widget.
void hideRegistered(const char* name) {
  if (auto* w = qobject_cast<QWidget*>(shell::windows().find(name))) w->hide();
}

enum class Clip { Cut, Copy, Paste };

// The clipboard commands act on the control that has the focus; a read-only
// one keeps its text.
void onFocusedControl(Clip op) {
  // Only line edits and text edits are handled. With any other widget in focus, or none, the
  // command does nothing.
  QWidget* w = QApplication::focusWidget();
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // Copy runs before the read-only check, so text can be copied out of read-only fields while
    // cut and paste are refused there.
    if (op == Clip::Copy) e->copy();
    if (e->isReadOnly()) return;
    if (op == Clip::Cut) e->cut();
    if (op == Clip::Paste) e->paste();
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    if (op == Clip::Copy) t->copy();
    if (t->isReadOnly()) return;
    if (op == Clip::Cut) t->cut();
    if (op == Clip::Paste) t->paste();
  }
}

}  // namespace

// Lookup datasets kept between showings. openedFor holds the data folder, a newline and the
// service code. It is empty whenever the tables are not ready to be reused.
struct TAdminSeeRequestDet::Tables {
  xbase::Dataset employees, suppliers, companies, clients;
  widgets::DataLink *employeeLink = nullptr, *supplierLink = nullptr;
  QString openedFor;  // the data folder and service they were opened for
};

// Builds every action, button, label and editor once; later showings only rebind and relayout
// them. The varying commands appear in the layout table as their actions, so the layout shows,
// hides and enables the action rather than its tool button.
TAdminSeeRequestDet::TAdminSeeRequestDet(QWidget* parent)
    : QDialog(parent), tables_(std::make_unique<Tables>()) {
  setObjectName(shell::windowName::AdminSeeRequestDet);
  setWindowTitle(QStringLiteral("Management of the work order"));

  auto* menus = new QMenuBar(this);
  FileSaveItem = shell::windowAction(this, QStringLiteral("&Save"), QStringLiteral("Save the work order."),
                                     Qt::CTRL | Qt::Key_S);
  FileExitItem = shell::windowAction(this, QStringLiteral("&Exit"), QStringLiteral("Quit the module."),
                                     Qt::CTRL | Qt::Key_Q);
  ApercuAvImprimer = shell::windowAction(this, QStringLiteral("Show it &before printing"),
                                         QStringLiteral("Show the work order before printing."));
  Imprimer1 = shell::windowAction(this, QStringLiteral("&Print"), QStringLiteral("Print the work order."));
  TB_Expedition = shell::windowAction(this, QStringLiteral("Send by &e-mail"),
                                      QStringLiteral("Send a copy of the work order by e-mail."));
  TransfertReqType1 =
      shell::windowAction(this, QStringLiteral("Put into the &model bank"),
                          QStringLiteral("Copy the request into the model bank."), Qt::CTRL | Qt::Key_R);
  ChercheResoudre1 =
      shell::windowAction(this, QStringLiteral("&Consult the model bank"),
                          QStringLiteral("Look for a model of this request."), Qt::CTRL | Qt::Key_D);
  Client1 = shell::windowAction(this, QStringLiteral("&Client's card"),
                                QStringLiteral("Information on the client."));
  Employ1 = shell::windowAction(this, QStringLiteral("E&mployee's card"),
                                QStringLiteral("Information on the assigned employee."));
  fournisseur1 = shell::windowAction(this, QStringLiteral("&Supplier's card"),
                                     QStringLiteral("Information on the external supplier."));
  TransferItem = shell::windowAction(this, QStringLiteral("&Transfer"),
                                     QStringLiteral("Transfer the request to another service."));
  SeeTransferItem = shell::windowAction(this, QStringLiteral("See the &transferred request"),
                                        QStringLiteral("Show the copy in the other service."));
  ScheduleItem = shell::windowAction(this, QStringLiteral("&Periodical request"),
                                     QStringLiteral("Make a periodical request of this request."));
  SeeScheduleItem = shell::windowAction(this, QStringLiteral("See the p&eriodical request"),
                                        QStringLiteral("Show the periodical request."));
  CutItem = shell::windowAction(this, QStringLiteral("Cu&t"), QStringLiteral("Cut the selected text."),
                                QKeySequence::Cut);
  CopyItem = shell::windowAction(this, QStringLiteral("&Copy"), QStringLiteral("Copy the selected text."),
                                 QKeySequence::Copy);
  PasteItem = shell::windowAction(this, QStringLiteral("&Paste"),
                                  QStringLiteral("Paste the text of the clipboard."), QKeySequence::Paste);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  for (QAction* a : {FileSaveItem, ApercuAvImprimer, Imprimer1}) file->addAction(a);
  file->addSeparator();
  file->addAction(FileExitItem);
  QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
  for (QAction* a : {CutItem, CopyItem, PasteItem}) edit->addAction(a);
  QMenu* options = menus->addMenu(QStringLiteral("&Options"));
  for (QAction* a : {TransferItem, SeeTransferItem, TransfertReqType1, ChercheResoudre1, ScheduleItem,
                     SeeScheduleItem, Client1, Employ1, fournisseur1})
    options->addAction(a);
  // ModuleCommands supplies the status bar and the help and minimize buttons placed at the end of
  // the toolbar. It also runs the modal child windows through execModal.
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  TB_Save = shell::commandButton(this, FileSaveItem, "TB_Save");
  TB_Exit = shell::commandButton(this, FileExitItem, "TB_Exit");
  TB_AppImp = shell::commandButton(this, ApercuAvImprimer, "TB_AppImp");
  B_Imprime = shell::commandButton(this, Imprimer1, "B_Imprime");
  TB_Mail = shell::commandButton(this, TB_Expedition, "TB_Expedition");
  TB_Copier = shell::commandButton(this, CutItem, "TB_Copier");
  TB_Copy = shell::commandButton(this, CopyItem, "TB_Copy");
  TB_Paste = shell::commandButton(this, PasteItem, "TB_Paste");
  TB_VoirReqTrans = shell::commandButton(this, SeeTransferItem, "TB_VoirReqTrans");
  TB_Transfert = shell::commandButton(this, TransferItem, "TB_Transfert");
  TB_Req_Type = shell::commandButton(this, TransfertReqType1, "TB_Req_Type");
  BT_Schedule = shell::commandButton(this, ScheduleItem, "BT_Schedule");
  TB_Voir_Req_Sch = shell::commandButton(this, SeeScheduleItem, "TB_Voir_Req_Sch");
  TB_Fourn_Ext = shell::commandButton(this, fournisseur1, "TB_Fourn_Ext");
  BT_Fourn_Int = shell::commandButton(this, Employ1, "BT_Fourn_Int");
  TB_FicheClient = shell::commandButton(this, Client1, "TB_FicheClient");
  TB_QuoiFaire = shell::commandButton(this, ChercheResoudre1, "TB_QuoiFaire");

  L_CodSer = widgets::namedLabel(this, "L_CodSer");
  L_Name = widgets::namedLabel(this, "L_Name");
  EService = widgets::namedLabel(this, "EService");
  L_AdrLocComp = widgets::namedLabel(this, "L_AdrLocComp");
  LDate = widgets::namedLabel(this, "LDate", QStringLiteral("Date :"));
  L_Date = widgets::namedLabel(this, "L_Date");
  L_Objet = widgets::namedLabel(this, "L_Objet", QStringLiteral("Object :"));
  LDecription = widgets::namedLabel(this, "LDecription", QStringLiteral("Request"));
  L_Prior = widgets::namedLabel(this, "L_Prior");
  L_Int_Ext = widgets::namedLabel(this, "L_Int_Ext");
  DBL_NAME = widgets::namedLabel(this, "DBL_NAME");
  DBEFournisseurExt = widgets::namedLabel(this, "DBEFournisseurExt");
  DBEDateAssgn = widgets::namedLabel(this, "DBEDateAssgn");
  L_Terminer = widgets::namedLabel(this, "L_Terminer", QStringLiteral("Finished on :"));
  Exec = widgets::namedLabel(this, "Exec");
  L_A = widgets::namedLabel(this, "L_A", QStringLiteral("at"));
  L_TimeTot = widgets::namedLabel(this, "L_TimeTot");
  LabelDemanderPar = widgets::namedLabel(this, "LabelDemanderPar", QStringLiteral("Requested by :"));
  AskLName = widgets::namedLabel(this, "AskLName");
  LTransf_par = widgets::namedLabel(this, "LTransf_par", QStringLiteral("Transferred by :"));
  DBETrans_Par = widgets::namedLabel(this, "DBETrans_Par");
  DBText7 = widgets::namedLabel(this, "DBText7");
  DBTel = widgets::namedLabel(this, "DBTel");
  L_AdressLoca = widgets::namedLabel(this, "L_AdressLoca");
  ECompagnie = widgets::namedLabel(this, "ECompagnie");

  EObjet = widgets::namedControl(new QLineEdit(this), "EObjet", QStringLiteral("Object"));
  EObjet->setReadOnly(true);
  wwDBRichEdit1 = widgets::namedControl(new widgets::RichMemo(this), "wwDBRichEdit1",
                                        QStringLiteral("Request description"));
  wwDBRichEdit1->setReadOnly(true);
  wwDBRichEdit1->setEditorCaption(QStringLiteral("Request description"));
  RichComent = widgets::namedControl(new widgets::RichMemo(this), "RichComent",
                                     QStringLiteral("Description of taken action"));
  RichComent->setEditorCaption(QStringLiteral("Description of taken action"));
  DBComboPriority = widgets::namedControl(new QComboBox(this), "DBComboPriority", QStringLiteral("Priority"));
  // Each item is a caption, a tab, then the value that mappedValue returns. PRIORITY is bound to
  // this list, and currentIndex stands for the priority wherever it is read.
  widgets::setMappedItems(DBComboPriority, {"Immediate\t0", "Urgent\t1", "Normal\t2", "Rejected\t3"});
  DBComboFourEmpl =
      widgets::namedControl(new QComboBox(this), "DBComboFourEmpl", QStringLiteral("Kind of assignee"));
  // kindChosen treats every value other than "0" as an external supplier. TB_ExpeditionClick
  // checks for "1".
  widgets::setMappedItems(DBComboFourEmpl, {"Service employee\t0", "External supplier\t1"});
  DBComboFourInt =
      widgets::namedControl(new widgets::LookupCombo(this), "DBComboFourInt", QStringLiteral("Employee"));
  DBComboFouExt = widgets::namedControl(new widgets::LookupCombo(this), "DBComboFouExt",
                                        QStringLiteral("External supplier"));
  // These links feed the two pick lists' lookup models and live as long as the dialog. The
  // datasets behind them are opened and closed around the showings.
  tables_->employeeLink = new widgets::DataLink(&tables_->employees, this);
  tables_->supplierLink = new widgets::DataLink(&tables_->suppliers, this);
  // The employee list shows name, first name and service, and is keyed by CLIENT_NUM.
  // employeeChosen reads the picked row back from the lookup model by its index.
  DBComboFourInt->setLookup(
      tables_->employeeLink,
      {{"L_NAME", "Name", 15}, {"F_NAME", "First name", 15}, {"SERVICE_NA", "Service", 25}},
      QStringLiteral("CLIENT_NUM"));
  // Lets eventFilter open the supplier table only when this list is first shown.
  DBComboFouExt->installEventFilter(this);
  DBComboFouExt->setLookup(tables_->supplierLink, {{"SUPPL_NAME", "Supplier", 40}, {"CITY", "City", 25}},
                           QStringLiteral("SUP_NUM"));
  DBCheckCharge = widgets::namedControl(new QCheckBox(QStringLiteral("Billable"), this), "DBCheckCharge",
                                        QStringLiteral("Billable"));
  // Hours allow up to 9999; minutes stop at 59.
  DB_Time = timeEditor(this, "DB_Time", QStringLiteral("Work hours"), 9999);
  DBSpinTimeDoM = timeEditor(this, "DBSpinTimeDoM", QStringLiteral("Work minutes"), 59);
  DB_TimeDeplace = timeEditor(this, "DB_TimeDeplace", QStringLiteral("Travel hours"), 9999);
  SpiTra_M = timeEditor(this, "SpiTra_M", QStringLiteral("Travel minutes"), 59);
  DateTimePickExec = widgets::namedControl(new widgets::DatePicker(this), "DateTimePickExec",
                                           QStringLiteral("Execution date"));
  SpinHour = widgets::namedControl(new QComboBox(this), "SpinHour", QStringLiteral("Hour"));
  SpinMinute = widgets::namedControl(new QComboBox(this), "SpinMinute", QStringLiteral("Minute"));
  // The hour items are built from the locale's country code. DateTimePickExecCloseUp rebuilds both
  // lists the same way after a date is picked.
  widgets::setMappedItems(SpinHour, hourItems(countryCode(QLocale())));
  widgets::setMappedItems(SpinMinute, minuteItems());
  BtSeeTrans = widgets::namedControl(new QPushButton(this), "BtSeeTrans",
                                     QStringLiteral("See the transferred request"));
  // BtSeeTrans and L_A start hidden. They appear only when the layout's properties or a picked
  // date show them.
  BtSeeTrans->hide();
  B_NewClient = widgets::namedControl(new QPushButton(QStringLiteral("Staff"), this), "B_NewClient",
                                      QStringLiteral("Service staff"));
  B_NewSuppl = widgets::namedControl(new QPushButton(QStringLiteral("Suppliers"), this), "B_NewSuppl",
                                     QStringLiteral("External suppliers"));
  L_A->hide();

  // Maps each DetailControl value to the object that applyLayout drives. For commands that have
  // both a menu item and a tool button, the entry is the QAction.
  const std::pair<C, QObject*> controls[] = {
      {C::DBComboPriority, DBComboPriority},
      {C::L_Prior, L_Prior},
      {C::DBComboFourEmpl, DBComboFourEmpl},
      {C::L_Int_Ext, L_Int_Ext},
      {C::DBComboFourInt, DBComboFourInt},
      {C::DBComboFouExt, DBComboFouExt},
      {C::DBL_NAME, DBL_NAME},
      {C::DBEFournisseurExt, DBEFournisseurExt},
      {C::B_NewClient, B_NewClient},
      {C::B_NewSuppl, B_NewSuppl},
      {C::DBEDateAssgn, DBEDateAssgn},
      {C::L_Terminer, L_Terminer},
      {C::Exec, Exec},
      {C::DateTimePickExec, DateTimePickExec},
      {C::L_A, L_A},
      {C::SpinHour, SpinHour},
      {C::SpinMinute, SpinMinute},
      {C::DB_Time, DB_Time},
      {C::DBSpinTimeDoM, DBSpinTimeDoM},
      {C::DB_TimeDeplace, DB_TimeDeplace},
      {C::SpiTra_M, SpiTra_M},
      {C::DBCheckCharge, DBCheckCharge},
      {C::RichComent, RichComent},
      {C::BtSeeTrans, BtSeeTrans},
      {C::TB_Save, FileSaveItem},
      {C::TB_VoirReqTrans, SeeTransferItem},
      {C::TB_Transfert, TransferItem},
      {C::TB_Req_Type, TransfertReqType1},
      {C::BT_Schedule, ScheduleItem},
      {C::TB_Voir_Req_Sch, SeeScheduleItem},
      {C::TB_Fourn_Ext, fournisseur1},
      {C::BT_Fourn_Int, Employ1},
      {C::TB_FicheClient, Client1},
      {C::TB_QuoiFaire, ChercheResoudre1},
  };
  // controls_ is indexed by the enum's numeric value, so applyLayout can walk it in step with the
  // layout's props array.
  for (auto [c, o] : controls) controls_[static_cast<std::size_t>(c)] = o;
  // The design's order of the buttons that vary.
  int left = 183;
  // Relies on TB_VoirReqTrans to TB_QuoiFaire being consecutive enum values. They get 183, 210,
  // 237 and so on, up to 183 + 8 × 27 = 399 for TB_QuoiFaire. placeToolbar only sorts by these
  // numbers, so only their order matters.
  for (int c = static_cast<int>(C::TB_VoirReqTrans); c <= static_cast<int>(C::TB_QuoiFaire); ++c, left += 27)
    lefts_[static_cast<std::size_t>(c)] = left;

  // One row that wraps: sixteen text buttons do not fit a screen's width.
  toolbar_ = new widgets::ToolRow;
  auto* toolbar = toolbar_;
  // The seven fixed buttons go first. placeToolbar depends on that count when it inserts the
  // varying buttons from position 7.
  for (QToolButton* b : {TB_Save, TB_Mail, TB_AppImp, B_Imprime, TB_Copier, TB_Copy, TB_Paste})
    toolbar->addWidget(b);
  for (QToolButton* b : {TB_VoirReqTrans, TB_Transfert, TB_Req_Type, BT_Schedule, TB_Voir_Req_Sch,
                         TB_Fourn_Ext, BT_Fourn_Int, TB_FicheClient, TB_QuoiFaire})
    toolbar->addWidget(b);
  // The stretch keeps help, minimize and exit at the right end. Inserting at positions 7 to 15 in
  // placeToolbar leaves them after the nine varying buttons.
  toolbar->addStretch();
  toolbar->addWidget(Commands->btHelp);
  toolbar->addWidget(Commands->btMinimize);
  toolbar->addWidget(TB_Exit);
  // Puts the varying buttons in their initial order, before any layout has changed their
  // positions.
  placeToolbar();

  // Service code and service with the date; requester with the telephone; location number with
  // address and company; then who asked for it and where a transferred request came from.
  auto* head = new QGridLayout;
  head->addWidget(L_CodSer, 0, 0);
  head->addWidget(EService, 0, 1);
  head->addWidget(LDate, 0, 2);
  head->addWidget(L_Date, 0, 3);
  head->addWidget(L_Name, 1, 0, 1, 2);
  head->addWidget(DBTel, 1, 2, 1, 2);
  head->addWidget(L_AdrLocComp, 2, 0, 1, 2);
  head->addWidget(L_AdressLoca, 2, 2);
  head->addWidget(ECompagnie, 2, 3);
  head->addWidget(LabelDemanderPar, 3, 0);
  head->addWidget(AskLName, 3, 1);
  head->addWidget(LTransf_par, 3, 2);
  auto* origin = new QHBoxLayout;
  origin->addWidget(DBETrans_Par);
  origin->addWidget(DBText7);
  origin->addStretch();
  head->addLayout(origin, 3, 3);
  auto* assign = new QGridLayout;
  auto* priority = new QHBoxLayout;
  priority->addWidget(DBComboPriority);
  priority->addWidget(L_Prior);
  assign->addLayout(priority, 0, 0);
  auto* kind = new QHBoxLayout;
  kind->addWidget(DBComboFourEmpl);
  kind->addWidget(L_Int_Ext);
  assign->addLayout(kind, 0, 1);
  auto* who = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{DBComboFourInt, DBComboFouExt, DBL_NAME,
                                                    DBEFournisseurExt, B_NewClient, B_NewSuppl})
    who->addWidget(w);
  assign->addLayout(who, 0, 2);
  assign->addWidget(DBEDateAssgn, 0, 3);
  auto* exec = new QHBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{L_Terminer, Exec, DateTimePickExec, L_A, SpinHour, SpinMinute})
    exec->addWidget(w);
  exec->addStretch();
  auto* times = new QHBoxLayout;
  const auto timeLabel = [this](const char* name, const char* text, QWidget* buddy) {
    QLabel* l = widgets::namedLabel(this, name, QString::fromLatin1(text));
    l->setBuddy(buddy);
    return l;
  };
  times->addWidget(timeLabel("LWork", "Work :", DB_Time));
  times->addWidget(DB_Time);
  times->addWidget(DBSpinTimeDoM);
  times->addWidget(timeLabel("LTravel", "Travel :", DB_TimeDeplace));
  times->addWidget(DB_TimeDeplace);
  times->addWidget(SpiTra_M);
  times->addWidget(L_TimeTot);
  times->addWidget(DBCheckCharge);
  times->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addLayout(head);
  layout->addWidget(L_Objet);
  layout->addWidget(EObjet);
  layout->addWidget(LDecription);
  // The two rich memos both get stretch factor 1, so they share whatever extra height the window
  // has.
  layout->addWidget(wwDBRichEdit1, 1);
  layout->addLayout(assign);
  layout->addLayout(exec);
  layout->addWidget(BtSeeTrans);
  layout->addWidget(widgets::namedLabel(this, "LAction", QStringLiteral("Description of taken action")));
  layout->addWidget(RichComent, 1);
  layout->addLayout(times);
  layout->addWidget(StatusBar1);

  connect(FileSaveItem, &QAction::triggered, this, &TAdminSeeRequestDet::B_SaveClick);
  // Exit goes through close(), so closeEvent still asks about unsaved edits.
  connect(FileExitItem, &QAction::triggered, this, &QDialog::close);
  connect(ApercuAvImprimer, &QAction::triggered, this, &TAdminSeeRequestDet::TB_AppImpClick);
  connect(Imprimer1, &QAction::triggered, this, &TAdminSeeRequestDet::B_ImprimeClick);
  connect(Client1, &QAction::triggered, this, &TAdminSeeRequestDet::TB_FicheClientClick);
  connect(Employ1, &QAction::triggered, this, &TAdminSeeRequestDet::BT_Fourn_IntClick);
  connect(fournisseur1, &QAction::triggered, this, &TAdminSeeRequestDet::TB_Fourn_ExtClick);
  connect(CutItem, &QAction::triggered, this, [] { onFocusedControl(Clip::Cut); });
  connect(CopyItem, &QAction::triggered, this, [] { onFocusedControl(Clip::Copy); });
  connect(PasteItem, &QAction::triggered, this, [] { onFocusedControl(Clip::Paste); });
  connect(TransferItem, &QAction::triggered, this, [this] {
    // The service list in its transfer mode; its choice comes back through
    // transferRequestTo.
    storePosition();
    // The screen code is set before the services window opens, so it knows it was opened for a
    // transfer. prepareForMenu runs only when that window implements MenuTarget.
    appState().CodeEcran = 3;
    if (auto* services = shell::windows().as<shell::MenuTarget>(shell::windowName::Services))
      services->prepareForMenu(0);
    openRegistered(shell::windowName::Services);
  });
  connect(SeeTransferItem, &QAction::triggered, this, &TAdminSeeRequestDet::BtSeeTransClick);
  connect(BtSeeTrans, &QPushButton::clicked, SeeTransferItem, &QAction::trigger);
  connect(ScheduleItem, &QAction::triggered, this, [this] {
    // A confirmed save in the editor marks the request with the new
    // schedule's number, stored as the detail's own save stores it.
    xbase::Dataset* request = CurrentRequest();
    // Nothing happens without a current request or a registered planner window.
    auto* planner = shell::windows().as<shell::StaffRequestPlanner>(shell::windowName::Shc_edDef);
    if (!request || !planner) return;
    storePosition();
    appState().ModeSchedule = 3;
    // An empty caption means no priority is set and is passed as -1. Otherwise the index matches
    // the stored values: Immediate 0, Urgent 1, Normal 2, Rejected 3.
    const int priority = DBComboPriority->currentText().isEmpty() ? -1 : DBComboPriority->currentIndex();
    // modified_ is cleared only when both the mark and saveRequest succeed. If either fails,
    // closing the window still asks about saving.
    planner->planRequest(
        appState().CodeService, DatasetRow(*request), priority, DBCheckCharge->isChecked(),
        [this, request](const QString& no1) {
          // The save stores the whole row, the mark and any edit before it:
          // nothing is left to ask about on leaving.
          if (write(
                  [&](schema::RequestRow& row) { schema::markPlanned(row, cp1252::fromUnicodeStd(no1)); }) &&
              shell::succeeded(saveRequest(*request, opened_, schema::TimeReqWriter::SaveCommand)))
            modified_ = false;
        });
  });
  connect(SeeScheduleItem, &QAction::triggered, this, &TAdminSeeRequestDet::TB_Voir_Req_SchClick);
  connect(TB_Expedition, &QAction::triggered, this, &TAdminSeeRequestDet::TB_ExpeditionClick);
  connect(TransfertReqType1, &QAction::triggered, this, &TAdminSeeRequestDet::TB_Req_TypeClick);
  connect(ChercheResoudre1, &QAction::triggered, this, &TAdminSeeRequestDet::TB_QuoiFaireClick);
  connect(B_NewClient, &QPushButton::clicked, this, &TAdminSeeRequestDet::B_NewClientClick);
  connect(B_NewSuppl, &QPushButton::clicked, this, &TAdminSeeRequestDet::B_NewSupplClick);
  // activated fires only for a user's choice. applyLayout selects the kind without firing it, so
  // the row's assignee fields are blanked only when the user changes the kind.
  connect(DBComboFourEmpl, &QComboBox::activated, this, [this] { kindChosen(); });
  // Only a changed pick writes an assignment; closing the list on the same choice does nothing.
  connect(DBComboFourInt, &widgets::LookupCombo::closeUp, this, [this](bool changed) {
    if (changed) employeeChosen();
  });
  connect(DBComboFouExt, &widgets::LookupCombo::closeUp, this, [this](bool changed) {
    if (changed) supplierChosen();
  });
  connect(DateTimePickExec, &widgets::DatePicker::picked, this,
          &TAdminSeeRequestDet::DateTimePickExecCloseUp);
  // currentIndexChanged also fires on programmatic changes. SpinHourChange guards on loading_ and
  // closing_, and DateTimePickExecCloseUp blocks SpinHour's signals while resetting it. Only
  // activated reports a user's pick in either list.
  connect(SpinHour, &QComboBox::currentIndexChanged, this, &TAdminSeeRequestDet::SpinHourChange);
  connect(SpinHour, &QComboBox::activated, this, &TAdminSeeRequestDet::SpinHourCloseUp);
  connect(SpinMinute, &QComboBox::activated, this, &TAdminSeeRequestDet::SpinHourCloseUp);
  // valueChanged also fires when the binding loads a row. timeEdited then only recomputes the
  // total unless a value differs from the row.
  for (QSpinBox* s : {DB_Time, DBSpinTimeDoM, DB_TimeDeplace, SpiTra_M})
    connect(s, &QSpinBox::valueChanged, this, [this] { timeEdited(); });

  // Escape leaves the pick lists to close their drop-down.
  auto* keys = new widgets::WindowKeys(this);
  // If focus is on one of these controls or inside one, Escape is left to that control.
  keys->setOnEscape([this] {
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w : std::initializer_list<QWidget*>{DBComboPriority, DBComboFourEmpl, DBComboFourInt,
                                                      DBComboFouExt, DateTimePickExec, SpinHour, SpinMinute})
      if (focus && (focus == w || w->isAncestorOf(focus))) return;
    // close() rather than reject(), so Escape goes through closeEvent and its save question.
    close();
  });
  resize(820, 640);
}

// The datasets in tables_ are destroyed before the QObject base deletes the child links and lookup
// lists, so whatever is registered on them is dropped here first. link_ is deleted explicitly
// before those children go.
TAdminSeeRequestDet::~TAdminSeeRequestDet() {
  tables_->employees.clearListeners();
  tables_->suppliers.clearListeners();
  delete link_;
}

// The report sources wrap the datasets, so they are released before the tables close. Clearing
// openedFor makes the next openTables reopen everything, and the reloads empty the pick lists of
// rows from closed tables.
void TAdminSeeRequestDet::closeTables() {
  requestSource_.reset();
  clientSource_.reset();
  supplierSource_.reset();
  Tables& t = *tables_;
  for (xbase::Dataset* d : {&t.employees, &t.suppliers, &t.companies, &t.clients}) d->close();
  t.openedFor.clear();
  DBComboFourInt->lookupModel()->reload();
  DBComboFouExt->lookupModel()->reload();
}

// The row always belongs to the list window's CBQRequest; this dialog never owns it. The result is
// null when that window is missing or its dataset is closed or empty, and every command checks for
// null first.
xbase::Dataset* TAdminSeeRequestDet::CurrentRequest() const {
  auto* list = shell::windows().get<TAdminReqtSee>(shell::windowName::AdminReqtSee);
  if (!list || !list->CBQRequest.isOpen() || list->CBQRequest.isEmpty()) return nullptr;
  return &list->CBQRequest;
}

// The same dataset keeps its link and bindings. A different dataset object gets a new link, and
// deleting the old link also drops the old fieldChanged connection.
void TAdminSeeRequestDet::bindOnce(xbase::Dataset& request) {
  if (bound_ == &request) return;
  delete link_;
  link_ = new widgets::DataLink(&request, this);
  bound_ = &request;
  widgets::bindEdit(EObjet, link_, QStringLiteral("OBJET"));
  widgets::bindMemo(wwDBRichEdit1, link_, QStringLiteral("DESCRIPTIO"));
  widgets::bindMemo(RichComent, link_, QStringLiteral("COMMENT"));
  widgets::bindComboBox(DBComboPriority, link_, QStringLiteral("PRIORITY"));
  // The check box stores "1" when ticked and "0" when not.
  widgets::bindCheckBox(DBCheckCharge, link_, QStringLiteral("CHARGE"), QStringLiteral("1"),
                        QStringLiteral("0"));
  widgets::bindSpinBox(DB_Time, link_, QStringLiteral("TIME_DO"));
  widgets::bindSpinBox(DBSpinTimeDoM, link_, QStringLiteral("TIME_DO_M"));
  widgets::bindSpinBox(DB_TimeDeplace, link_, QStringLiteral("TIME_TRAVE"));
  widgets::bindSpinBox(SpiTra_M, link_, QStringLiteral("TIME_TRA_M"));
  // Field changes made while FormShow loads the row do not count. After loading, any edit through
  // a bound control sets modified_.
  connect(link_, &widgets::DataLink::fieldChanged, this, [this] {
    if (!loading_) modified_ = true;
  });
}

// Returns true without reopening when the folder and service match the last opening and the three
// main tables are still open. The supplier table is left to openSuppliers.
bool TAdminSeeRequestDet::openTables() {
  const shell::AppState& s = appState();
  Tables& t = *tables_;
  // Kept open between showings: on a share every open costs round trips,
  // and an open table reads what others wrote at every seek and walk. The
  // lookups list their rows again.
  const QString key = s.CheminData + u'\n' + s.CodeService;
  // For example, a change of service gives a new key and forces a full reopen. Only the two lookup
  // models are reloaded in the reuse case.
  if (t.openedFor == key && t.employees.isOpen() && t.companies.isOpen() && t.clients.isOpen())
    return shell::succeeded(schema::attempt([&] {
      DBComboFourInt->lookupModel()->reload();
      if (t.suppliers.isOpen()) DBComboFouExt->lookupModel()->reload();
    }));
  // The key is cleared first, so a failure part way leaves it empty. The next showing then reopens
  // everything, and eventFilter will not open the suppliers.
  t.openedFor.clear();
  // Closed even when the other tables are reopened, so the supplier list never shows rows of
  // another folder.
  t.suppliers.close();  // opened again when its pick list shows
  return shell::succeeded(schema::attempt([&] {
    const auto open = [&](xbase::Dataset& d, const char* table) {
      d.close();
      d.setDatabasePath(s.CheminData);
      d.setTableName(QString::fromLatin1(table));
      d.open();
    };
    open(t.employees, "statusem");
    {
      // One read lock of the index over the order, the filter and the
      // first screen of the pick list: one round trip where each took its own.
      xbase::IndexReadLock lock(t.employees.table());
      t.employees.setIndexTag(QStringLiteral("LF_NA_STAT"));
      // The service's employees and directors.
      const xbase::Table& staff = t.employees.table();
      // Keeps only rows whose CODE_SERV is the current service and whose STATUS is "E" or "D".
      auto p = xbase::Predicate::equals(staff, "CODE_SERV", cp1252::fromUnicodeStd(s.CodeService)) &&
               (xbase::Predicate::equals(staff, "STATUS", std::string_view("E")) ||
                xbase::Predicate::equals(staff, "STATUS", std::string_view("D")));
      t.employees.setFilter(std::make_shared<xbase::Predicate>(std::move(p)));  // on its first row
      DBComboFourInt->lookupModel()->reload();
    }
    // Companies and people are only found by their numbers (through the
    // index over the number): no order to walk.
    open(t.companies, "comp_cli");
    // openedFor is set only after all three opens succeed; an exception from any of them leaves it
    // empty.
    open(t.clients, "clients");
    t.openedFor = key;
  }));
}

// Returns true at once when the table is already open. Otherwise it opens the supplier table
// ordered by SUPPL_NAME and refills the list. Callers are eventFilter, FormShow, supplierChosen
// and prepareWorkOrder.
bool TAdminSeeRequestDet::openSuppliers() {
  Tables& t = *tables_;
  if (t.suppliers.isOpen()) return true;
  return shell::succeeded(schema::attempt([&] {
    t.suppliers.setDatabasePath(appState().CheminData);
    t.suppliers.setTableName(QStringLiteral("supplier"));
    t.suppliers.open();
    xbase::IndexReadLock lock(t.suppliers.table());
    t.suppliers.setIndexTag(QStringLiteral("SUPPL_NAME"));
    DBComboFouExt->lookupModel()->reload();
  }));
}

// The non-empty openedFor test keeps the supplier table from opening before openTables has
// succeeded or after closeTables.
bool TAdminSeeRequestDet::eventFilter(QObject* watched, QEvent* event) {
  // The suppliers' pick list reads its table when it first shows: most
  // requests go to the service's own staff.
  if (watched == DBComboFouExt && event->type() == QEvent::Show && !tables_->openedFor.isEmpty())
    openSuppliers();
  return QDialog::eventFilter(watched, event);
}

// Called when the staff or supplier windows return. Each open table is reread and moved to its
// first row; a supplier table that is still closed stays closed. Failures are not reported back to
// the caller.
void TAdminSeeRequestDet::refreshStaff() {
  Tables& t = *tables_;
  shell::succeeded(schema::attempt([&] {
    for (xbase::Dataset* d : {&t.employees, &t.suppliers}) {
      if (!d->isOpen()) continue;
      d->refresh();
      d->first();
    }
    DBComboFourInt->lookupModel()->reload();
    DBComboFouExt->lookupModel()->reload();
  }));
}

// Runs FormShow after the base show, on every showing of the dialog.
void TAdminSeeRequestDet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TAdminSeeRequestDet::FormShow() {
  shell::AppState& s = appState();
  s.RafraichirListe = false;
  closing_ = false;
  xbase::Dataset* request = CurrentRequest();
  // Never without a request: editing no row would store a blank one.
  noRequest_ = request == nullptr;
  if (noRequest_) {
    // The reject is queued to run after the show event returns, not from inside it. noRequest_
    // also makes closeEvent skip the save question and the cancel.
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  if (s.role() == u'A') hideRegistered(shell::windowName::Services);
  if (!openTables()) {
    noRequest_ = true;
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  // While loading_ is set, bound-field changes and spin box signals from loading do not count as
  // edits. Every exit path from here on resets it.
  loading_ = true;
  const auto opened = openRequest(*request, s.role());
  if (!shell::succeeded(opened)) {
    loading_ = false;
    noRequest_ = true;
    QTimer::singleShot(0, this, &QDialog::reject);
    return;
  }
  // opened_ keeps what openRequest returned. Each later saveRequest receives it.
  opened_ = opened.value();
  bindOnce(*request);
  fillLabels();
  // The pick lists show no choice; the assigned name appears in DBL_NAME or DBEFournisseurExt
  // instead.
  DBComboFourInt->setCurrentIndex(-1);
  DBComboFouExt->setCurrentIndex(-1);
  // Passes opening = true to the layout resolver and lets it move the focus.
  applyLayout(true);
  CompteTemps();
  // Whether the request is periodical is read back from the layout: the see-schedule button is not
  // hidden and its action is visible.
  const bool planned = !TB_Voir_Req_Sch->isHidden() && SeeScheduleItem->isVisible();
  // The \r\n splits the periodical caption over two lines.
  LDecription->setText(planned ? QStringLiteral("Periodical\r\nrequest :") : QStringLiteral("Request"));
  for (QLabel* l : {LDecription, L_Objet})
    l->setStyleSheet(QStringLiteral("color: %1").arg((planned ? kFutureRed : kNavy).name()));
  // When the layout shows the supplier list, its table is opened now so the list has rows as soon
  // as it appears.
  if (DBComboFouExt->isVisible()) openSuppliers();
  loading_ = false;
  // Whatever loading wrote into the row is not an edit the user has to be asked about.
  modified_ = false;
  // The list window is hidden only when it was the caller.
  if (s.EcranAppelant == QLatin1String(shell::windowName::AdminReqtSee))
    hideRegistered(shell::windowName::AdminReqtSee);
  // storePosition writes the same two values before each child window opens, so these windows
  // reopen in one place.
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  keepFocus();
}

// Precondition: a current request exists. FormShow checks this before calling. Every field is
// trimmed before use.
void TAdminSeeRequestDet::fillLabels() {
  xbase::Dataset& r = *CurrentRequest();
  const auto f = [&r](const char* field) { return r.text(field).trimmed(); };
  // The code is built from the raw CODE_SERV and the trimmed NO1.
  const std::string code =
      schema::requestCode(cp1252::fromUnicodeStd(r.text("CODE_SERV")), cp1252::fromUnicodeStd(f("NO1")));
  L_CodSer->setText(cp1252::toUnicode(std::string_view(code)));
  // For example, L_NAME "A", F_NAME "B" and COMPAGNY "C" give "A  B (C)".
  L_Name->setText(f("L_NAME") + QStringLiteral("  ") + f("F_NAME") + QStringLiteral(" (") + f("COMPAGNY") +
                  u')');
  EService->setText(f("SERVICE") + QStringLiteral("   (") + f("COMP_SERV") + u')');
  L_AdrLocComp->setText(f("LOCAT_NUMB") + QStringLiteral("  (") + f("LOCATION") + u')');
  DBL_NAME->setText(f("ASSIGN_L_N") + QStringLiteral("  ") + f("ASSIGN_F_N") + QStringLiteral(",     ") +
                    f("SERVICE"));
  DBEFournisseurExt->setText(f("SUPLI_NAME"));
  // The requested-by caption and name show only when OTHE_LNAME is not blank.
  LabelDemanderPar->setVisible(!f("OTHE_LNAME").isEmpty());
  AskLName->setVisible(!f("OTHE_LNAME").isEmpty());
  AskLName->setText(f("OTHE_LNAME") + QStringLiteral("  ") + f("OTHE_FNAME"));
  // Where a request received by transfer came from.
  for (QLabel* l : {LTransf_par, DBETrans_Par, DBText7}) l->setVisible(!f("TR_PROVSNA").isEmpty());
  DBETrans_Par->setText(f("TR_PROVSNA"));
  DBText7->setText(f("TR_PROCOMP"));
  // The Julian day and milliseconds since midnight are rebuilt as a local QDateTime and compared
  // with now.
  const xbase::DateTime entered = DatasetRow(r).moment("DATEREQTIM");
  L_Date->setText(detailMomentText(entered));
  const QDateTime when(QDate::fromJulianDay(entered.julian), QTime::fromMSecsSinceStartOfDay(entered.millis));
  // A julian of 0 or less means no date, so a blank date is never "future".
  const bool future = entered.julian > 0 && when > QDateTime::currentDateTime();
  LDate->setText(future ? QStringLiteral("Future request :") : QStringLiteral("Date :"));
  LDate->setStyleSheet(QStringLiteral("color: %1").arg((future ? kFutureRed : kNavy).name()));
  L_Date->setStyleSheet(QStringLiteral("color: %1").arg((future ? kFutureRed : QColor(Qt::black)).name()));
  // The requester's telephone, read from the people of the data folder and
  // written as every window writes it in the working language.
  Tables& t = *tables_;
  // The telephone comes from the hand-over NoClientDetail, not from the row's CLIENT_NUM. A blank
  // number, a row not found or a failure leaves DBTel empty.
  const QString client = appState().NoClientDetail.trimmed();
  DBTel->clear();
  shell::succeeded(schema::attempt([&] {
    if (!client.isEmpty() && t.clients.locate({"CLIENT_NUM"}, {client}, {.caseInsensitive = true}))
      DBTel->setText(officePhoneWithExtension(t.clients.text("PHONE_OFFI"), t.clients.text("PHONE_EXT"),
                                              appState().FormatTel));
  }));
  // found stays false when the number is blank, the row is missing or the lookup throws. All three
  // show "Not found".
  const QString company = f("LOC_COMPNO");
  bool found = false;
  ECompagnie->clear();
  shell::succeeded(schema::attempt([&] {
    found = !company.isEmpty() && t.companies.locate({"CUST_NUM"}, {company});
    if (!found) return;
    L_AdressLoca->setText(t.companies.text("ADRESS").trimmed() + QStringLiteral("  (") +
                          t.companies.text("CITY").trimmed() + u')');
    ECompagnie->setText(t.companies.text("CUST_NAME").trimmed());
  }));
  if (!found) L_AdressLoca->setText(QStringLiteral("Not found"));
}

// Relayout after a save or a transfer, without the opening flag.
void TAdminSeeRequestDet::DeplaceBouton() { applyLayout(false); }

// Each ControlProps member is optional, and an unset one leaves the control as it is. Actions take
// visibility, enablement and their toolbar position. Widgets also take read-only, silver (the
// opposite of editable) and text. opening is passed to the resolver, and moveFocus lets the caller
// keep the current focus.
void TAdminSeeRequestDet::applyLayout(bool opening, bool moveFocus) {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  StaffLayoutInput in = layoutInput(DatasetRow(*request), appState().role());
  in.opening = opening;
  const StaffLayout l = resolveStaffLayout(in);
  for (int i = 0; i < kDetailControlCount; ++i) {
    const ControlProps& p = l.props[static_cast<std::size_t>(i)];
    QObject* o = controls_[static_cast<std::size_t>(i)];
    // Actions take only visibility, enablement and left; a new left reorders the toolbar below.
    if (auto* a = qobject_cast<QAction*>(o)) {
      if (p.visible) a->setVisible(*p.visible);
      if (p.enabled) a->setEnabled(*p.enabled);
      if (p.left) lefts_[static_cast<std::size_t>(i)] = *p.left;
      continue;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (p.visible) w->setVisible(*p.visible);
    if (p.enabled) w->setEnabled(*p.enabled);
    // Spin boxes and text edits have their own read-only mode. Other widgets, the check box and
    // pick lists, get setReadOnlyLook.
    if (p.readOnly) {
      if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setReadOnly(*p.readOnly);
      else if (auto* e = qobject_cast<QTextEdit*>(w))
        e->setReadOnly(*p.readOnly);
      else
        setReadOnlyLook(w, *p.readOnly);
    }
    if (p.silver) widgets::setFieldEditable(w, !*p.silver);
    if (p.text) {
      if (auto* lb = qobject_cast<QLabel*>(w))
        lb->setText(*p.text);
      else if (auto* b = qobject_cast<QPushButton*>(w))
        b->setText(*p.text);
    }
  }
  // Selecting a mapped value does not emit activated, so kindChosen does not blank the row's
  // assignee here.
  if (l.kind) widgets::selectMappedValue(DBComboFourEmpl, QString::number(*l.kind));
  // execDate_ is restored when the picker is emptied, and it gates SpinHourCloseUp.
  execDate_ = l.pickerDate;
  DateTimePickExec->setValue(l.pickerDate);
  // The lefts were updated in the loop above; the toolbar is reordered only when the layout packed
  // something.
  if (!l.packed.empty()) placeToolbar();
  if (l.focus && moveFocus) {
    if (auto* w = qobject_cast<QWidget*>(control(*l.focus))) w->setFocus();
  }
}

// Reorders only the nine varying buttons; the seven fixed ones and the right-hand group stay where
// they are.
void TAdminSeeRequestDet::placeToolbar() {
  std::vector<std::pair<int, QToolButton*>> order;
  QToolButton* buttons[] = {TB_VoirReqTrans, TB_Transfert, TB_Req_Type,    BT_Schedule, TB_Voir_Req_Sch,
                            TB_Fourn_Ext,    BT_Fourn_Int, TB_FicheClient, TB_QuoiFaire};
  for (int i = 0; i < 9; ++i)
    order.emplace_back(lefts_[static_cast<std::size_t>(static_cast<int>(C::TB_VoirReqTrans) + i)],
                       buttons[i]);
  // stable_sort keeps the design order for equal lefts. For example, if TB_QuoiFaire gets left 100
  // while the others keep 183 to 372, it moves to first place right after the fixed buttons.
  std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
  // The varying buttons follow the seven fixed ones, in the design's order.
  for (auto& [left, b] : order) toolbar_->removeWidget(b);
  // Removing and reinserting each button from index 7 puts them in sorted order after the seven
  // fixed buttons.
  int at = 7;
  for (auto& [left, b] : order) toolbar_->insertWidget(at++, b);
}

// The window itself takes the focus, so that the control being edited hands
// its text over; no hidden field stands in for it (a screen reader would
// find it).
void TAdminSeeRequestDet::keepFocus() { setFocus(Qt::OtherFocusReason); }

// Recomputed from the four spin values on every change, including changes made by loading; the
// text is whatever totalTimeText makes of it.
void TAdminSeeRequestDet::CompteTemps() {
  const TotalTime t =
      totalTime(DB_Time->value(), DBSpinTimeDoM->value(), DB_TimeDeplace->value(), SpiTra_M->value());
  L_TimeTot->setText(totalTimeText(t));
}

void TAdminSeeRequestDet::timeEdited() {
  CompteTemps();
  xbase::Dataset* request = CurrentRequest();
  // The total label is always refreshed above; the row is written only outside loading and
  // closing, and only with a current request.
  if (loading_ || closing_ || !request) return;
  // Only a value the row does not hold yet (not the row's own, shown again).
  const DatasetRow now(*request);
  // Equal values mean the change came from the row itself, for example a reload or a cancel.
  // Writing then would put the row into edit for nothing.
  if (now.number("TIME_DO") == DB_Time->value() && now.number("TIME_DO_M") == DBSpinTimeDoM->value() &&
      now.number("TIME_TRAVE") == DB_TimeDeplace->value() && now.number("TIME_TRA_M") == SpiTra_M->value())
    return;
  // The edited value and the totals reach the row at once.
  write([this](schema::RequestRow& row) {
    row.setNumber("TIME_DO", DB_Time->value());
    row.setNumber("TIME_DO_M", DBSpinTimeDoM->value());
    row.setNumber("TIME_TRAVE", DB_TimeDeplace->value());
    row.setNumber("TIME_TRA_M", SpiTra_M->value());
    // The total is carried from the four values written with it, so the row's total always matches
    // them.
    schema::carryTotalTime(row);
  });
}

// Returns false with no current request or when the change throws. It puts a browsing row into
// edit first but does not set modified_ itself.
bool TAdminSeeRequestDet::write(const std::function<void(schema::RequestRow&)>& change) {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return false;
  return shell::succeeded(schema::attempt([&] {
    if (request->state() == xbase::DatasetState::Browse) request->edit();
    DatasetRow row(*request);
    change(row);
  }));
}

// Shows the pick list and new-entry button for the chosen kind, hides the other kind's, and clears
// both shown names. The row's names and supplier fields are then blanked.
void TAdminSeeRequestDet::kindChosen() {
  const bool supplier = widgets::mappedValue(DBComboFourEmpl) != QLatin1String("0");
  DBL_NAME->hide();
  DBL_NAME->clear();
  DBComboFourInt->setVisible(!supplier);
  B_NewClient->setVisible(!supplier);
  DBComboFouExt->setVisible(supplier);
  DBComboFouExt->setCurrentIndex(-1);
  B_NewSuppl->setVisible(supplier);
  DBEFournisseurExt->setVisible(supplier);
  DBEFournisseurExt->clear();
  // The assignee's number and the state stay until another is chosen.
  write([](schema::RequestRow& row) {
    for (const char* f : {"SUPLI_NAME", "ASSIGN_L_N", "ASSIGN_F_N", "SUPPLI_NUM"}) row.setText(f, "");
  });
}

void TAdminSeeRequestDet::employeeChosen() {
  const int r = DBComboFourInt->currentIndex();
  // A negative index means nothing was picked.
  if (r < 0) return;
  widgets::DatasetModel* m = DBComboFourInt->lookupModel();
  const auto v = [&](const char* f) {
    return cp1252::fromUnicodeStd(m->fieldValue(r, QLatin1String(f)).trimmed());
  };
  // Values come from the lookup model's row r, trimmed and converted to cp1252 bytes. The
  // assignment is stamped with the current moment.
  const schema::Employee e{v("CLIENT_NUM"), v("L_NAME"), v("F_NAME"), v("COMPAGNY")};
  if (!write([&](schema::RequestRow& row) { schema::assignEmployee(row, e, xbase::nowMoment()); })) return;
  DBL_NAME->show();
  // The row holds the pick already: the focus stays where the user's key
  // (Tab, Enter) or click sent it, never further down the window.
  applyLayout(false, false);
  // Hidden after applyLayout, so they stay hidden even if the layout shows them. The pick list
  // then goes back to no selection, as FormShow leaves it.
  for (QWidget* w : std::initializer_list<QWidget*>{L_A, SpinHour, SpinMinute}) w->hide();
  DBComboFourInt->setCurrentIndex(-1);
}

void TAdminSeeRequestDet::supplierChosen() {
  // The index is read before openSuppliers, which reloads the lookup model when it opens the
  // table.
  const int r = DBComboFouExt->currentIndex();
  if (!openSuppliers()) return;
  // The message covers both an empty supplier table and no row picked.
  if (tables_->suppliers.isEmpty() || r < 0) {
    platform::dialogs().information(
        QStringLiteral("No created external suppliers exist!\r\n\r\nYou can create external "
                       "suppliers\r\nfrom the main menu."));
    return;
  }
  widgets::DatasetModel* m = DBComboFouExt->lookupModel();
  const auto v = [&](const char* f) {
    return cp1252::fromUnicodeStd(m->fieldValue(r, QLatin1String(f)).trimmed());
  };
  const schema::Supplier sup{v("SUP_NUM"), v("SUPPL_NAME")};
  if (!write([&](schema::RequestRow& row) { schema::assignSupplier(row, sup, xbase::nowMoment()); })) return;
  // The same order as for an employee, except that the pick list is cleared before the supplier
  // name is shown.
  applyLayout(false, false);  // as for an employee
  DBComboFouExt->setCurrentIndex(-1);
  DBEFournisseurExt->show();
  for (QWidget* w : std::initializer_list<QWidget*>{L_A, SpinHour, SpinMinute}) w->hide();
}

void TAdminSeeRequestDet::DateTimePickExecCloseUp() {
  const QDate date = DateTimePickExec->value();
  // An emptied picker never clears the stored execution date.
  if (!date.isValid()) {
    // Emptied: an execution date is taken back only by choosing another.
    DateTimePickExec->setValue(execDate_);
    return;
  }
  // Stores the chosen day with no hour or minute. Nothing below runs if the write fails.
  if (!write([&](schema::RequestRow& row) {
        schema::chooseExecution(row, static_cast<std::int32_t>(date.toJulianDay()));
      }))
    return;
  execDate_ = date;
  for (QWidget* w : std::initializer_list<QWidget*>{L_A, SpinHour, SpinMinute}) w->show();
  // SpinHour's signals are blocked so resetting it does not run SpinHourChange. SpinMinute only
  // has activated connected, which a programmatic change does not emit.
  const QSignalBlocker quiet(SpinHour);
  widgets::setMappedItems(SpinHour, hourItems(countryCode(QLocale())));
  widgets::setMappedItems(SpinMinute, minuteItems());
  SpinHour->setCurrentIndex(0);
  SpinMinute->setCurrentIndex(0);
}

void TAdminSeeRequestDet::SpinHourChange() {
  xbase::Dataset* request = CurrentRequest();
  if (loading_ || closing_ || !request) return;
  const xbase::DateTime exec = DatasetRow(*request).moment("DATE_EXEC");
  // A julian of 0 or less means the row has no execution date yet.
  if (exec.julian <= 0) return;  // no date chosen: nothing to keep
  // The hour is taken from the stored moment, not from the list. For example, millis 37,800,000 ÷
  // 3,600,000 = 10.5, truncated to hour 10. The minute comes from SpinMinute's mapped value.
  const int hour = exec.millis / 3600000, minute = widgets::mappedValue(SpinMinute).toInt();
  write([&](schema::RequestRow& row) { schema::chooseExecution(row, exec.julian, hour, minute); });
}

void TAdminSeeRequestDet::SpinHourCloseUp() {
  // An invalid execDate_ means no date has been loaded or picked, so there is nothing to attach a
  // time to.
  if (!execDate_.isValid()) return;
  const int hour = widgets::mappedValue(SpinHour).toInt(), minute = widgets::mappedValue(SpinMinute).toInt();
  write([&](schema::RequestRow& row) {
    schema::chooseExecution(row, static_cast<std::int32_t>(execDate_.toJulianDay()), hour, minute);
  });
}

// Refuses when a text cannot be stored, or when the bound controls fail to hand their values to
// the row. Only a modified row is saved, and then the layout is applied again.
void TAdminSeeRequestDet::B_SaveClick() {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  if (!widgets::textsStorable(this)) return;
  // The control being edited hands its text over first.
  keepFocus();
  if (!shell::succeeded(schema::attempt([this] { link_->updateRecord(); }))) return;
  // Nothing to store: a browsing row is only put into edit, and no relayout follows.
  if (!modified_) {
    shell::succeeded(schema::attempt([&] {
      if (request->state() == xbase::DatasetState::Browse) request->edit();
    }));
    return;
  }
  // opened_ is what this save is checked against; a failure leaves modified_ set.
  if (!shell::succeeded(saveRequest(*request, opened_, schema::TimeReqWriter::SaveCommand))) return;
  modified_ = false;
  DeplaceBouton();
}

void TAdminSeeRequestDet::storePosition() {
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
}

void TAdminSeeRequestDet::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  // With noRequest_, the question and the cancel below are skipped and the window just closes.
  xbase::Dataset* request = noRequest_ ? nullptr : CurrentRequest();
  if (request && !closing_) {
    keepFocus();
    shell::succeeded(schema::attempt([this] { link_->updateRecord(); }));
    if (modified_) {
      // Answering no skips the save; the cancel below then drops the edits.
      if (platform::dialogs().question(QString::fromLatin1(kCloseQuestion), {})) {
        // A refused save keeps the window open on the edits.
        if (!widgets::textsStorable(this) ||
            !shell::succeeded(saveRequest(*request, opened_, schema::TimeReqWriter::CloseQuestion))) {
          // Ignoring the event keeps the dialog open and modified_ set.
          e->ignore();
          return;
        }
      }
      // The pick lists are cleared whether the edits were saved or dropped.
      DBComboFourInt->setCurrentIndex(-1);
      DBComboFouExt->setCurrentIndex(-1);
    }
    // Nothing changed here is written back: another workstation's save
    // since the opening stays.
    closing_ = true;
    // closing_ is already set, so spin box signals raised by the cancel's reload write nothing
    // back.
    shell::succeeded(schema::attempt([&] { request->cancel(); }));
    modified_ = false;
  }
  // Also set on the no-request path, so late signals during teardown write nothing.
  closing_ = true;
  if (auto* bank = shell::windows().as<shell::ModelBankCommands>(shell::windowName::Resolve))
    bank->detailClosed();
  s.FreshOpen = false;
  s.EcranAppelant = QString::fromLatin1(shell::windowName::AdminSeeRequestDet);
  storePosition();
  e->accept();
  QDialog::closeEvent(e);
  // The tables close after the base close. The list window is shown last.
  closeTables();  // closed, it holds nothing another program's maintenance needs
  shell::showWindow(shell::windowName::AdminReqtSee);
}

// Writes the hand-over values, stores the position, and only then asks the viewer to show the
// card. If no viewer is registered, only the values change.
void TAdminSeeRequestDet::showPersonCard(bool employee, const QString& number) {
  shell::AppState& s = appState();
  s.FicheEmploye = employee;
  s.NoClientFicheDet = number;
  storePosition();
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(shell::windowName::ClientFicheDet))
    viewer->showPersonCard();
}

void TAdminSeeRequestDet::TB_FicheClientClick() {
  if (xbase::Dataset* r = CurrentRequest()) showPersonCard(false, r->text("CLIENT_NUM").trimmed());
}

void TAdminSeeRequestDet::BT_Fourn_IntClick() {
  xbase::Dataset* r = CurrentRequest();
  if (!r) return;
  // The test is on the shown name, so a blank DBL_NAME refuses the card even when ASS_LF_NUM holds
  // a number.
  if (DBL_NAME->text().trimmed().isEmpty()) {
    platform::dialogs().information(QStringLiteral("No employee is selected!"));
    return;
  }
  showPersonCard(true, r->text("ASS_LF_NUM").trimmed());
}

void TAdminSeeRequestDet::TB_ExpeditionClick() {
  xbase::Dataset* request = CurrentRequest();
  auto* mailer = shell::windows().as<shell::WorkOrderMailer>(shell::windowName::frmMessageEditor);
  // Needs both a current request and a registered mail window.
  if (!request || !mailer) return;
  if (!widgets::textsStorable(this)) return;
  keepFocus();
  if (!shell::succeeded(schema::attempt([this] { link_->updateRecord(); }))) return;
  // The mail is made of the stored request: unsaved edits are saved first or nothing is sent.
  if (modified_) {
    // Declining the save sends nothing; a failed save sends nothing either.
    if (!platform::dialogs().question(QString::fromLatin1(kSaveBeforeMailQuestion), {})) return;
    if (!shell::succeeded(saveRequest(*request, opened_, schema::TimeReqWriter::SaveCommand))) return;
    modified_ = false;
    DeplaceBouton();
  }
  // An external order needs a supplier name on screen.
  const bool external = widgets::mappedValue(DBComboFourEmpl) == QLatin1String("1");
  if (external && DBEFournisseurExt->text().trimmed().isEmpty()) {
    platform::dialogs().information(QString::fromLatin1(kSelectSupplierMessage));
    return;
  }
  storePosition();
  shell::WorkOrderMail mail;
  mail.serviceCode = appState().CodeService;
  // The mail carries the request by service code and trimmed NO1, not the row itself. The priority
  // is the caption of the current index.
  mail.no1 = request->text("NO1").trimmed();
  mail.external = external;
  mail.priorityText = priorityCaption(DBComboPriority->currentIndex());
  mail.returnTo = QString::fromLatin1(shell::windowName::AdminSeeRequestDet);
  mailer->mailWorkOrder(mail);
}

// A dialog runs modally through execModal. Any other widget is shown application-modal, and in
// that case this returns at once.
void TAdminSeeRequestDet::openRegistered(const char* window) {
  storePosition();
  auto* w = qobject_cast<QWidget*>(shell::windows().find(window));
  if (!w) return;  // built by a later change
  if (auto* dialog = qobject_cast<QDialog*>(w)) {
    Commands->execModal(*dialog);
  } else {
    w->setWindowModality(Qt::ApplicationModal);
    w->show();
  }
}

}  // namespace velm::requests

namespace velm::requests {

// The copy is looked up through the row's TR_NO_SERV and TR_NUM_REQ. The hand-over values are
// overwritten before the viewer is asked.
void TAdminSeeRequestDet::BtSeeTransClick() {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  storePosition();
  // The copy is the one the row names, whatever the last transfer left in
  // the hand-over values.
  shell::AppState& s = appState();
  s.CodeServiceDetail = request->text("TR_NO_SERV").trimmed();
  s.NoDemandeDetail = request->text("TR_NUM_REQ").trimmed();
  s.NoClientDetail = request->text("CLIENT_NUM").trimmed();
  // The other service's file is its code followed by REQ.dbf in the data folder; code "ABC" gives
  // "ABCREQ.dbf". A blank code or a missing file shows the deleted-service message.
  if (s.CodeServiceDetail.isEmpty() ||
      !QFileInfo::exists(
          schema::fileIn(s.CheminData, cp1252::fromUnicodeStd(s.CodeServiceDetail) + "REQ.dbf"))) {
    platform::dialogs().information(QStringLiteral(
        "This service has been deleted!\r\n Hence, you cannot access these work orders anymore."));
    return;
  }
  if (auto* viewer = shell::windows().as<shell::RequestViewer>(shell::windowName::ClientSeeRequestDet))
    viewer->showRequest();
}

// ---- the model bank

QByteArray TAdminSeeRequestDet::descriptionText() const { return wwDBRichEdit1->memo(); }
// Both return the rich memos' contents as stored bytes.
QByteArray TAdminSeeRequestDet::actionText() const { return RichComent->memo(); }

void TAdminSeeRequestDet::replaceActionText(const QByteArray& rtf) {
  // As if typed: the row takes it, and it is saved with the detail's save.
  RichComent->replaceMemo(rtf);
}

// Needs a current request and a registered model bank window.
void TAdminSeeRequestDet::TB_Req_TypeClick() {
  xbase::Dataset* request = CurrentRequest();
  auto* bank = shell::windows().as<shell::ModelBankCommands>(shell::windowName::Resolve);
  if (!request || !bank) return;
  storePosition();
  // What is being typed goes along into the model.
  keepFocus();
  // A failed hand-over does not stop the copy; the row goes to the bank as it is.
  shell::succeeded(schema::attempt([this] { link_->updateRecord(); }));
  // The bank's mark is its own write, stored by the bank: only what the
  // user changed here is left to ask about on leaving.
  const bool edited = modified_;
  // The bank receives the row itself, not a copy.
  bank->copyIntoBank(*request);
  // The bank posted the request: later saves are checked against what it stored.
  const auto now = openRequest(*request, appState().role());
  // opened_ is replaced only when the reopening succeeds.
  if (shell::succeeded(now)) opened_ = now.value();
  // Restores the user's own flag, captured before the bank wrote to the row.
  modified_ = edited;
}

void TAdminSeeRequestDet::TB_QuoiFaireClick() {
  auto* bank = shell::windows().as<shell::ModelBankCommands>(shell::windowName::Resolve);
  if (!CurrentRequest() || !bank) return;
  storePosition();
  // Only the position is stored before the bank takes over.
  bank->consultFromDetail();
}

// ---- cards, staff and suppliers

void TAdminSeeRequestDet::TB_Fourn_ExtClick() {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  storePosition();
  // Takes the row's SUPPLI_NUM. The callback shows the message whenever showSupplierCard calls it.
  directory::showSupplierCard(
      request->text("SUPPLI_NUM").trimmed(),
      [] {
        platform::dialogs().information(
            QStringLiteral("You must select the external supplier\r\n before viewing its information!"),
            QStringLiteral("Message"));
      },
      Commands);
}

void TAdminSeeRequestDet::B_NewClientClick() {
  shell::AppState& s = appState();
  s.EcranAppelant = QString::fromLatin1(shell::windowName::AdminSeeRequestDet);
  // Role 'A' chooses a service first (screen code 1). Any other role opens the staff window
  // directly (screen code 2).
  if (s.role() == u'A') {
    // An administrator chooses the service first, then its staff.
    s.CodeEcran = 1;
    if (auto* services = shell::windows().as<shell::MenuTarget>(shell::windowName::Services))
      services->prepareForMenu(0);
    openRegistered(shell::windowName::Services);
  } else {
    s.CodeEcran = 2;
    openRegistered(shell::windowName::Poste);
  }
  // The lists are reread after the staff window, so new or changed staff appear in them.
  refreshStaff();
}

void TAdminSeeRequestDet::B_NewSupplClick() {
  appState().EcranAppelant = QString::fromLatin1(shell::windowName::AdminSeeRequestDet);
  openRegistered(shell::windowName::Supplier);
  // The supplier table is reread only if it is open.
  refreshStaff();
}

// ---- the planned request

void TAdminSeeRequestDet::TB_Voir_Req_SchClick() {
  // Without a schedule number, the command goes to planning instead.
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  shell::AppState& s = appState();
  const QString schedule = request->text("SCHEDU_NO").trimmed();
  // Not planned yet: the command plans it.
  if (schedule.isEmpty()) {
    ScheduleItem->trigger();
    return;
  }
  auto* viewer = shell::windows().as<shell::PlannedRequestViewer>(shell::windowName::SHC_REQ);
  if (!viewer) return;
  storePosition();
  s.NoDemandeDetail = request->text("NO1").trimmed();
  QString code = request->text("CODE_SERV").trimmed();
  // A blank CODE_SERV falls back to the current service; with service "ABC", the table opened is
  // "ABCSCH".
  if (code.isEmpty()) code = s.CodeService;
  bool found = false;
  // The table is opened only for this lookup, and a failure returns without any message.
  if (!shell::succeeded(schema::attempt([&] {
        xbase::Dataset schedules;
        schedules.setDatabasePath(s.CheminData);
        schedules.setTableName(code + QStringLiteral("SCH"));
        schedules.open();
        found = schedules.locate({"NO1"}, {schedule}, {.caseInsensitive = true});
      })))
    return;
  if (!found) {
    platform::dialogs().information(QStringLiteral("This periodical request has been deleted!"));
    return;
  }
  // The viewer gets the service code and the schedule number.
  viewer->showPlannedRequest(code, schedule);
}

// Receives the code chosen in the services window. Checks the target, any refusal and a
// confirmation, then moves the request, writes the hand-over values, and reopens and relayouts the
// row in its transferred state.
void TAdminSeeRequestDet::transferRequestTo(const QString& code) {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  shell::AppState& s = appState();
  const auto target = findTargetService(s.CheminData, code);
  // An unknown service, or a failure looking it up, does nothing.
  if (!shell::succeeded(target) || !target.value()) return;
  const TargetService to = *target.value();
  // A non-empty refusal text stops the transfer and is shown as a warning.
  if (const QString refused = transferRefusal(DatasetRow(*request)); !refused.isEmpty()) {
    platform::dialogs().warning(refused);
    return;
  }
  if (transferAsksFirst(DatasetRow(*request)) &&
      !platform::dialogs().question(QString::fromLatin1(kTransferFinishedQuestion), {}))
    return;
  // What was typed here goes along with the request.
  shell::succeeded(schema::attempt([this] { link_->updateRecord(); }));
  // The copy's new number comes back in moved and becomes NoDemandeDetail.
  const auto moved = transferRequest(*request, s.CheminData, to, xbase::nowMoment());
  if (!shell::succeeded(moved)) return;
  s.CodeServiceDetail = to.code;
  s.NoDemandeDetail = moved.value();
  s.NoClientDetail = request->text("CLIENT_NUM").trimmed();
  // The copy landed in the list's own service: the list shows it, and stays
  // on the request shown here.
  if (to.code.compare(s.CodeService.trimmed(), Qt::CaseInsensitive) == 0) {
    // The record number is captured before the list reloads, so the list can return to this row
    // afterwards.
    const std::uint32_t shown = request->recno();
    requestListFilter().FiltersChanged = true;
    if (auto* list = shell::windows().as<shell::RequestListRefresh>(shell::windowName::AdminReqtSee))
      list->TrRequete();
    shell::succeeded(schema::attempt([&] { request->gotoBookmark(shown); }));
  }
  // A failed reopening leaves opened_ as it was, but the window still shows the transferred state.
  const auto again = openRequest(*request, s.role());
  if (shell::succeeded(again)) opened_ = again.value();
  modified_ = false;
  DeplaceBouton();
  for (QWidget* w :
       std::initializer_list<QWidget*>{SpinHour, SpinMinute, L_A, DateTimePickExec, DBComboFourEmpl})
    w->hide();
  Exec->show();
  // Gone to the other service: nothing here is to be transferred or saved
  // again until the request is opened anew.
  TransferItem->setVisible(false);
  // Save stays disabled until the request is opened again.
  FileSaveItem->setEnabled(false);
}

void TAdminSeeRequestDet::TB_AppImpClick() { workOrder(true); }
void TAdminSeeRequestDet::B_ImprimeClick() { workOrder(false); }

// When a form choice is offered, the chooser calls make with its own external and preview
// arguments, and this call's preview is not used. Otherwise the internal form is made.
void TAdminSeeRequestDet::workOrder(bool preview) {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return;
  const auto make = [this](bool external, bool preview) {
    report::Report r;
    if (!prepareWorkOrder(r, external)) return;
    const auto error = [](const QString& text) { platform::dialogs().error(text); };
    if (preview)
      report::previewReport(r, this, error, true);
    else
      report::printReport(r, this, error);
  };
  if (offersFormChoice(appState().role(), request->text("SUPPLI_NUM"))) {
    if (auto* chooser = shell::windows().get<TPrintReqChoice>(shell::windowName::PrintReqChoice)) {
      chooser->setMake(make);
      Commands->execModal(*chooser);
      // Emptied after the modal run, so the chooser keeps no callback into this dialog.
      chooser->setMake({});
    }
    return;
  }
  make(false, preview);
}

// Loads the template, makes the requester and the request's supplier the current rows, and binds
// the request and the rows found as current-only sources. Any failure returns false and the report
// is not shown.
bool TAdminSeeRequestDet::prepareWorkOrder(report::Report& r, bool external) {
  xbase::Dataset* request = CurrentRequest();
  if (!request) return false;
  shell::AppState& s = appState();
  const auto error = [](const QString& text) { platform::dialogs().error(text); };
  const QString name = QString::fromLatin1(external ? kExternalWorkOrder : kInternalWorkOrder);
  if (!report::loadTemplate(r, s.DisqueLocal + s.DossierRapports, name, error)) return false;
  Tables& t = *tables_;
  const QString client = request->text("CLIENT_NUM").trimmed(),
                supplier = request->text("SUPPLI_NUM").trimmed();
  // The hand-over client number is set as the person-card commands set it.
  s.NoClientFicheDet = client;
  // The requester and the request's own supplier are the current rows the
  // form reads.
  bool requester = false, ownSupplier = false;
  // The supplier table may not be open yet, since it opens lazily.
  if (!openSuppliers()) return false;
  if (!shell::succeeded(schema::attempt([&] {
        requester =
            !client.isEmpty() && t.clients.locate({"CLIENT_NUM"}, {client}, {.caseInsensitive = true});
        ownSupplier =
            !supplier.isEmpty() && t.suppliers.locate({"SUP_NUM"}, {supplier}, {.caseInsensitive = true});
      })))
    return false;
  // Kept in members, replacing the previous ones, so the sources outlive this call while the
  // report previews or prints. closeTables releases them.
  requestSource_ = std::make_unique<report::DatasetSource>(*request);
  clientSource_ = std::make_unique<report::DatasetSource>(t.clients);
  supplierSource_ = std::make_unique<report::DatasetSource>(t.suppliers);
  r.bind(QStringLiteral("request"), requestSource_.get(), report::Range::CurrentOnly);
  if (requester) r.bind(QStringLiteral("clients"), clientSource_.get(), report::Range::CurrentOnly);
  if (ownSupplier) r.bind(QStringLiteral("supplier"), supplierSource_.get(), report::Range::CurrentOnly);
  // Only the organisation's row comes from the data folder: a requester or a
  // supplier not found prints empty rather than somebody else.
  r.setSourceResolver([folder = report::dataFolderResolver(s.CheminData)](
                          const report::SourceDecl& d) -> std::shared_ptr<report::DataSource> {
    // Any source other than "enregist" resolves to nothing.
    if (d.name.compare(QLatin1String("enregist"), Qt::CaseInsensitive) == 0) return folder(d);
    return nullptr;
  });
  const QString priority = priorityCaption(DatasetRow(*request).number("PRIORITY"));
  // An empty caption keeps the previous priorityText_.
  if (!priority.isEmpty()) priorityText_ = priority;
  // The variables are filled by mail::workOrderVariable from the app state and priorityText_.
  r.setVariables([this](const QString& n) { return mail::workOrderVariable(n, appState(), priorityText_); });
  return true;
}

}  // namespace velm::requests
