/*
 * Runs the window that helps resolve a request from the service's bank. It lists every request
 * model in a data grid, or searches models or previous work orders by key words into a second
 * grid. The chosen entry opens in the model window, TResolve_2, which is found through the window
 * registry. Three options decide which grid is visible, whether opening allows edits and whether
 * Delete shows; setOption applies them and resets the result rows. Two datasets, the models table
 * and the previous-requests table, are opened for a service before use and closed with the window.
 * Shared application state carries the window position, CodeEcran and ResolveDepuisDetail, which
 * tie this window to the staff request detail.
 */
#include "requests/ui/TResolve.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "requests/ui/Controls.h"
#include "requests/ui/TResolve_2.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/editcommands.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/windowkeys.h"

namespace velm::requests {

using shell::appState;

namespace {

QRadioButton* radio(QWidget* parent, const char* name, const QString& text) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(QLatin1String(name));
  r->setAccessibleName(text);
  return r;
}

// This is the number of blank rows the result grid shows before any search. The grid is built with
// one more, and setOption brings it back to this count.
constexpr int kEmptyRows = 26;
constexpr std::uint32_t kTeal = 0xC9B95F;  // red 95, green 185, blue 201
// The text before the first '|' becomes the search field's tooltip, and the trimmed rest becomes
// its status tip.
const char kHint[] =
    "List of key words| To search all work orders whose object contains the words \"climatization\" and "
    "\"motor\", enter : *mation moto  OR  climat mot*";

}  // namespace

TResolve::TResolve(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::Resolve);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Help to resolve work order"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  RequsType1 = file->addAction(QStringLiteral("&Search"));
  RequsType1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  Voir1 = file->addAction(QStringLiteral("&View"));
  Voir1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  file->addSeparator();
  FileExitItem = file->addAction(QStringLiteral("&Exit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  for (QAction* a : {RequsType1, Voir1, FileExitItem}) a->setShortcutContext(Qt::WindowShortcut);
  Edit = widgets::addEditMenu(menus);
  Commands = new shell::ModuleCommands(this, menus);
  StatusBar1 = Commands->StatusBar;

  B_Recherche = namedButton(this, "B_Recherche", QStringLiteral("&Search"));
  B_voir = namedButton(this, "B_voir", QStringLiteral("&View"));
  S_Sup = namedButton(this, "S_Sup", QStringLiteral("&Delete"));
  BExit = namedButton(this, "BExit", QStringLiteral("&Close"));

  auto* prompt = new QLabel(QStringLiteral("Key words to search for in the subject of the requests :"), this);
  E_Recherche = new QLineEdit(this);
  E_Recherche->setObjectName("E_Recherche");
  E_Recherche->setAccessibleName(QStringLiteral("Key words"));
  E_Recherche->setToolTip(QString::fromLatin1(kHint).section(u'|', 0, 0));
  E_Recherche->setStatusTip(QString::fromLatin1(kHint).section(u'|', 1).trimmed());
  prompt->setBuddy(E_Recherche);
  L_Trouver = new QLabel(this);
  L_Trouver->setObjectName("L_Trouver");

  auto* group = new QGroupBox(QStringLiteral("Options :"), this);
  group->setObjectName("RadioGRecherche");
  RadioAll = radio(group, "RadioAll", QStringLiteral("Display all request model"));
  RadioModels = radio(group, "RadioModels", QStringLiteral("Find in bank of request model"));
  RadioRequests = radio(group, "RadioRequests", QStringLiteral("Find in previous work order"));
  // Button ids are the BankOption values: setOption looks a button up by static_cast<int>(option),
  // and the idClicked handler casts the id back. Ids and enum values must therefore stay in step.
  options_ = new QButtonGroup(this);
  options_->addButton(RadioAll, 0);
  options_->addButton(RadioModels, 1);
  options_->addButton(RadioRequests, 2);
  auto* groupLayout = new QVBoxLayout(group);
  for (QRadioButton* r : {RadioAll, RadioModels, RadioRequests}) groupLayout->addWidget(r);

  StaticText1 = new QLabel(this);
  StaticText1->setObjectName("StaticText1");
  link_ = new widgets::DataLink(&TableResolve, this);
  DBGridReq = new widgets::DataGrid(this);
  DBGridReq->setObjectName("DBGridReq");
  DBGridReq->setAccessibleName(QStringLiteral("Model requests"));
  DBGridReq->setDataLink(link_, {{QStringLiteral("NO1"), QStringLiteral("Number"), 13},
                                 {QStringLiteral("OBJET"),
                                  QStringLiteral("Object of work orders model solutions in reference"), 98}});
  StringGridReq = new QTableWidget(kEmptyRows + 1, 2, this);
  StringGridReq->setObjectName("StringGridReq");
  widgets::tabLeaves(StringGridReq);
  StringGridReq->setAccessibleName(QStringLiteral("Found requests"));
  StringGridReq->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringGridReq->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGridReq->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGridReq->setColumnWidth(0, 94);
  StringGridReq->setColumnWidth(1, 592);
  StringGridReq->verticalHeader()->hide();
  StringGridReq->setHorizontalHeaderLabels(
      {QStringLiteral("Number"), QStringLiteral("Object of the previous work order")});
  QPalette heading = StringGridReq->horizontalHeader()->palette();
  heading.setColor(QPalette::Button, widgets::fromBgr(kLightYellow));
  StringGridReq->horizontalHeader()->setPalette(heading);
  StringGridReq->hide();

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {B_Recherche, B_voir, S_Sup}) toolbar->addWidget(b);
  toolbar->addStretch();
  for (QPushButton* b : {Commands->btHelp, Commands->btMinimize, BExit}) toolbar->addWidget(b);
  auto* search = new QHBoxLayout;
  auto* keywords = new QVBoxLayout;
  keywords->addWidget(prompt);
  keywords->addWidget(E_Recherche);
  keywords->addWidget(L_Trouver);
  search->addLayout(keywords, 1);
  search->addWidget(group);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addLayout(search);
  layout->addWidget(StaticText1);
  layout->addWidget(DBGridReq, 1);
  layout->addWidget(StringGridReq, 1);
  layout->addWidget(StatusBar1);

  connect(B_Recherche, &QPushButton::clicked, this, &TResolve::B_RechercheClick);
  connect(RequsType1, &QAction::triggered, this, &TResolve::B_RechercheClick);
  connect(E_Recherche, &QLineEdit::returnPressed, this, &TResolve::B_RechercheClick);
  connect(B_voir, &QPushButton::clicked, this, &TResolve::B_voirClick);
  connect(Voir1, &QAction::triggered, this, &TResolve::B_voirClick);
  connect(StringGridReq, &QTableWidget::cellDoubleClicked, this, &TResolve::B_voirClick);
  connect(DBGridReq, &QAbstractItemView::doubleClicked, this, &TResolve::DBGridReqDblClick);
  connect(DBGridReq, &widgets::DataGrid::enterPressed, this, &TResolve::DBGridReqDblClick);
  connect(S_Sup, &QPushButton::clicked, this, &TResolve::S_SupClick);
  connect(BExit, &QPushButton::clicked, this, &QWidget::close);
  connect(FileExitItem, &QAction::triggered, this, &QWidget::close);
  // idClicked is emitted only when the user clicks a button, so setOption's own setChecked does
  // not come back here.
  connect(options_, &QButtonGroup::idClicked, this,
          [this](int id) { setOption(static_cast<BankOption>(id)); });
  // Escape closes the window from any of these three widgets, and Return or Enter on the result
  // grid opens the current hit.
  for (QWidget* w : {static_cast<QWidget*>(E_Recherche), static_cast<QWidget*>(StringGridReq),
                     static_cast<QWidget*>(DBGridReq)})
    w->installEventFilter(this);
  // Checking the button from code emits no idClicked, so setOption does not run here; FormShow
  // runs it on each showing.
  RadioAll->setChecked(true);
  resize(760, 560);
}

// Both datasets are members, destroyed before the QWidget base deletes child objects such as
// link_, so their listeners are cleared first.
TResolve::~TResolve() {
  TableResolve.clearListeners();
  CBTableReq.clearListeners();
}

TResolve_2* TResolve::modelWindow() const {
  // This is null when no window of that name is registered or the window is not a TResolve_2;
  // every caller checks.
  return qobject_cast<TResolve_2*>(shell::windows().find(shell::windowName::Resolve_2));
}

bool TResolve::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Escape) {
      close();
      return true;
    }
    if (watched == StringGridReq && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      B_voirClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- opening

bool TResolve::openService(const QString& code) {
  const shell::AppState& s = appState();
  // The option is reset before opening, so the grid of all models is the one that shows. The
  // models table is opened first; if that fails, the previous-requests table is not tried and
  // false is returned.
  setOption(BankOption::AllModels);
  if (!shell::succeeded(openBankTable(TableResolve, s.CheminData, code, BankTable::Models))) return false;
  if (!shell::succeeded(openBankTable(CBTableReq, s.CheminData, code, BankTable::Requests))) return false;
  DBGridReq->datasetModel()->reload();
  return true;
}

void TResolve::closeTables() {
  // The hit rows are emptied and shown before the tables close, so the result grid holds no number
  // from a closed table.
  rows_.clear();
  showRows();
  TableResolve.close();
  CBTableReq.close();
  DBGridReq->datasetModel()->reload();
}

void TResolve::prepareForMenu(int) { openService(appState().CodeService); }

void TResolve::openForService(const QString& code) { openService(code); }

void TResolve::consultFromDetail() {
  shell::AppState& s = appState();
  const int before = s.CodeEcran;
  // CodeEcran is 9 only while the window opens and is then restored to its earlier value.
  // ResolveDepuisDetail stays set, so showModel offers the copy command and detailClosed later
  // closes this window.
  s.CodeEcran = 9;
  s.ResolveDepuisDetail = true;
  if (openService(s.CodeService))
    shell::showOver(this,
                    qobject_cast<QWidget*>(shell::windows().find(shell::windowName::AdminSeeRequestDet)));
  s.CodeEcran = before;
}

void TResolve::detailClosed() {
  shell::AppState& s = appState();
  if (!s.ResolveDepuisDetail) return;
  // The flag is cleared before closing, so a later closing of the detail finds nothing to do.
  s.ResolveDepuisDetail = false;
  if (isVisible()) close();
}

void TResolve::copyIntoBank(xbase::Dataset& request) {
  shell::AppState& s = appState();
  // A copy into the bank is not a consultation from the detail. The flag is cleared, so later
  // views from this window do not offer copying.
  s.ResolveDepuisDetail = false;
  const int before = s.CodeEcran;
  s.CodeEcran = 9;
  auto* detail = shell::windows().as<shell::RequestDetailTexts>(shell::windowName::AdminSeeRequestDet);
  // Description and action are taken from the detail window when it is registered; otherwise empty
  // texts are used.
  const QByteArray description = detail ? detail->descriptionText() : QByteArray();
  const QByteArray action = detail ? detail->actionText() : QByteArray();
  // The models table is opened for the request's own CODE_SERV field, not for the current service
  // in application state.
  const auto opened = openBankTable(TableResolve, s.CheminData, request.text("CODE_SERV"), BankTable::Models);
  if (shell::succeeded(opened)) {
    const auto started = startModel(request, TableResolve, description, action);
    if (shell::succeeded(started)) {
      // A request whose model is already in the bank only gets a notice, and nothing is opened.
      if (started.value() == NewModel::AlreadyInBank) {
        platform::dialogs().information(QString::fromLatin1(kAlreadyInBankText));
      } else if (TResolve_2* model = modelWindow()) {
        // Reviewed with its save command when the bank lists all its models.
        model->showModel(
            TableResolve,
            {.readOnly = false, .newModel = true, .saveOffered = option_ == BankOption::AllModels}, &request);
      } else {
        // No window to review it in: the new model is dropped, the request unmarked.
        shell::succeeded(finishNewModel(TableResolve, request, false, {}, {}));
      }
    }
  }
  s.CodeEcran = before;
}

void TResolve::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // FormShow runs on every showing, so each opening starts from the list of all models with an
  // empty search.
  FormShow();
}

void TResolve::FormShow() {
  shell::AppState& s = appState();
  setWindowTitle(QStringLiteral("Help to resolve work order"));
  setOption(BankOption::AllModels);
  E_Recherche->clear();
  L_Trouver->clear();
  // The position comes from the shared HautFenetre and GaucheFenetre values, which closeEvent and
  // the view commands store.
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  Commands->windowShown();
  E_Recherche->setFocus();
}

void TResolve::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  setOption(BankOption::AllModels);
  e->accept();
  closeTables();  // closed, it holds nothing another program's maintenance needs
  // Closing brings back another window only when CodeEcran is 6: Services for role 'A', and Main
  // for any other role.
  if (s.CodeEcran == 6)
    shell::showWindow(s.role() == u'A' ? shell::windowName::Services : shell::windowName::Main);
}

// ---------------------------------------------------------------- options and search

void TResolve::setOption(BankOption option) {
  option_ = option;
  // The matching button is checked only if it is not already, which covers calls made from code
  // rather than clicks.
  if (QAbstractButton* b = options_->button(static_cast<int>(option)); b && !b->isChecked())
    b->setChecked(true);
  // The heading, its colour, the title and whether Delete shows all depend on both the option and
  // the user's role.
  const OptionLook look = optionLook(option, appState().role());
  StringGridReq->horizontalHeaderItem(1)->setText(QString::fromLatin1(look.heading));
  QPalette heading = StringGridReq->horizontalHeader()->palette();
  heading.setColor(QPalette::Button, widgets::fromBgr(look.silverHeading ? widgets::kClSilver : kTeal));
  StringGridReq->horizontalHeader()->setPalette(heading);
  StaticText1->setText(QString::fromLatin1(look.title));
  S_Sup->setVisible(look.deleteShown);
  DBGridReq->setVisible(option == BankOption::AllModels);
  StringGridReq->setVisible(option != BankOption::AllModels);
  rows_.assign(kEmptyRows, BankHit{});
  showRows();
}

void TResolve::showRows() {
  // The grid has exactly as many rows as rows_. Each cell gets a new item, and the table deletes
  // the item it replaces.
  StringGridReq->setRowCount(static_cast<int>(rows_.size()));
  for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
    StringGridReq->setItem(r, 0, new QTableWidgetItem(rows_[r].no1));
    StringGridReq->setItem(r, 1, new QTableWidgetItem(rows_[r].objet));
  }
}

void TResolve::B_RechercheClick() {
  // busy_ drops a search started while one is running, and Done clears it on every return below.
  if (busy_) return;
  busy_ = true;
  const struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{busy_};
  if (option_ == BankOption::AllModels) setOption(BankOption::FindModels);
  DBGridReq->hide();
  StringGridReq->show();
  const QString keywords = E_Recherche->text();
  if (keywordsMissing(keywords)) {
    platform::dialogs().information(QString::fromLatin1(kNoKeywordText));
    L_Trouver->clear();
    return;
  }
  const bool requests = option_ == BankOption::FindRequests;
  xbase::Dataset& table = requests ? CBTableReq : TableResolve;
  const shell::AppState& s = appState();
  if (!shell::succeeded(openBankTable(table, s.CheminData, s.CodeService,
                                      requests ? BankTable::Requests : BankTable::Models)))
    return;
  schema::RuleResult<BankSearch> found = BankSearch{};
  {
    widgets::BusyCursor busy;
    found = searchBank(table, keywords);
  }
  // DBGridReq is linked to TableResolve, which a model search runs over, so the grid is reloaded
  // even when the search failed.
  if (!requests) DBGridReq->datasetModel()->reload();
  if (!shell::succeeded(found)) return;
  rows_ = found->hits;
  // One blank row follows the hits: with three hits, rows_ has four rows and so does the grid.
  rows_.push_back({});
  showRows();
  if (found->limitReached) platform::dialogs().information(QString::fromLatin1(kTooManyHitsText));
  if (found->hits.empty()) {
    platform::dialogs().information(QString::fromLatin1(requests ? kNoRequestFoundText : kNoModelFoundText));
    L_Trouver->setText(QString::fromLatin1(requests ? kNoRequestFoundLabel : kNoModelFoundLabel));
  } else {
    L_Trouver->clear();
  }
  // The first row is selected. With no hits it is the blank row, which both opening and deleting
  // ignore.
  StringGridReq->setCurrentCell(0, 0);
}

// ---------------------------------------------------------------- viewing

void TResolve::showModel(xbase::Dataset& row, bool readOnly) {
  TResolve_2* model = modelWindow();
  if (!model) return;
  ModelView how;
  how.readOnly = readOnly;
  // The copy command is offered only when the window was opened from the staff request detail, and
  // saving only from the all-models view.
  how.copyOffered = appState().ResolveDepuisDetail;
  how.saveOffered = option_ == BankOption::AllModels;
  model->showModel(row, how);
  Commands->windowShown();
  DBGridReq->datasetModel()->reload();
}

void TResolve::B_voirClick() {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  // Entries reached through a search open read-only; only the all-models view allows editing.
  const bool readOnly = option_ != BankOption::AllModels;
  if (StringGridReq->isVisible()) {
    const int r = StringGridReq->currentRow();
    if (r < 0 || r >= static_cast<int>(rows_.size())) return;
    const bool requests = option_ == BankOption::FindRequests;
    // A previous request is read from a table of its own, so the bank's
    // model table keeps serving the list and the deletion.
    xbase::Dataset& table = requests ? CBTableReq : TableResolve;
    const auto found = schema::attempt([&] {
      if (!table.isOpen()) return false;
      xbase::LocateOptions options;
      options.caseInsensitive = true;
      // A blank number opens nothing and skips the search. Otherwise NO1 is located ignoring case,
      // and that record becomes the one showModel opens.
      return !rows_[r].no1.trimmed().isEmpty() && table.locate({"NO1"}, {rows_[r].no1}, options);
    });
    if (shell::succeeded(found) && found.value()) showModel(table, readOnly);
    return;
  }
  if (TableResolve.isOpen() && !TableResolve.isEmpty()) showModel(TableResolve, readOnly);
}

void TResolve::DBGridReqDblClick() {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  if (TableResolve.isOpen() && !TableResolve.isEmpty())
    showModel(TableResolve, option_ != BankOption::AllModels);
}

// ---------------------------------------------------------------- deletion

void TResolve::S_SupClick() {
  // Deleting needs a role allowed by canDeleteModel and is never offered on previous requests.
  if (!canDeleteModel(appState().role()) || option_ == BankOption::FindRequests) return;
  if (!TableResolve.isOpen() || TableResolve.isEmpty()) return;
  const bool results = StringGridReq->isVisible();
  const int r = StringGridReq->currentRow();
  // In the result grid the selected row must exist and carry a number, so the trailing blank row
  // deletes nothing.
  if (results && (r < 0 || r >= static_cast<int>(rows_.size()) || rows_[r].no1.trimmed().isEmpty())) return;
  if (!platform::dialogs().question(QString::fromLatin1(kDeleteModelQuestion), {})) return;
  // The number comes from the selected hit, or from TableResolve's current record when DBGridReq
  // is showing.
  const QString no1 = results ? rows_[r].no1 : TableResolve.text("NO1");
  const auto deleted = deleteModel(TableResolve, CBTableReq, no1);
  if (!shell::succeeded(deleted)) return;
  DBGridReq->datasetModel()->reload();
  // The hit row is removed only when a model was actually deleted; DBGridReq is reloaded either
  // way.
  if (results && deleted.value()) {
    removeHitRow(rows_, r);
    showRows();
  }
}

}  // namespace velm::requests
