/*
 * Shows the mail log (the `email` table, listed through a LogList and LogGridModel) in one window,
 * narrowed by an order and optionally by one company, client or supplier. Each row change reads
 * the mail's HTML1 memo, writes it to the shown page in the report folder and displays it with its
 * From/To/Cc header. Opening writes the memo to a separate page file and hands its path to the
 * process-wide browser opener. Deleting asks first, removes the record and the grid row, then
 * reselects a neighbour. The tables open only in prepareForMenu or FormShow, and `shownRecno_` (0
 * meaning none) keeps the same record from being read twice in a row.
 */
#include "mail/ui/TAdminEmail.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "mail/ui/Controls.h"
#include "mail/ui/LogGrid.h"
#include "platform/cp1252.h"
#include "platform/dates.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/ui/ModuleCommands.h"
#include "shell/ui/Notices.h"
#include "widgets/databinding.h"
#include "widgets/datagrid.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/windowkeys.h"

namespace velm::mail {

using shell::appState;

namespace {

// A single function-local instance is shared by every window. By default it passes the path to
// QDesktopServices as a local file URL.
BrowserOpener& opener() {
  static BrowserOpener o = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
  return o;
}

// Keeps the order of `columns`, turning their Latin-1 field names and titles into QStrings and
// passing the widths in characters unchanged.
QList<widgets::GridColumn> gridColumns(const QList<LogColumn>& columns) {
  QList<widgets::GridColumn> out;
  for (const LogColumn& c : columns)
    out.push_back({QString::fromLatin1(c.field), QString::fromLatin1(c.title), c.widthChars});
  return out;
}

// Only the orders that have a lookup combo. lookupOf returns null for SendDate, so showLookup,
// which calls it without a check, must never be handed that order here.
const LogOrder kLookupOrders[] = {LogOrder::Companies, LogOrder::Clients, LogOrder::Suppliers};

}  // namespace

// The replacement holds for every window in the process. An empty function makes
// DBGridEmailDblClick write the page but open nothing.
void setBrowserOpener(BrowserOpener o) { opener() = std::move(o); }

// Builds the controls only; no table is opened until prepareForMenu or FormShow.
TAdminEmail::TAdminEmail(QWidget* parent) : QWidget(parent) {
  setObjectName(shell::windowName::AdminEmail);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Manage work orders sent by email"));

  auto* menus = new QMenuBar(this);
  QMenu* file = menus->addMenu(QStringLiteral("&File"));
  SeeEmail1 = file->addAction(QStringLiteral("&See email"));
  SeeEmail1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
  ShowBeforePrinting1 = file->addAction(QStringLiteral("&Show it before printing"));
  Delete1 = file->addAction(QStringLiteral("&Delete"));
  Delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  file->addSeparator();
  FileExitItem = file->addAction(QStringLiteral("&Exit"));
  FileExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // With window context, Ctrl+V, Ctrl+S and Ctrl+Q fire only while this window is the active one.
  for (QAction* a : {SeeEmail1, ShowBeforePrinting1, Delete1, FileExitItem})
    a->setShortcutContext(Qt::WindowShortcut);
  // Supplies the help and minimize buttons and the status bar that the layout below places, so it
  // must exist before the layout is built.
  Commands = new shell::ModuleCommands(this, menus);

  B_SeePrint = namedButton(this, "B_SeePrint", QStringLiteral("O&pen"));
  B_DelEMail = namedButton(this, "B_DelEMail", QStringLiteral("&Delete"));
  BExit = namedButton(this, "BExit", QStringLiteral("&Close"));
  B_SeePrint->setToolTip(QStringLiteral("Open the email in the browser, to print it"));

  EService = namedLabel(this, "EService");
  QFont title = EService->font();
  title.setBold(true);
  EService->setFont(title);
  EService->setFocusPolicy(Qt::StrongFocus);
  EService->setAccessibleName(QStringLiteral("Title"));

  ComboSelect = new QComboBox(this);
  ComboSelect->setObjectName("ComboSelect");
  ComboSelect->setAccessibleName(QStringLiteral("Order"));
  L_Choix = namedLabel(this, "L_Choix");

  // Each lookup combo reads its dataset through one of these links; the datasets stay closed until
  // ComboSelectCloseUp opens the one an order needs.
  compLink_ = new widgets::DataLink(&TableComp, this);
  clientLink_ = new widgets::DataLink(&TableClient, this);
  supplierLink_ = new widgets::DataLink(&TableSupplier, this);
  // `box` is a reference to a member pointer, so assigning through it fills ComboComp,
  // wwDBLookupCLient or ComboSuppl.
  const struct {
    widgets::LookupCombo*& box;
    const char* name;
    const char* accessible;
    widgets::DataLink* link;
    LogOrder order;
  } lookups[] = {{ComboComp, "ComboComp", "Company", compLink_, LogOrder::Companies},
                 {wwDBLookupCLient, "wwDBLookupCLient", "Client", clientLink_, LogOrder::Clients},
                 {ComboSuppl, "ComboSuppl", "Supplier", supplierLink_, LogOrder::Suppliers}};
  for (const auto& l : lookups) {
    const LogLookupTable t = logLookupTable(l.order);
    l.box = new widgets::LookupCombo(this);
    l.box->setObjectName(QLatin1String(l.name));
    l.box->setAccessibleName(QLatin1String(l.accessible));
    l.box->setLookup(l.link, gridColumns(t.columns), QString::fromLatin1(t.key));
    // The chosen row in full, as the window's own layout writes it.
    widgets::LookupCombo* box = l.box;
    // Reads the record behind `row` straight from the dataset's table and formats it for the
    // combo's text. No link, an inactive link, record number 0 or an exception thrown while
    // reading all give an empty text. It captures the combo pointer, not the loop entry `l`, which
    // dies with the loop.
    l.box->setShownText([box, kind = t.kind](int row) {
      widgets::DatasetModel* m = box->lookupModel();
      widgets::DataLink* link = m ? m->link() : nullptr;
      if (!link || !link->active() || m->recnoAt(row) == 0) return QString();
      try {
        xbase::Table& table = link->dataset()->table();
        xbase::Row r(table);
        table.readRecord(m->recnoAt(row), r);
        return logLookupText(kind, r);
      } catch (const std::exception&) {
        return QString();
      }
    });
    // Hidden until showLookup shows the one matching the chosen order.
    l.box->hide();
  }
  L_Choix->hide();

  // The model reads from `list_`, which openLog opens; anything that reopens or closes `list_`
  // clears the model first.
  model_ = new LogGridModel(list_, this);
  DBGridEmail = new LogGrid(this);
  DBGridEmail->setObjectName("DBGridEmail");
  DBGridEmail->setAccessibleName(QStringLiteral("Emails sent"));
  DBGridEmail->setGridModel(model_);

  LaDe = namedLabel(this, "LaDe", QStringLiteral("From :"));
  LaObject = namedLabel(this, "LaObject", QStringLiteral("Object :"));
  LaA = namedLabel(this, "LaA", logToCaption(appState().NoLangue));
  LaCC = namedLabel(this, "LaCC", QStringLiteral("Cc :"));
  L_De = namedLabel(this, "L_De");
  L_Objet = namedLabel(this, "L_Objet");
  L_A = namedLabel(this, "L_A");
  L_CC = namedLabel(this, "L_CC");
  for (QLabel* value : {L_De, L_Objet, L_A, L_CC}) value->setTextInteractionFlags(Qt::TextSelectableByMouse);

  WebBrowser1 = new MailView(this);
  WebBrowser1->setObjectName("WebBrowser1");
  WebBrowser1->setAccessibleName(QStringLiteral("Email"));

  auto* toolbar = new QHBoxLayout;
  for (QPushButton* b : {B_SeePrint, B_DelEMail}) toolbar->addWidget(b);
  toolbar->addStretch();
  toolbar->addWidget(Commands->btHelp);
  toolbar->addWidget(Commands->btMinimize);
  toolbar->addWidget(BExit);
  auto* choice = new QHBoxLayout;
  choice->addWidget(ComboSelect);
  choice->addWidget(L_Choix);
  for (widgets::LookupCombo* box : {ComboComp, wwDBLookupCLient, ComboSuppl}) choice->addWidget(box, 1);
  choice->addStretch();
  auto* header = new QFormLayout;
  header->addRow(LaDe, L_De);
  header->addRow(LaObject, L_Objet);
  header->addRow(LaA, L_A);
  header->addRow(LaCC, L_CC);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(menus);
  layout->addLayout(toolbar);
  layout->addWidget(EService);
  layout->addLayout(choice);
  // Of the spare height, the grid takes 2 parts and the mail view 3.
  layout->addWidget(DBGridEmail, 2);
  layout->addLayout(header);
  layout->addWidget(WebBrowser1, 3);
  layout->addWidget(Commands->StatusBar);

  // Escape anywhere closes; Enter opens the mail from the list or the view.
  keys_ = new widgets::WindowKeys(this);
  keys_->setOnEnter(DBGridEmail, [this] { DBGridEmailDblClick(); });
  keys_->setOnEnter(WebBrowser1, [this] { DBGridEmailDblClick(); });

  // `activated` fires only on a user's pick, even of the same item. The clear, addItem and
  // setCurrentIndex calls in FormShow therefore never re-list through this slot.
  connect(ComboSelect, &QComboBox::activated, this, &TAdminEmail::ComboSelectCloseUp);
  connect(ComboComp, &widgets::LookupCombo::closeUp, this, &TAdminEmail::ComboCompCloseUp);
  connect(wwDBLookupCLient, &widgets::LookupCombo::closeUp, this, &TAdminEmail::wwDBLookupCLientCloseUp);
  connect(ComboSuppl, &widgets::LookupCombo::closeUp, this, &TAdminEmail::ComboSupplCloseUp);
  connect(DBGridEmail, &LogGrid::rowChanged, this, &TAdminEmail::DBGridEmailRowChanged);
  // Double-click, Enter, the Open button and both File actions all end in DBGridEmailDblClick.
  connect(DBGridEmail, &QAbstractItemView::doubleClicked, this, &TAdminEmail::DBGridEmailDblClick);
  connect(DBGridEmail, &LogGrid::deletePressed, this, &TAdminEmail::B_DelEMailClick);
  connect(WebBrowser1, &MailView::deletePressed, this, &TAdminEmail::B_DelEMailClick);
  connect(B_SeePrint, &QPushButton::clicked, this, &TAdminEmail::DBGridEmailDblClick);
  connect(SeeEmail1, &QAction::triggered, this, &TAdminEmail::DBGridEmailDblClick);
  connect(ShowBeforePrinting1, &QAction::triggered, this, &TAdminEmail::DBGridEmailDblClick);
  connect(B_DelEMail, &QPushButton::clicked, this, &TAdminEmail::B_DelEMailClick);
  connect(Delete1, &QAction::triggered, this, &TAdminEmail::B_DelEMailClick);
  connect(BExit, &QPushButton::clicked, this, &QWidget::close);
  connect(FileExitItem, &QAction::triggered, this, &QWidget::close);
  resize(820, 640);
}

TAdminEmail::~TAdminEmail() {
  // The datasets are members and die before the base QWidget destructor deletes the child links
  // and models listening to them, so their listener lists are emptied first.
  for (xbase::Dataset* d : {&TableEmail, &TableComp, &TableClient, &TableSupplier}) d->clearListeners();
}

LogScope TAdminEmail::scope() const {
  const shell::AppState& s = appState();
  // logConditions narrows the log by this role, service code and client number.
  return {s.role(), s.CodeService, s.NoClient};
}

// The menu key is ignored. The log is reopened in send order so that the following show, finding
// it open in that order, only reselects.
void TAdminEmail::prepareForMenu(int) {
  order_ = LogOrder::SendDate;
  openLog();
}

// The model is cleared before `list_` reopens beneath it. TableEmail, which is used for reading
// and deleting single mails, and `list_` open on the same data folder with the same options. When
// opening throws, the model stays empty and false is returned without listing.
bool TAdminEmail::openLog() {
  const QString folder = appState().CheminData;
  const auto opened = schema::attempt([&] {
    model_->clear();
    TableEmail.close();
    TableEmail.setDatabasePath(folder);
    TableEmail.setOpenOptions(options_);
    TableEmail.setTableName(QStringLiteral("email"));
    TableEmail.open();
    list_.open(folder, options_);
  });
  if (!shell::succeeded(opened)) return false;
  return list({});
}

bool TAdminEmail::list(const LogLookup& lookup) {
  // Reset so the first selected row is read again, even when it carries the record number that was
  // shown before.
  shownRecno_ = 0;
  model_->setColumns(logColumns(order_));
  const auto listed = schema::attempt([&] {
    list_.apply(order_, logConditions(scope(), order_, lookup));
    model_->reload();
  });
  // Widths are applied even when listing fails, so the header still matches the order's columns.
  widgets::applyColumnWidths(DBGridEmail, gridColumns(model_->columns()));
  const bool ok = shell::succeeded(listed);
  // After a failure the grid is emptied; selectRow(0) then shows the empty page.
  if (!ok) model_->clear();
  selectRow(0);
  return ok;
}

void TAdminEmail::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Not when the window comes back from the task bar: the order chosen stays.
  if (!e->spontaneous()) FormShow();
}

// Restores the saved position, fills the order combo with the role's orders (its first item
// selected), hides the lookups, and makes sure the log is listed in send order.
void TAdminEmail::FormShow() {
  shell::AppState& s = appState();
  widgets::takePosition(this, s.HautFenetre, s.GaucheFenetre);
  // The list's send date and time; left in force when the window closes.
  platform::DateFormats& formats = platform::currentDateFormats();
  formats.shortDateFormat = QStringLiteral("mmm d yyyy ");
  formats.longTimeFormat = QStringLiteral("' 'hh':'nn' Hrs");
  Commands->windowShown();
  EService->setText(logTitle(s.role(), s.NomService));
  LaA->setText(logToCaption(s.NoLangue));

  ComboSelect->clear();
  for (LogOrder o : logOrders(s.role())) ComboSelect->addItem(logOrderText(o), static_cast<int>(o));
  ComboSelect->setCurrentIndex(0);
  showLookup(LogOrder::SendDate);
  // Opened by the menu in send order; shown another way, open it here.
  if (!list_.isOpen() || order_ != LogOrder::SendDate) {
    order_ = LogOrder::SendDate;
    if (!list_.isOpen()) {
      openLog();
    } else {
      list({});
    }
  } else {
    selectRow(DBGridEmail->currentIndex().isValid() ? DBGridEmail->currentIndex().row() : 0);
  }
  DBGridEmail->setFocus();
}

widgets::LookupCombo* TAdminEmail::lookupOf(LogOrder order) const {
  switch (order) {
    case LogOrder::Companies:
      return ComboComp;
    case LogOrder::Clients:
      return wwDBLookupCLient;
    case LogOrder::Suppliers:
      return ComboSuppl;
    case LogOrder::SendDate:
      break;
  }
  return nullptr;
}

xbase::Dataset* TAdminEmail::lookupTable(LogOrder order) {
  switch (order) {
    case LogOrder::Companies:
      return &TableComp;
    case LogOrder::Clients:
      return &TableClient;
    case LogOrder::Suppliers:
      return &TableSupplier;
    case LogOrder::SendDate:
      break;
  }
  return nullptr;
}

// Shows at most one combo, the one matching `order`. The label is hidden in send order but its
// text is still taken from that order's lookup table.
void TAdminEmail::showLookup(LogOrder order) {
  for (LogOrder o : kLookupOrders) lookupOf(o)->setVisible(o == order);
  L_Choix->setVisible(order != LogOrder::SendDate);
  L_Choix->setText(logLookupTable(order).label);
}

void TAdminEmail::ComboSelectCloseUp() {
  const int item = ComboSelect->currentIndex();
  if (item < 0) return;
  // The item data is the LogOrder stored as an int when FormShow filled the combo.
  order_ = static_cast<LogOrder>(ComboSelect->itemData(item).toInt());
  widgets::BusyCursor busy;
  widgets::LookupCombo* box = lookupOf(order_);
  // For a lookup order, its dataset is reopened on the current data folder, with the index tag set
  // only after open. The combo's model is reloaded even if opening failed.
  if (box) {
    const LogLookupTable t = logLookupTable(order_);
    xbase::Dataset* table = lookupTable(order_);
    const auto opened = schema::attempt([&] {
      table->close();
      table->setDatabasePath(appState().CheminData);
      table->setTableName(QString::fromLatin1(t.table));
      table->open();
      table->setIndexTag(QString::fromLatin1(t.tag));
    });
    shell::succeeded(opened);
    box->lookupModel()->reload();
  }
  // Lists every mail of the new order, not narrowed yet; the chosen combo is then cleared and
  // focused so the user can pick one entry.
  list({});
  showLookup(order_);
  if (box) {
    box->selectValue({});
    box->setFocus();
  } else {
    DBGridEmail->setFocus();
  }
}

void TAdminEmail::lookupChosen(widgets::LookupCombo* box, LogLookup::Kind kind) {
  const QString key = box->value();
  // Closing the combo without a pick leaves the current list as it is.
  if (key.isEmpty()) return;
  widgets::BusyCursor busy;
  list({kind, key});
  DBGridEmail->setFocus();
}

void TAdminEmail::ComboCompCloseUp() { lookupChosen(ComboComp, LogLookup::Company); }
void TAdminEmail::wwDBLookupCLientCloseUp() { lookupChosen(wwDBLookupCLient, LogLookup::Client); }
void TAdminEmail::ComboSupplCloseUp() { lookupChosen(ComboSuppl, LogLookup::Supplier); }

// Clamps into range, e.g. row 5 of 3 rows selects row 2. The row-change handler is called directly
// because setting an unchanged index may not signal. On an empty model it shows the empty page,
// since currentRecno is then 0.
void TAdminEmail::selectRow(int row) {
  if (model_->rowCount() == 0) {
    DBGridEmailRowChanged();
    return;
  }
  row = std::clamp(row, 0, model_->rowCount() - 1);
  DBGridEmail->setCurrentIndex(model_->index(row, 0));
  DBGridEmailRowChanged();
}

std::uint32_t TAdminEmail::currentRecno() const {
  const QModelIndex current = DBGridEmail->currentIndex();
  // Record number 0 stands for "no mail" throughout this window.
  return current.isValid() ? model_->recnoAt(current.row()) : 0;
}

QString TAdminEmail::reportFolder() const {
  const shell::AppState& s = appState();
  // DossierRapports is resolved under DisqueLocal, falling back to DisqueLocal itself when that
  // fails; the result always ends with '/'.
  const QString folder = platform::resolvePath(s.DisqueLocal, s.DossierRapports).value_or(s.DisqueLocal);
  return folder.endsWith(u'/') ? folder : folder + u'/';
}

void TAdminEmail::showEmpty() {
  shownRecno_ = 0;
  for (QLabel* value : {L_De, L_Objet, L_A, L_CC}) value->clear();
  QByteArray page;
  // An absent or unreadable empty page leaves the view blank. Like the mails, its bytes are
  // decoded as cp1252.
  if (const auto path = platform::childPath(reportFolder(), QString::fromLatin1(kEmptyPage))) {
    QFile f(*path);
    if (f.open(QIODevice::ReadOnly)) page = f.readAll();
  }
  WebBrowser1->setPage(cp1252::toUnicode(page));
}

void TAdminEmail::DBGridEmailRowChanged() {
  const std::uint32_t recno = currentRecno();
  if (recno == 0 || model_->rowCount() == 0) return showEmpty();
  // Skips the read when the same record is reselected, e.g. rowChanged followed by an explicit
  // call from selectRow.
  if (recno == shownRecno_) return;
  shownRecno_ = recno;
  QByteArray page;
  const auto read = schema::attempt([&] {
    if (!TableEmail.gotoBookmark(recno)) return;
    page = TableEmail.current().memoBytes(TableEmail.fieldIndex("HTML1"));
  });
  if (!shell::succeeded(read)) return;
  const LogHeader h = logHeader(TableEmail.current());
  L_De->setText(h.from);
  L_Objet->setText(h.object);
  L_A->setText(h.to);
  L_CC->setText(h.cc);
  // A failed write is reported, but the mail is still shown in the view.
  shell::succeeded(writeLogPage(reportFolder(), kShownPage, page));
  WebBrowser1->setPage(cp1252::toUnicode(page));
}

// Reads the memo again, independent of what is shown. An empty or whitespace-only page writes no
// file and opens nothing. The file is separate from the shown page, which each row change
// rewrites.
void TAdminEmail::DBGridEmailDblClick() {
  const std::uint32_t recno = currentRecno();
  if (recno == 0) return;
  QByteArray page;
  const auto read = schema::attempt([&] {
    if (TableEmail.gotoBookmark(recno)) page = TableEmail.current().memoBytes(TableEmail.fieldIndex("HTML1"));
  });
  if (!shell::succeeded(read) || page.trimmed().isEmpty()) return;
  const auto written = writeLogPage(reportFolder(), kOpenedPage, page);
  if (!shell::succeeded(written)) return;
  if (opener()) opener()(written.value());
}

void TAdminEmail::B_DelEMailClick() {
  const std::uint32_t recno = currentRecno();
  if (recno == 0) return;
  if (!platform::dialogs().confirmation(QString::fromLatin1(kDeleteQuestion))) return;
  // The row is taken before removal so the selection can stay at the same position.
  const int row = DBGridEmail->currentIndex().row();
  const auto deleted = schema::attempt([&] {
    if (TableEmail.gotoBookmark(recno)) TableEmail.remove();
  });
  if (!shell::succeeded(deleted)) return;
  shownRecno_ = 0;
  // Only the grid row is dropped; the list is not queried again.
  model_->removeRecno(recno);
  // The view may fetch the next batch once the row is gone.
  if (row >= model_->rowCount() && model_->canFetchMore({})) model_->fetchMore({});
  selectRow(row);
}

void TAdminEmail::closeTables() {
  // The model is cleared before `list_` closes beneath it.
  model_->clear();
  list_.close();
  for (xbase::Dataset* d : {&TableEmail, &TableComp, &TableClient, &TableSupplier}) d->close();
  shownRecno_ = 0;
}

void TAdminEmail::closeEvent(QCloseEvent* e) {
  shell::AppState& s = appState();
  widgets::storePosition(this, s.HautFenetre, s.GaucheFenetre);
  closeTables();  // closed, it holds nothing another program's maintenance needs
  e->accept();
  // Closing always hands control back to the main window.
  shell::showWindow(shell::windowName::Main);
}

}  // namespace velm::mail
