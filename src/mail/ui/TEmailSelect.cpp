/*
 * Picks the To or Cc recipient of the compose window from one of three lookup lists. Each
 * non-spontaneous show runs FormShow, which finds the editor through the window registry, records
 * where the three tables stand, and reads the stored list choice from the user settings. It then
 * shows either the client lookup (by name or by company) or the supplier lookup. A click on a list
 * label goes through labelChoice, which may store a new choice, and the lookup is rebuilt. OK
 * passes the active table's current row to chooserOk and writes the result into edtTo or edtCC.
 * Cancel restores the recorded positions and lets chooserCancel decide whether edtCC is cleared.
 */
#include "mail/ui/TEmailSelect.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "mail/ui/Controls.h"
#include "mail/ui/TfrmMessageEditor.h"
#include "platform/settings.h"
#include "schema/outcome.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowContracts.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/Notices.h"
#include "widgets/datagrid.h"
#include "widgets/mailhelp.h"

namespace velm::mail {

namespace {

using shell::appState;
namespace wn = shell::windowName;

// A label that acts as a link to one list; its text is also its accessible name.
shell::ClickLabel* listLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new shell::ClickLabel(text, parent);
  l->setObjectName(name);
  l->setAccessibleName(text);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// The caller sets the data, columns and key field afterwards through setLookup.
widgets::LookupCombo* lookup(QWidget* parent, const char* name, const QString& accessible) {
  auto* c = new widgets::LookupCombo(parent);
  c->setObjectName(name);
  c->setAccessibleName(accessible);
  c->setMinimumWidth(460);
  return c;
}

// The text of the row a lookup shows: the layout of the list for the row its
// table stands on (a pick moves the table), the first column otherwise.
QString shownRow(widgets::LookupCombo* box, xbase::Dataset& table, int row,
                 const std::function<QString(const xbase::RowView&)>& text) {
  // The text comes from the table's current row only when the model's record at this row is the
  // one the table stands on. A null model, or a closed or empty table, falls back to the combo's
  // own item text.
  const widgets::DatasetModel* m = box->lookupModel();
  if (m && table.isOpen() && !table.isEmpty() && m->recnoAt(row) == table.recno())
    return text(table.current());
  return box->itemText(row);
}

// The drop-down shows the row the list stands on, if it stands on one.
void showRowOf(widgets::LookupCombo* box, xbase::Dataset::Bookmark at) {
  // A bookmark of 0 means no position was taken, because the table was closed; nothing is selected
  // then.
  if (at == 0) return;
  // showRecord gives a negative row when the bookmark is not found; the index is set anyway, but
  // the edit text is set only for a found row.
  const int row = box->lookupModel()->showRecord(at);
  box->setCurrentIndex(row);
  if (row >= 0) box->setEditText(box->shownText(row));
}

}  // namespace

TEmailSelect::TEmailSelect(QWidget* parent) : QDialog(parent) {
  setObjectName(wn::EmailSelect);
  widgets::installHelpKey(this, QStringLiteral("mail"));
  setModal(true);
  lblTo = new QLabel(this);
  lblTo->setObjectName("lblTo");
  L_List = new QLabel(this);
  L_List->setObjectName("L_List");
  L_Client = listLabel(this, "L_Client", QStringLiteral("Clients"));
  L_Comp = listLabel(this, "L_Comp", QStringLiteral("Customer companies"));
  L_Fourn = listLabel(this, "L_Fourn", QStringLiteral("Supplier"));
  ComboClient = lookup(this, "ComboClient", QStringLiteral("Person"));
  DB_Fournis = lookup(this, "DB_Fournis", QStringLiteral("Supplier"));
  // Announced by their captions, as they read on the screen.
  B_NewClient = namedButton(this, "B_NewClient", QStringLiteral("Clients..."));
  B_NewSuppl = namedButton(this, "B_NewSuppl", QStringLiteral("Suppliers..."));
  B_Exit = namedButton(this, "B_Exit", QStringLiteral("&OK"), QStringLiteral("OK"));
  B_Annul = namedButton(this, "B_Annul", QStringLiteral("&Cancel"), QStringLiteral("Cancel"));
  B_Exit->setDefault(true);

  auto* lists = new QHBoxLayout;
  lists->addWidget(L_List);
  lists->addWidget(L_Client);
  lists->addWidget(L_Comp);
  lists->addWidget(L_Fourn);
  lists->addStretch(1);
  auto* pick = new QHBoxLayout;
  pick->addWidget(lblTo);
  pick->addWidget(ComboClient, 1);
  pick->addWidget(DB_Fournis, 1);
  pick->addWidget(B_NewClient);
  pick->addWidget(B_NewSuppl);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(B_Exit);
  buttons->addWidget(B_Annul);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(pick);
  layout->addLayout(buttons);

  connect(L_Client, &shell::ClickLabel::clicked, this, &TEmailSelect::L_ClientClick);
  connect(L_Comp, &shell::ClickLabel::clicked, this, &TEmailSelect::L_CompClick);
  connect(L_Fourn, &shell::ClickLabel::clicked, this, &TEmailSelect::L_FournClick);
  // Closing the supplier drop-down moves focus to OK, the default button, so Enter confirms the
  // pick.
  connect(DB_Fournis, &widgets::LookupCombo::closeUp, this, [this] { B_Exit->setFocus(); });
  connect(B_Exit, &QPushButton::clicked, this, &TEmailSelect::B_ExitClick);
  connect(B_Annul, &QPushButton::clicked, this, &TEmailSelect::B_AnnulClick);
  connect(B_NewClient, &QPushButton::clicked, this, &TEmailSelect::B_NewClientClick);
  connect(B_NewSuppl, &QPushButton::clicked, this, &TEmailSelect::B_NewSupplClick);
}

// The compose window is looked up in the registry on every call; each caller returns early when it
// is absent.
TfrmMessageEditor* TEmailSelect::editor() const {
  return shell::windows().get<TfrmMessageEditor>(wn::frmMessageEditor);
}

xbase::Dataset* TEmailSelect::clientTable() const {
  TfrmMessageEditor* e = editor();
  if (!e) return nullptr;
  // To picks use TableClient and Cc picks use TableCopyClient.
  return e->EmailTarget == Target::To ? &e->TableClient : &e->TableCopyClient;
}

void TEmailSelect::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Shows that come from the window system skip FormShow, so a pick in progress is not reset.
  if (!e->spontaneous()) FormShow();
}

void TEmailSelect::FormShow() {
  TfrmMessageEditor* e = editor();
  if (!e) return;
  shell::AppState& s = appState();
  setWindowTitle(QStringLiteral("Choose a name"));
  L_List->setText(QStringLiteral("Display by : "));
  lblTo->setText(e->EmailTarget == Target::To ? QStringLiteral("To...") : QStringLiteral("Cc..."));
  // A closed table records 0, which Cancel then leaves alone.
  clientMark_ = e->TableClient.isOpen() ? e->TableClient.bookmark() : 0;
  copyMark_ = e->TableCopyClient.isOpen() ? e->TableCopyClient.bookmark() : 0;
  supplierMark_ = e->TableSupplier.isOpen() ? e->TableSupplier.bookmark() : 0;

  // The list choice is kept per user, in the settings for the data path and the Windows user.
  const ListBy stored =
      listByFromSetting(platform::settings::UserSettings(s.CheminData, s.UsagerWindows).emailListBy());
  e->EmailListBy = stored;
  // From the stored choice and the external flag, chooserShowing decides which list appears and
  // whether the supplier label is visible.
  const ChooserShowing showing = chooserShowing(stored, e->external());
  L_Fourn->setVisible(showing.supplierLabelShown);
  if (showing.list == ListBy::Suppliers) {
    showSuppliers();
  } else if (showing.list == ListBy::None) {
    list_ = ListBy::None;  // a hand-edited setting: no list prepared
    ComboClient->hide();
    DB_Fournis->hide();
    B_NewSuppl->hide();
    bold(nullptr);
  } else {
    showClients(showing.list, showing.clientTag);
  }
  B_Exit->setFocus();
}

// Only the active label is bold; passing null leaves all three plain.
void TEmailSelect::bold(shell::ClickLabel* active) {
  for (shell::ClickLabel* l : {L_Client, L_Comp, L_Fourn}) {
    QFont f = l->font();
    f.setBold(l == active);
    l->setFont(f);
  }
}

void TEmailSelect::showClients(ListBy list, const std::optional<QString>& tag) {
  TfrmMessageEditor* e = editor();
  xbase::Dataset* table = clientTable();
  if (!e || !table) return;
  list_ = list;
  // Any list other than ByName bolds the company label.
  bold(list == ListBy::ByName ? L_Client : L_Comp);
  DB_Fournis->hide();
  B_NewSuppl->hide();
  B_NewClient->show();
  ComboClient->show();
  // Another order keeps the row the list stands on (a new order starts at
  // its first row): OK without a pick takes the preset person.
  if (!shell::succeeded(schema::attempt([&] {
        // Changing the index tag reorders the table; the bookmark taken first is restored
        // afterwards, so the current row stays the same. A closed table, or a missing or empty
        // tag, keeps the current order.
        if (!table->isOpen() || !tag || tag->isEmpty()) return;
        const xbase::Dataset::Bookmark at = table->bookmark();
        table->setIndexTag(*tag);
        if (at != 0) table->gotoBookmark(at);
      })))
    return;
  // Reached only when the reorder succeeded or was skipped; after a failure the lookup is left as
  // it was.
  const QString name = QStringLiteral("Name"), first = QStringLiteral("First name"),
                company = QStringLiteral("Company"), email = QStringLiteral("Email");
  // The column order follows the list: name first for ByName, company first otherwise. Widths are
  // 15 for names and 25 for company and email.
  const QList<widgets::GridColumn> columns =
      list == ListBy::ByName
          ? QList<widgets::GridColumn>{{"L_NAME", name, 15},
                                       {"F_NAME", first, 15},
                                       {"COMPAGNY", company, 25},
                                       {"EMAIL", email, 25}}
          : QList<widgets::GridColumn>{
                {"COMPAGNY", company, 25}, {"L_NAME", name, 15}, {"F_NAME", first, 15}, {"EMAIL", email, 25}};
  // Taken before the lookup is rebuilt, so that showRowOf can select the row the table stood on.
  const xbase::Dataset::Bookmark at = table->isOpen() ? table->bookmark() : 0;
  ComboClient->setLookup(e->EmailTarget == Target::To ? e->DataSourceClient : e->DataSourceCopyClient,
                         columns, QStringLiteral("CLIENT_NUM"));
  // The text for the table's current row is built by clientText for the chosen list order.
  ComboClient->setShownText([this, table, list](int row) {
    return shownRow(ComboClient, *table, row,
                    [list](const xbase::RowView& r) { return clientText(list, r); });
  });
  showRowOf(ComboClient, at);
}

void TEmailSelect::showSuppliers() {
  TfrmMessageEditor* e = editor();
  if (!e) return;
  list_ = ListBy::Suppliers;
  bold(L_Fourn);
  L_Fourn->show();
  ComboClient->hide();
  B_NewClient->hide();
  DB_Fournis->show();
  B_NewSuppl->show();
  const xbase::Dataset::Bookmark at = e->TableSupplier.isOpen() ? e->TableSupplier.bookmark() : 0;
  // Suppliers are keyed by SUP_NUM, while clients are keyed by CLIENT_NUM.
  DB_Fournis->setLookup(e->DataSourceSupplier,
                        {{"SUPPL_NAME", QStringLiteral("Company"), 25},
                         {"CITY", QStringLiteral("City"), 15},
                         {"L_NAME", QStringLiteral("Name"), 15},
                         {"F_NAME", QStringLiteral("First name"), 15},
                         {"EMAIL", QStringLiteral("Email"), 25}},
                        QStringLiteral("SUP_NUM"));
  DB_Fournis->setShownText(
      [this, e](int row) { return shownRow(DB_Fournis, e->TableSupplier, row, supplierPresetText); });
  showRowOf(DB_Fournis, at);
}

void TEmailSelect::labelClicked(ListBy clicked) {
  TfrmMessageEditor* e = editor();
  if (!e) return;
  const shell::AppState& s = appState();
  // labelChoice maps the clicked label, the target and the external flag to the list to show, an
  // optional value to store and a client index tag. The list shown can differ from the label that
  // was clicked.
  const LabelChoice c = labelChoice(clicked, e->EmailTarget, e->external());
  e->EmailListBy = c.list;
  if (c.store) platform::settings::UserSettings(s.CheminData, s.UsagerWindows).writeEmailListBy(*c.store);
  if (c.list == ListBy::Suppliers)
    showSuppliers();
  else
    showClients(c.list, c.clientTag);
}

void TEmailSelect::L_ClientClick() { labelClicked(ListBy::ByName); }
void TEmailSelect::L_CompClick() { labelClicked(ListBy::ByCompany); }
void TEmailSelect::L_FournClick() { labelClicked(ListBy::Suppliers); }

void TEmailSelect::B_ExitClick() {
  TfrmMessageEditor* e = editor();
  if (!e) return;
  // The supplier list reads TableSupplier; any other list reads the target's client table, which
  // may be null.
  xbase::Dataset* table = list_ == ListBy::Suppliers ? &e->TableSupplier : clientTable();
  xbase::Dataset& prepared = e->prepared();
  // The pick is written only when the table has a current row and the prepared row is not in
  // Browse state; otherwise OK just closes.
  const bool ready = table && table->isOpen() && !table->isEmpty() && prepared.isOpen() &&
                     prepared.state() != xbase::DatasetState::Browse;
  if (ready && list_ != ListBy::None) {
    QString text;
    // An error inside the attempt leaves the recipient field unchanged.
    if (shell::succeeded(schema::attempt(
            [&] { text = chooserOk(prepared, e->EmailTarget, list_, table->current(), e->recipients()); })))
      setRecipientText(e->EmailTarget == Target::To ? e->edtTo : e->edtCC, text);
  }
  accept();
}

void TEmailSelect::B_AnnulClick() {
  TfrmMessageEditor* e = editor();
  if (e) {
    shell::succeeded(schema::attempt([&] {
      // A pick made here is not kept.
      const auto back = [](xbase::Dataset& d, xbase::Dataset::Bookmark mark) {
        // Only open tables with a recorded position that has since moved are put back.
        if (d.isOpen() && mark != 0 && d.bookmark() != mark) d.gotoBookmark(mark);
      };
      back(e->TableClient, clientMark_);
      back(e->TableCopyClient, copyMark_);
      back(e->TableSupplier, supplierMark_);
      xbase::Dataset& prepared = e->prepared();
      // chooserCancel decides whether the Cc field is emptied.
      if (prepared.isOpen() && prepared.state() != xbase::DatasetState::Browse &&
          chooserCancel(prepared, e->EmailTarget, list_, e->recipients()))
        e->edtCC->clear();
    }));
  }
  reject();
}

// Records this chooser as the calling window before the editor is hidden.
void TEmailSelect::leaveForList() {
  appState().EcranAppelant = QString::fromLatin1(wn::EmailSelect);
  if (TfrmMessageEditor* e = editor()) e->hide();
  // Closes directly instead of going through B_AnnulClick, so the tables keep their positions and
  // no field is cleared.
  done(QDialog::Rejected);
}

void TEmailSelect::B_NewClientClick() {
  leaveForList();
  // If the client window offers MenuTarget, it is prepared with 0 before it is shown.
  if (auto* list = shell::windows().as<shell::MenuTarget>(wn::AdminClient1er)) list->prepareForMenu(0);
  shell::showWindow(wn::AdminClient1er);
}

void TEmailSelect::B_NewSupplClick() {
  leaveForList();
  shell::showWindow(wn::Supplier);
}

}  // namespace velm::mail
