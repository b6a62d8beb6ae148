/*
 * A modal dialog that collects the company's card and the administrator's password on first run.
 * Each showing clears the marks and resets the texts and language. Every way out (OK, Escape, the
 * window's close or reject) goes through mayClose, which marks missing fields and offers to quit,
 * refuses a bad password, seeds the data folder and then opens the service card in mode P for the
 * first service. done_ records that the outcome is settled, so closing does not check again.
 */
#include "services/ui/TEnregistrement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <iterator>

#include "directory/ui/Controls.h"
#include "platform/dialogs.h"
#include "platform/identity.h"
#include "platform/settings.h"
#include "schema/seed.h"
#include "services/FirstRun.h"
#include "services/ui/Controls.h"
#include "services/ui/TServices_2.h"
#include "shell/core/AppState.h"
#include "shell/core/Language.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Notices.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TChoisirLangue.h"
#include "widgets/databinding.h"
#include "widgets/editmask.h"
#include "widgets/hints.h"
#include "widgets/layout.h"
#include "widgets/look.h"
#include "widgets/mailhelp.h"
#include "widgets/windowkeys.h"
#include "xbase/moment.h"

namespace velm::services {

using shell::appState;

TEnregistrement::TEnregistrement(QWidget* parent) : QDialog(parent) {
  setObjectName(shell::windowName::Enregistrement);
  setWindowTitle(QStringLiteral("Your company"));

  L_Titre = headingLabel(this, "L_Titre");
  L_Texte = new QLabel(this);
  L_Texte->setObjectName("L_Texte");
  L_Texte->setWordWrap(true);

  // Builds a named line edit whose maximum length is the column width the card stores.
  const auto edit = [this](const char* name, const char* accessible, int width) {
    QLineEdit* e = namedEdit(this, name, QString::fromLatin1(accessible));
    e->setMaxLength(width);
    return e;
  };
  E_Compagny = edit("E_Compagny", "Company", 40);
  E_Adress = edit("E_Adress", "Address", 40);
  E_Office = edit("E_Office", "Office", 10);
  E_City = edit("E_City", "City", 25);
  E_Etat = edit("E_Etat", "State", 20);
  E_Country = edit("E_Country", "Country", 20);
  E_CP = edit("E_CP", "Postal code", 10);
  E_Ext = edit("E_Ext", "Extension", 5);
  E_FName = edit("E_FName", "First name", 15);
  E_LName = edit("E_LName", "Name", 15);
  E_Function = edit("E_Function", "Title", 40);
  E_Email = edit("E_Email", "Email address", 40);
  // The same length as a person's password on his card.
  E_Password = edit("E_Password", "Administrator's password", 15);
  E_Confirm = edit("E_Confirm", "Password confirmation", 15);
  // Both password fields hide what is typed.
  for (QLineEdit* e : {E_Password, E_Confirm}) e->setEchoMode(QLineEdit::Password);
  MaskTel = new widgets::MaskedLineEdit(this);
  MaskTel->setObjectName("MaskTel");
  MaskTel->setAccessibleName(QStringLiteral("Telephone"));
  MaskFax = new widgets::MaskedLineEdit(this);
  MaskFax->setObjectName("MaskFax");
  MaskFax->setAccessibleName(QStringLiteral("Fax"));
  ComboLangue = new QComboBox(this);
  ComboLangue->setObjectName("ComboLangue");
  ComboLangue->setAccessibleName(QStringLiteral("Language"));
  ComboLangue->addItems(shell::languageEntries());
  B_OK = directory::namedButton(this, "B_OK", QStringLiteral("&OK"));
  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(false);

  // Two columns of label, field and (for the mandatory fields) red mark.
  struct Cell {
    const char* label;
    QWidget* field;
    const char* mark;
  };
  // Cells are laid out two per row in this order; the null entry leaves a blank cell so that
  // Confirm lands right under Password.
  const Cell cells[] = {{"Company:", E_Compagny, "XCompagny"},
                        {"Office:", E_Office, nullptr},
                        {"Address:", E_Adress, "XAdress"},
                        {"BOX:", E_CP, nullptr},
                        {"City :", E_City, "XCity"},
                        {"State:", E_Etat, nullptr},
                        {"Country :", E_Country, "XCountry"},
                        {"Language :", ComboLangue, "XLangue"},
                        {"Name :", E_LName, "XLName"},
                        {"First name :", E_FName, "XFName"},
                        {"Title :", E_Function, nullptr},
                        {"Email address :", E_Email, nullptr},
                        {"Telephone :", MaskTel, "XTel"},
                        {"Ext.:", E_Ext, nullptr},
                        {"Fax :", MaskFax, "XFax"},
                        {"Password :", E_Password, "XPassword"},
                        {nullptr, nullptr, nullptr},
                        {"Confirm :", E_Confirm, nullptr}};
  // Each field shows a typical value whole: a name, an address, a number
  // with its brackets and dash.
  for (QLineEdit* e : {E_Compagny, E_Adress, E_Office, E_City, E_Etat, E_Country, E_CP, E_Ext, E_FName,
                       E_LName, E_Function, E_Email, E_Password, E_Confirm})
    widgets::widthForChars(e, std::min(e->maxLength(), 30));
  // Sixteen characters fit a bracketed phone number with its dash.
  for (QLineEdit* e : {static_cast<QLineEdit*>(MaskTel), static_cast<QLineEdit*>(MaskFax)})
    widgets::widthForChars(e, 16);
  auto* grid = new QGridLayout;
  // Columns 1 and 4 hold the fields, so only they stretch with the dialog.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(4, 1);
  for (int i = 0; i < int(std::size(cells)); ++i) {
    const Cell& c = cells[i];
    if (!c.field) continue;
    // Cell i goes to row i / 2, at column 0 or 3. For example, Password is i = 15, which gives row
    // 7 at column 3, with its mark at column 5; Confirm is i = 17, which gives row 8 at column 3.
    const int r = i / 2, col = (i % 2) * 3;
    auto* l = new QLabel(QString::fromLatin1(c.label), this);
    l->setBuddy(c.field);
    grid->addWidget(l, r, col);
    grid->addWidget(c.field, r, col + 1);
    // The mark label is tied to its field in marks_, so later code shows or hides a mark by naming
    // the field.
    if (c.mark) grid->addWidget(marks_.attach(c.field, QString::fromLatin1(c.mark)), r, col + 2);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_OK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(L_Titre);
  layout->addWidget(L_Texte);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar);

  for (QLineEdit* e : {E_Compagny, E_City, E_Country, E_Etat, E_LName, E_FName, E_Function})
    widgets::capitalizeOnLeave(e);
  connect(B_OK, &QPushButton::clicked, this, &TEnregistrement::B_OKClick);
  // activated fires only on a user's choice, so setting the index in FormShow does not run
  // ComboLangueCloseUp.
  connect(ComboLangue, &QComboBox::activated, this, &TEnregistrement::ComboLangueCloseUp);
  auto* keys = new widgets::WindowKeys(this);
  // Escape takes the same path as OK, that is a close checked by mayClose.
  keys->setOnEscape([this] { B_OKClick(); });
  widgets::installHelpKey(this, QStringLiteral("start"));
}

void TEnregistrement::setPhoneMask(const QString& field, const QString& mask) {
  // A field name other than these two changes neither mask.
  if (field == QLatin1String("PHONE_OFFI")) MaskTel->setEditMask(mask);
  if (field == QLatin1String("PHONE_FAX")) MaskFax->setEditMask(mask);
}

void TEnregistrement::LangInVLM(int noLangue, bool write) {
  shell::AppState& s = appState();
  shell::TChoisirLangue::SetLangue(noLangue, 13);
  // The program's language always changes; it is written to the shared settings only when asked,
  // and only while shared data is in use.
  if (!write || !s.sharedDataInUse()) return;
  namespace st = platform::settings;
  st::SharedSettings(s.CheminData).writeLanguage({noLangue, s.CodeLangue, s.FormatTel});
}

// FormShow runs on every showing, not only the first.
void TEnregistrement::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TEnregistrement::FormShow() {
  shell::AppState& s = appState();
  // Cleared so that each new showing checks again on leaving.
  done_ = false;
  marks_.hideAll();
  widgets::HintDisplay::instance().route(StatusBar);
  // A stored language outside the combo's range leaves the combo unselected (-1), and mayClose
  // then marks the language.
  ComboLangue->setCurrentIndex(s.NoLangue >= 0 && s.NoLangue < ComboLangue->count() ? s.NoLangue : -1);
  LangInVLM(s.NoLangue, false);
  L_Titre->setText(QString::fromUtf8("Création de votre fiche de compagnie"));
  QPalette red = L_Titre->palette();
  // The heading is drawn in red by its palette.
  red.setColor(QPalette::WindowText, QColor(0xd9, 0x13, 0x31));
  L_Titre->setPalette(red);
  L_Texte->setText(
      QString::fromUtf8("Entrez les coordonnées de votre compagnie exactement.\r\nCes coordonnées seront "
                        "affichées dans tous vos "
                        "rapports et formulaires en ligne."));
  widgets::setHint(E_Password,
                   QStringLiteral("| The password of the system administrator, who is the contact person."));
  E_Compagny->setFocus();
}

void TEnregistrement::ComboLangueCloseUp() {
  const int index = ComboLangue->currentIndex();
  // No selection: nothing changes.
  if (index < 0) return;
  LangInVLM(index, false);
  MaskTel->setFocus();
  appState().NoLangue = index;
  shell::TChoisirLangue::SetLangue(index, shell::kKindChooserOk);
}

// Capitalises the same fields as capitalizeOnLeave, so the saved card does not depend on whether
// focus left the last field.
schema::CompanyCard TEnregistrement::card() const {
  // What leaving a field does, whether or not the focus left it.
  const auto capital = [](const QLineEdit* e) { return widgets::capitalizeFirst(e->text().trimmed()); };
  const auto plain = [](const QLineEdit* e) { return e->text().trimmed(); };
  schema::CompanyCard c;
  c.company = capital(E_Compagny);
  c.address = plain(E_Adress);
  c.office = plain(E_Office);
  c.city = capital(E_City);
  c.state = capital(E_Etat);
  c.country = capital(E_Country);
  c.postalCode = plain(E_CP);
  c.phone = MaskTel->value().trimmed();
  c.extension = plain(E_Ext);
  c.fax = MaskFax->value().trimmed();
  c.firstName = capital(E_FName);
  c.lastName = capital(E_LName);
  c.title = capital(E_Function);
  c.email = plain(E_Email);
  c.language = ComboLangue->currentIndex();
  return c;
}

bool TEnregistrement::SaveEnregistrement() {
  shell::AppState& s = appState();
  // The seed records the system user, the computer and the current time.
  const schema::SeedContext context{platform::userName(), platform::computerName(), xbase::nowMoment()};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The wait cursor covers only the seeding and is restored before the result is looked at.
  const schema::Outcome seeded = seedFirstRun(s.CheminData, card(), E_Password->text(), context);
  QApplication::restoreOverrideCursor();
  return shell::succeeded(seeded);
}

void TEnregistrement::B_OKClick() { close(); }

bool TEnregistrement::mayClose() {
  shell::AppState& s = appState();
  // A stored position of 0 takes the dialog's current one, which closeEvent later stores.
  if (s.HautFenetre == 0) s.HautFenetre = y();
  if (s.GaucheFenetre == 0) s.GaucheFenetre = x();
  const schema::CompanyCard c = card();
  const FirstRunMarks m = firstRunMarks(c, c.language, E_Password->text(), E_Confirm->text());
  marks_.hideAll();
  const std::pair<QWidget*, bool> shown[] = {
      {E_Compagny, m.company},   {E_Adress, m.address},   {E_City, m.city},   {E_Country, m.country},
      {E_LName, m.lastName},     {E_FName, m.firstName},  {MaskTel, m.phone}, {MaskFax, m.fax},
      {ComboLangue, m.language}, {E_Password, m.password}};
  for (const auto& [field, on] : shown) marks_.setShown(field, on);
  if (m.any()) {
    // No keeps the dialog open with its marks shown; Yes ends the program.
    if (!platform::dialogs().question(kFirstRunQuit, {})) return false;
    // Nothing is written: the next start opens the card again.
    done_ = true;
    shell::endProgram();
    return true;
  }
  // Even with every field filled, a password refused by passwordRefusal marks the password field
  // and keeps the dialog open.
  if (const QString refusal = passwordRefusal(E_Password->text(), E_Confirm->text()); !refusal.isEmpty()) {
    platform::dialogs().information(refusal);
    marks_.setShown(E_Password, true);
    E_Password->setFocus();
    return false;
  }
  s.ModeEdition = QStringLiteral("P");
  // A failed seeding keeps the dialog open, and the language is not written.
  if (!SaveEnregistrement()) return false;
  LangInVLM(c.language, true);
  if (auto* services = shell::windows().get<TServices_2>(shell::windowName::Services_2)) {
    if (shell::succeeded(services->openServices())) {
      // The service card reads its mode when it is shown, so P is set again right before exec.
      s.ModeEdition = QStringLiteral("P");
      services->exec();
    }
  }
  // The closing notice is shown whether or not the service card could be opened.
  platform::dialogs().information(kFirstRunDone);
  done_ = true;
  return true;
}

void TEnregistrement::closeEvent(QCloseEvent* e) {
  // Ignoring the event keeps the dialog open; a settled dialog closes without checking again.
  if (!done_ && !mayClose()) {
    e->ignore();
    return;
  }
  widgets::storePosition(this, appState().HautFenetre, appState().GaucheFenetre);
  QDialog::closeEvent(e);
}

void TEnregistrement::reject() {
  // Marking the dialog settled before the base reject keeps anything that follows from running the
  // checks again.
  if (done_ || mayClose()) {
    done_ = true;
    QDialog::reject();
  }
}

void TEnregistrement::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // The bitmap from the program folder is tiled over the dialog after the base painting.
  tileBitmap(this, appState().CheminProgramme + QStringLiteral("Direct.BMP"));
}

}  // namespace velm::services
