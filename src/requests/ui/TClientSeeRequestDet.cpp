/*
 * Shows one request read-only in a modal dialog. showRequest locates the request by the service
 * code and request number in app state, fills the controls with fill(true) and runs exec; done()
 * stores the position and closes the table however the dialog ends. Following a transfer moves
 * TableRequest to the next request and calls fill(false), which refreshes only the request-bound
 * fields. Preview and Print bind the current request and the requester's clients row to a report
 * template. The card buttons write the person to show into app state, then ask the registered card
 * viewer or the supplier-card function to show them.
 */
#include "requests/ui/TClientSeeRequestDet.h"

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
#include <memory>

#include "directory/WindowContracts.h"
#include "directory/ui/TFicheFournisDet.h"
#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "report/engine.h"
#include "report/preview.h"
#include "report/tablesource.h"
#include "requests/ui/Controls.h"
#include "schema/RequestRules.h"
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
#include "xbase/fieldtext.h"

namespace velm::requests {

using shell::appState;

namespace {

// A value label whose text the user can select and copy, but cannot edit.
QLabel* value(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(QLatin1String(name));
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// A field missing from the table gives a null QDateTime instead of reading index -1.
QDateTime moment(const xbase::Dataset& d, const char* name) {
  const int i = d.fieldIndex(name);
  return i < 0 ? QDateTime() : d.current().dateTime(i);
}

// A missing field reads as 0.
qint64 number(const xbase::Dataset& d, const char* name) {
  const int i = d.fieldIndex(name);
  return i < 0 ? 0 : d.current().integer(i);
}

// "mmm d yyyy " and "'at 'hh':'nn' Hrs".
QString shownMoment(const QDateTime& m) {
  // The formatter takes a day count, so the moment is converted first.
  return platform::formatDateTime(u"mmm d yyyy 'at 'hh':'nn' Hrs'", platform::toDayCount(m));
}

}  // namespace

TClientSeeRequestDet::TClientSeeRequestDet(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::ClientSeeRequestDet);
  setWindowTitle(QStringLiteral("Request details"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  ApercuAvImprimer = file->addAction(QStringLiteral("Pre&view"));
  ApercuAvImprimer->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
  Imprimer1 = file->addAction(QStringLiteral("&Print"));
  Imprimer1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  file->addSeparator();
  FileExitItem = file->addAction(QStringLiteral("&Exit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Edit = widgets::addEditMenu(menus);
  QMenu* cards = menus->addMenu(QStringLiteral("&Options"));
  Voirficheclient1 = cards->addAction(QStringLiteral("Client's &card"));
  Voirficheclient1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  VoirFicheEmploye = cards->addAction(QStringLiteral("&Employee's card"));
  VoirFicheEmploye->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  VoirFicheFourniseur = cards->addAction(QStringLiteral("&Supplier's card"));
  VoirFicheFourniseur->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  TB_ViewPrint = namedButton(this, "TB_ViewPrint", QStringLiteral("Pre&view"));
  B_Imprime = namedButton(this, "B_Imprime", QStringLiteral("&Print"));
  B_Trans = namedButton(this, "B_Trans", QStringLiteral("&Transfer"));
  BT_Fourn_Int = namedButton(this, "BT_Fourn_Int", QStringLiteral("&Employee"));
  TB_Fournisseur = namedButton(this, "TB_Fournisseur", QStringLiteral("&Supplier"));
  BFicheClient = namedButton(this, "BFicheClient", QStringLiteral("C&lient"));
  TB_Exit = namedButton(this, "TB_Exit", QStringLiteral("&Close"));
  // Starts with no text: fill sets it from the detail layout's transferText, so the accessible
  // name describes it meanwhile.
  BtTrans = namedButton(this, "BtTrans", QString());
  BtTrans->setAccessibleName(QStringLiteral("Transferred to the service"));

  EObjet = new QLineEdit(this);
  EObjet->setObjectName("EObjet");
  EObjet->setAccessibleName(QStringLiteral("Object"));
  EObjet->setReadOnly(true);
  RichDecription = new widgets::RichMemo(this);
  RichDecription->setObjectName("RichDecription");
  RichDecription->setAccessibleName(QStringLiteral("Request"));
  RichComent = new widgets::RichMemo(this);
  RichComent->setObjectName("RichComent");
  RichComent->setAccessibleName(QStringLiteral("Action(s) taken"));
  // Both memos only display the request; nothing in this dialog writes back.
  for (widgets::RichMemo* m : {RichDecription, RichComent}) m->setReadOnly(true);
  DBCheckCharge = new QCheckBox(QStringLiteral("Billable"), this);
  DBCheckCharge->setObjectName("DBCheckCharge");
  DBCheckCharge->setAccessibleName(QStringLiteral("Billable"));
  // Disabled, so it only mirrors the CHARGE field.
  DBCheckCharge->setEnabled(false);

  EClient = value(this, "EClient");
  ETel = value(this, "ETel");
  EPoste = value(this, "EPoste");
  ELocal = value(this, "ELocal");
  EAdresse = value(this, "EAdresse");
  EService = value(this, "EService");
  ENumero = value(this, "ENumero");
  EDate = value(this, "EDate");
  LDate = value(this, "LDate");
  LDemande = value(this, "LDemande");
  LObjet = value(this, "LObjet");
  LObjet->setText(QStringLiteral("Object :"));
  LTrans_par = value(this, "LTrans_par");
  LTrans_par->setText(QStringLiteral("Transferred by :"));
  DBETrans_par = value(this, "DBETrans_par");
  LDemandePar = value(this, "LDemandePar");
  LDemandePar->setText(QStringLiteral("Requested by :"));
  EDemandePar = value(this, "EDemandePar");
  EditAssign = value(this, "EditAssign");
  L_Terminer = value(this, "L_Terminer");
  EFinished = value(this, "EFinished");
  EAssignDate = value(this, "EAssignDate");
  ETotal = value(this, "ETotal");
  ETravel = value(this, "ETravel");
  ERequired = value(this, "ERequired");
  LPriority = value(this, "LPriority");
  LPriority->setText(QStringLiteral("Priority :"));
  EPriority = value(this, "EPriority");

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {TB_ViewPrint, B_Imprime, B_Trans, BT_Fourn_Int, TB_Fournisseur, BFicheClient})
    toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, TB_Exit}) toolbar->addWidget(b);
  auto* grid = new QGridLayout;
  int row = 0;
  // Puts a caption and value in columns 0 and 1, an optional second pair in 2 and 3, then moves
  // down a row. For example, the Total time line puts the checkbox in column 2 and leaves column 3
  // empty.
  const auto line = [&](QWidget* caption, QWidget* shown, QWidget* caption2 = nullptr,
                        QWidget* shown2 = nullptr) {
    grid->addWidget(caption, row, 0);
    grid->addWidget(shown, row, 1);
    if (caption2) grid->addWidget(caption2, row, 2);
    if (shown2) grid->addWidget(shown2, row, 3);
    ++row;
  };
  // The caption literals are plain char strings, read as Latin-1.
  const auto caption = [this](const char* text) { return new QLabel(QString::fromLatin1(text), this); };
  line(caption("Request number :"), ENumero, LDate, EDate);
  line(caption("Client :"), EClient, caption("Tel.:"), ETel);
  line(caption("Workplace :"), ELocal, caption("Ext.:"), EPoste);
  line(caption("Local :"), EAdresse, caption("Service :"), EService);
  line(LDemandePar, EDemandePar, LTrans_par, DBETrans_par);
  line(caption("Assigned at:"), EditAssign, caption("Assigned on:"), EAssignDate);
  line(L_Terminer, EFinished, LPriority, EPriority);
  line(caption("Required time :"), ERequired, caption("Travelling :"), ETravel);
  line(caption("Total time :"), ETotal, DBCheckCharge);
  line(LObjet, EObjet);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addLayout(grid);
  layout->addWidget(BtTrans);
  layout->addWidget(LDemande);
  layout->addWidget(RichDecription, 1);
  layout->addWidget(new QLabel(QStringLiteral("Action(s) take(s) :"), this));
  layout->addWidget(RichComent, 1);
  layout->addWidget(StatusBar1);

  // The bottom transfer button and the toolbar's Transfer do the same thing.
  connect(BtTrans, &QPushButton::clicked, this, &TClientSeeRequestDet::BtTransClick);
  connect(B_Trans, &QPushButton::clicked, this, &TClientSeeRequestDet::BtTransClick);
  connect(TB_ViewPrint, &QPushButton::clicked, this, &TClientSeeRequestDet::TB_ViewPrintClick);
  connect(ApercuAvImprimer, &QAction::triggered, this, &TClientSeeRequestDet::TB_ViewPrintClick);
  connect(B_Imprime, &QPushButton::clicked, this, &TClientSeeRequestDet::B_ImprimeClick);
  connect(Imprimer1, &QAction::triggered, this, &TClientSeeRequestDet::B_ImprimeClick);
  connect(BFicheClient, &QPushButton::clicked, this, &TClientSeeRequestDet::BFicheClientClick);
  connect(Voirficheclient1, &QAction::triggered, this, &TClientSeeRequestDet::BFicheClientClick);
  connect(BT_Fourn_Int, &QPushButton::clicked, this, &TClientSeeRequestDet::BT_Fourn_IntClick);
  connect(VoirFicheEmploye, &QAction::triggered, this, &TClientSeeRequestDet::BT_Fourn_IntClick);
  connect(TB_Fournisseur, &QPushButton::clicked, this, &TClientSeeRequestDet::TB_FournisseurClick);
  connect(VoirFicheFourniseur, &QAction::triggered, this, &TClientSeeRequestDet::TB_FournisseurClick);
  // Close and Exit reject, which goes through done(), so the table is closed either way.
  connect(TB_Exit, &QPushButton::clicked, this, &QDialog::reject);
  connect(FileExitItem, &QAction::triggered, this, &QDialog::reject);
  resize(780, 640);
}

// Listeners are cleared while TableRequest still exists, before the child widgets are deleted.
TClientSeeRequestDet::~TClientSeeRequestDet() { TableRequest.clearListeners(); }

void TClientSeeRequestDet::showRequest() {
  shell::AppState& s = appState();
  const auto found = locateRequest(TableRequest, s.CheminData, s.CodeServiceDetail, s.NoDemandeDetail);
  // A failed lookup has already been reported, so this simply returns.
  if (!shell::succeeded(found)) return;
  if (!found.value()) {
    // Never whatever row the table stands on: it may be another person's.
    TableRequest.close();
    platform::dialogs().information(QString::fromLatin1(kRequestMissingText));
    return;
  }
  // Filled before exec, which blocks until the dialog closes; the calling window goes on
  // afterwards.
  fill(true);
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  exec();
}

// Every way the dialog ends passes through here. It sets CodeEcran to 15 and closes the table, so
// the card buttons find it closed and the next showRequest locates afresh.
void TClientSeeRequestDet::done(int result) {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  s.CodeEcran = 15;
  TableRequest.close();
  QDialog::done(result);
}

void TClientSeeRequestDet::fill(bool first) {
  const xbase::Dataset& d = TableRequest;
  const shell::AppState& s = appState();
  const QChar role = s.role();
  // The first fill also sets the client, workplace, date, phone, address and date styling;
  // fill(false) after a transfer leaves those as they are.
  if (first) {
    // For example, L, F and C give "L  F  ( C )".
    EClient->setText(xbase::textOrEmpty(d, "L_NAME") + QStringLiteral("  ") +
                     xbase::textOrEmpty(d, "F_NAME") + QStringLiteral("  ( ") +
                     xbase::textOrEmpty(d, "COMPAGNY") + QStringLiteral(" )"));
    ELocal->setText(xbase::textOrEmpty(d, "LOCAT_NUMB") + QStringLiteral(" ( ") +
                    xbase::textOrEmpty(d, "LOCATION") + QStringLiteral(" )"));
    EDate->setText(shownMoment(moment(d, "DATEREQTIM")));
    // The requester's telephone and the workplace company's address.
    ETel->clear();
    EPoste->clear();
    // "Unspecified" remains when the company is unknown or the lookup fails.
    EAdresse->setText(QStringLiteral("Unspecified"));
    const auto read = schema::attempt([&] {
      xbase::LocateOptions options;
      options.caseInsensitive = true;
      xbase::Dataset clients;
      clients.setDatabasePath(s.CheminData);
      clients.setTableName(QStringLiteral("clients"));
      clients.open();
      const QString client = xbase::textOrEmpty(d, "CLIENT_NUM");
      // Client numbers match regardless of case; an unknown client leaves phone and extension
      // blank.
      if (!client.isEmpty() && clients.locate({"CLIENT_NUM"}, {client}, options)) {
        const QString phone = xbase::textOrEmpty(clients, "PHONE_OFFI");
        if (!phone.isEmpty())
          ETel->setText(widgets::parseEditMask(widgets::phoneMask(s.FormatTel)).displayOf(phone));
        EPoste->setText(xbase::textOrEmpty(clients, "PHONE_EXT"));
      }
      xbase::Dataset companies;
      companies.setDatabasePath(s.CheminData);
      companies.setTableName(QStringLiteral("comp_cli"));
      companies.open();
      const QString company = xbase::textOrEmpty(d, "LOC_COMPNO");
      if (!company.isEmpty() && companies.locate({"CUST_NUM"}, {company}, options))
        EAdresse->setText(xbase::textOrEmpty(companies, "ADRESS") + QStringLiteral("  ( ") +
                          xbase::textOrEmpty(companies, "CITY") + QStringLiteral(" )"));
    });
    (void)read;  // no telephone or address is no fault of the request's
    // A request dated after now is shown as a future, periodical one, with its captions in green.
    const bool future = moment(d, "DATEREQTIM") > QDateTime::currentDateTime();
    LDate->setText(future ? QStringLiteral("Future request :") : QStringLiteral("Date :"));
    LDemande->setText(future ? QStringLiteral("Periodical request :") : QStringLiteral("Request"));
    const QString green = QStringLiteral("color: green");
    for (QLabel* l : {LDate, LDemande, LObjet}) l->setStyleSheet(future ? green : QString());
    EDate->setStyleSheet(future ? green : QStringLiteral("color: navy"));
  }
  // Built by requestCode from CODE_SERV and NO1, converted to CP1252 byte strings for it.
  ENumero->setText(
      QString::fromStdString(schema::requestCode(cp1252::fromUnicodeStd(xbase::textOrEmpty(d, "CODE_SERV")),
                                                 cp1252::fromUnicodeStd(xbase::textOrEmpty(d, "NO1")))));
  EService->setText(xbase::textOrEmpty(d, "SERVICE") + QStringLiteral("  (") +
                    xbase::textOrEmpty(d, "COMP_SERV") + QStringLiteral(")"));
  EObjet->setText(xbase::textOrEmpty(d, "OBJET"));
  // Only a CHARGE of exactly 1 ticks the box.
  DBCheckCharge->setChecked(number(d, "CHARGE") == 1);
  const QString by = xbase::textOrEmpty(d, "TR_PROVSNA");
  // The row hides when TR_PROVSNA is empty, though its text is still set.
  LTrans_par->setVisible(!by.isEmpty());
  DBETrans_par->setVisible(!by.isEmpty());
  DBETrans_par->setText(by + QStringLiteral("  ") + xbase::textOrEmpty(d, "TR_PROCOMP"));
  const QString other = xbase::textOrEmpty(d, "OTHE_FNAME");
  // Only the first name decides: a last name alone in OTHE_LNAME stays hidden.
  LDemandePar->setVisible(!other.isEmpty());
  EDemandePar->setVisible(!other.isEmpty());
  EDemandePar->setText(xbase::textOrEmpty(d, "OTHE_LNAME") + QStringLiteral("  ") + other);
  // Each duration is given as an hours field and a minutes field.
  ETotal->setText(hoursText(number(d, "TIME_TOTAL"), number(d, "TIME_TOTMI")));
  ETravel->setText(hoursText(number(d, "TIME_TRAVE"), number(d, "TIME_TRA_M")));
  ERequired->setText(hoursText(number(d, "TIME_DO"), number(d, "TIME_DO_M")));
  const QDateTime assigned = moment(d, "DATE_ASSIG"), executed = moment(d, "DATE_EXEC");
  // Dates that isShownDate rejects show as blank.
  EAssignDate->setText(isShownDate(assigned) ? shownMoment(assigned) : QString());
  EFinished->setText(isShownDate(executed) ? shownMoment(executed) : QString());

  // The row and the user's role decide the assignee text, the finished caption, and which
  // transfer, card and priority controls show. Each menu action is enabled to match its button.
  const DetailLayout l = detailLayout(d, role);
  EditAssign->setText(l.assignee);
  L_Terminer->setText(l.finishedCaption);
  BtTrans->setVisible(l.transferShown);
  B_Trans->setVisible(l.transferShown);
  BtTrans->setText(l.transferText);
  BT_Fourn_Int->setVisible(l.employeeCard);
  VoirFicheEmploye->setEnabled(l.employeeCard);
  TB_Fournisseur->setVisible(l.supplierCard);
  VoirFicheFourniseur->setEnabled(l.supplierCard);
  LPriority->setVisible(l.priorityShown);
  EPriority->setVisible(l.priorityShown);
  // The priority text is set even when its row is hidden.
  EPriority->setText(priorityText(static_cast<int>(number(d, "PRIORITY"))));

  RichDecription->setMemo(d.current().memoBytes(d.fieldIndex("DESCRIPTIO")));
  RichComent->setMemo(d.current().memoBytes(d.fieldIndex("COMMENT")));
  // One warning for the load, however many texts are long.
  if (RichDecription->visibleLength() > widgets::kMemoWarnLength ||
      RichComent->visibleLength() > widgets::kMemoWarnLength)
    platform::dialogs().information(widgets::kMemoTooLong);
}

void TClientSeeRequestDet::BtTransClick() {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  const auto step = transferOf(TableRequest);
  // A request that was not transferred leaves the dialog unchanged.
  if (!step) return;
  // The number of the request transferred to is stored before following it.
  s.NoDemandeChoisie = step->no1;
  const auto followed = followTransfer(TableRequest, s.CheminData);
  if (!shell::succeeded(followed)) return;
  switch (followed.value()) {
    case FollowResult::ServiceDeleted:
      platform::dialogs().information(QString::fromLatin1(kServiceDeletedText));
      return;
    case FollowResult::Missing:
      platform::dialogs().information(QString::fromLatin1(kRequestMissingText));
      return;
    case FollowResult::Followed:
      // Only the request-bound fields refresh; the client, date and address stay from the first
      // request.
      fill(false);
      return;
  }
}

// Returns false, and nothing is printed, when there is no current request, the template fails to
// load or the clients table fails to open.
bool TClientSeeRequestDet::prepareReport(report::Report& r) {
  if (!TableRequest.isOpen() || TableRequest.isEmpty()) return false;
  shell::AppState& s = appState();
  // This overwrites the card number in app state, and it stays after printing.
  s.NoClientFicheDet = xbase::textOrEmpty(TableRequest, "CLIENT_NUM");
  const int priority = static_cast<int>(number(TableRequest, "PRIORITY"));
  // Only priorities 0 to 3 update the text; any other value leaves the previous TextePriorite.
  if (priority >= 0 && priority <= 3) s.TextePriorite = priorityText(priority);
  const auto error = [](const QString& text) { platform::dialogs().error(text); };
  if (!report::loadTemplate(r, s.DisqueLocal + s.DossierRapports, QStringLiteral("ClientReqInt.frf"), error))
    return false;
  auto source = std::make_shared<report::DatasetSource>(TableRequest);
  // Only the current row of the request reaches the report.
  r.bind(QStringLiteral("request"), source.get(), report::Range::CurrentOnly);
  r.setSourceResolver(report::dataFolderResolver(s.CheminData));
  // The requester's row of the clients table, the report's second source.
  auto clients = std::make_shared<xbase::Dataset>();
  const auto opened = schema::attempt([&] {
    clients->setDatabasePath(s.CheminData);
    clients->setTableName(QStringLiteral("clients"));
    clients->open();
    xbase::LocateOptions options;
    options.caseInsensitive = true;
    clients->locate({"CLIENT_NUM"}, {s.NoClientFicheDet}, options);
  });
  if (!shell::succeeded(opened)) return false;
  auto clientSource = std::make_shared<report::DatasetSource>(*clients);
  r.bind(QStringLiteral("clients"), clientSource.get(), report::Range::CurrentOnly);
  const RequesterReportValues values = requesterReportValues(TableRequest, s);
  // The sources and values live as long as the report answers its variables.
  r.setVariables([values, source, clients, clientSource](const QString& name) -> QVariant {
    if (name == u"V_ENREGISTRE") return values.organisation;
    if (name == u"VPRIOR") return values.priority;
    if (name == u"USER_TYPEC") return values.role;
    if (name == u"DIRCOMP") return values.company;
    if (name == u"DIRSER") return values.service;
    // Any other variable name answers with an empty QVariant.
    return {};
  });
  return true;
}

void TClientSeeRequestDet::print(bool preview) {
  report::Report r;
  // A failed preparation has already shown its error or has no request, so this silently returns.
  if (!prepareReport(r)) return;
  const auto error = [](const QString& text) { platform::dialogs().error(text); };
  if (preview)
    report::previewReport(r, this, error);
  else
    report::printReport(r, this, error);
}

void TClientSeeRequestDet::TB_ViewPrintClick() { print(true); }
void TClientSeeRequestDet::B_ImprimeClick() { print(false); }

void TClientSeeRequestDet::personCard(const QString& who, bool employee) {
  shell::AppState& s = appState();
  // The viewer reads these two values to pick the card to show.
  s.FicheEmploye = employee;
  s.NoClientFicheDet = who;
  if (auto* viewer = shell::windows().as<shell::PersonCardViewer>(shell::windowName::ClientFicheDet))
    viewer->showPersonCard();
}

void TClientSeeRequestDet::BFicheClientClick() {
  if (TableRequest.isOpen() && !TableRequest.isEmpty())
    personCard(xbase::textOrEmpty(TableRequest, "CLIENT_NUM"), false);
}

void TClientSeeRequestDet::BT_Fourn_IntClick() {
  if (TableRequest.isOpen() && !TableRequest.isEmpty())
    personCard(xbase::textOrEmpty(TableRequest, "ASS_LF_NUM"), true);
}

void TClientSeeRequestDet::TB_FournisseurClick() {
  // Also checks the button's visibility, so the supplier card opens only when the detail layout
  // offers it.
  if (!TableRequest.isOpen() || TableRequest.isEmpty() || !TB_Fournisseur->isVisible()) return;
  directory::showSupplierCard(
      xbase::textOrEmpty(TableRequest, "SUPPLI_NUM"),
      [] {
        // Its text tells the user that the supplier has been deleted.
        platform::dialogs().information(
            QStringLiteral("The information of the external supplier has been deleted!"),
            QStringLiteral("Message"));
      },
      Commands);
}

}  // namespace velm::requests
