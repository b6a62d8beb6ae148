/*
 * The login window's rules, run without any window: the person list, and the name pick that sets
 * the user's variables and role from the staff rows. It also holds the password check, which moves
 * a scrambled PASSWORD field to an argon2id hash kept in a separate table, and the steps run on
 * showing and on OK. Store calls are wrapped in schema::attempt, so a store error becomes a fault
 * result. pressOk reads and checks everything before it changes AppState, so a failed read leaves
 * the user's variables as they were.
 */
#include "shell/core/Login.h"

#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "platform/cp1252.h"
#include "platform/installation.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "schema/schema.h"
#include "shell/core/Language.h"
#include "shell/core/Practice.h"
#include "xbase/fieldtext.h"

namespace velm::shell {

namespace st = platform::settings;

namespace {

// A character field's bytes as a key expression sees them: padded to its width.
QByteArray padded(const QString& value, int width) {
  // The value is converted to cp1252 and cut to the width before padding, so a longer value is
  // compared on its first `width` bytes, as the field would store it.
  QByteArray b = cp1252::fromUnicode(value).left(width);
  if (b.size() < width) b.append(QByteArray(width - b.size(), ' '));
  return b;
}

// Joins the padded parts, then upper-cases the whole key inside cp1252: ("Smith",15) and
// ("Ann",15) give SMITH plus 10 blanks, then ANN plus 12 blanks.
QByteArray upperKey(std::initializer_list<std::pair<const QString*, int>> parts) {
  QByteArray key;
  for (const auto& [value, width] : parts) key += padded(*value, width);
  return cp1252::upper(key);
}

bool sameValue(const QString& a, const QString& b) {
  // Trailing blanks are dropped on both sides, so a padded field equals the bare value: "A01  "
  // equals "A01".
  return platform::withoutTrailingBlanks(a) == platform::withoutTrailingBlanks(b);
}

QString firstLetter(const QString& s) { return s.left(1); }

// Tag SE_STAT_LF: CODE_SERV + STATUS + UPPER(L_NAME + F_NAME).
std::vector<StatusRow> inServiceOrder(std::vector<StatusRow> rows) {
  // stable_sort keeps rows with equal keys in table order.
  std::stable_sort(rows.begin(), rows.end(), [](const StatusRow& a, const StatusRow& b) {
    auto key = [](const StatusRow& r) {
      // Service 12, status E and Dupont Marc give "12 E" followed by the upper-cased padded names.
      // Rows therefore group by service, then role letter, then name.
      return padded(r.CODE_SERV, 3) + padded(r.STATUS, 1) + upperKey({{&r.L_NAME, 15}, {&r.F_NAME, 15}});
    };
    return key(a) < key(b);
  });
  return rows;
}

void takeServiceValues(AppState& s, const StatusRow& row) {
  s.CodeService = row.CODE_SERV;
  s.CodeServiceDemande = row.CODE_SERV;
  s.CodeServiceDetail = row.CODE_SERV;
  s.CompagnieService = row.COMPAGNY;
  // The service name is cut to 40 characters; the role is only the first letter of STATUS.
  s.NomService = row.SERVICE_NA.left(40);
  s.StatutUsager = firstLetter(row.STATUS);
  s.NoCompagnieService = row.NUMB_COM;
  s.NoService = row.SERVICE_NU;
  s.SelectedEmployee = row.CLIENT_NUM;
}

void ensureSodium() {
  // sodium_init returns a negative value only on failure, and calling it again after a success
  // does no harm, so each entry point calls it.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

QString listText(const ClientRow& r, bool listeParNom) {
  // A row whose three names are all empty gives empty text rather than bare separators.
  if (r.L_NAME.isEmpty() && r.F_NAME.isEmpty() && r.COMPAGNY.isEmpty()) return {};
  // By name, "Dupont Marc ( Acme )"; by company, "Acme,  Marc   Dupont".
  if (listeParNom) return r.L_NAME + " " + r.F_NAME + " ( " + r.COMPAGNY + " )";
  return r.COMPAGNY + ",  " + r.F_NAME + "   " + r.L_NAME;
}

QString peopleTag(bool listeParNom) {
  return listeParNom ? QStringLiteral("NOM_PRE") : QStringLiteral("COMP_FNAME");
}

ClientRow clientRowOf(const xbase::Table& t, const xbase::RowView& r) {
  auto text = [&](std::string_view field) { return xbase::textOrEmpty(r, field); };
  ClientRow c;
  c.CLIENT_NUM = text("CLIENT_NUM");
  c.F_NAME = text("F_NAME");
  c.L_NAME = text("L_NAME");
  c.EMAIL = text("EMAIL");
  c.COMPAGNY = text("COMPAGNY");
  c.COMP_NUMB = text("COMP_NUMB");
  c.PHONE_OFFI = text("PHONE_OFFI");
  c.PHONE_EXT = text("PHONE_EXT");
  // PASSWORD is kept as raw bytes, not converted text, because it is compared byte for byte with
  // the scrambled typed password; a table without the field leaves it empty.
  if (const int i = t.fieldIndex("PASSWORD"); i >= 0) c.PASSWORD = r.bytes(i);
  return c;
}

std::unique_ptr<xbase::Dataset> noPeople() {
  std::vector<xbase::FieldDef> fields;
  // Copies the field definitions of the clients schema, so the empty dataset has the same columns
  // as a real list.
  for (const auto& f : schema::findTable("clients")->fields) fields.emplace_back(f.name, f.type, f.width, f.decimals);
  auto none = std::make_unique<xbase::MemoryDataset>(std::move(fields));
  none->open();
  return none;
}

schema::RuleResult<std::unique_ptr<xbase::Dataset>> openPeople(LoginStore& store, bool listeParNom) {
  // An error thrown by people() becomes the result's fault instead of escaping.
  return schema::attempt([&] { return store.people(peopleTag(listeParNom)); });
}

schema::Outcome pickPerson(AppState& s, LoginStore& store, const ClientRow& row) {
  // statusRows is read before pickName runs, so an error in the read leaves AppState unchanged.
  return schema::attempt([&] { pickName(s, row, store.statusRows()); });
}

void pickName(AppState& s, const ClientRow& row, const std::vector<StatusRow>& status) {
  s.NoClient = row.CLIENT_NUM;
  s.NoClientChoisi = row.CLIENT_NUM;
  s.PrenomUsager = row.F_NAME;
  s.NomUsager = row.L_NAME;
  s.EmailUsager = row.EMAIL;
  s.CompagnieUsager = row.COMPAGNY;
  s.NoCompagnieUsager = row.COMP_NUMB;
  s.TelUsager = row.PHONE_OFFI;
  s.PosteUsager = row.PHONE_EXT;
  s.NoCompagnieClient = row.COMP_NUMB;

  // Starts from group 0 and role C, the role of someone who has no staff row.
  s.GroupeCourant = 0;
  s.StatutUsager = QStringLiteral("C");
  for (const StatusRow& r : status) {
    // The role lookup ignores case, unlike the service selection below, and takes the first
    // matching row in table order.
    if (sameValue(r.CLIENT_NUM.toUpper(), s.NoClientChoisi.toUpper())) {
      s.StatutUsager = firstLetter(r.STATUS);
      break;
    }
  }

  std::vector<StatusRow> mine;
  for (const StatusRow& r : status)
    if (!s.NoClient.isEmpty() && sameValue(r.CLIENT_NUM, s.NoClient)) mine.push_back(r);
  mine = inServiceOrder(std::move(mine));
  if (mine.empty()) return;
  if (s.ListeParNom) {
    // With two or more rows the second in service order is taken, so rows for services 01 and 02
    // give 02; a single row is taken as it is.
    takeServiceValues(s, mine[mine.size() > 1 ? 1 : 0]);
  } else if (!mine[0].CODE_SERV.isEmpty()) {
    takeServiceValues(s, mine[mine.size() > 1 ? 1 : 0]);
  }
}

std::vector<StatusRow> servicesOf(const QString& noClientChoisi, const std::vector<StatusRow>& status) {
  // Rows with any other status letter, C included, are never offered as a choice.
  static const QStringList roles = {"E", "R", "D", "A"};
  std::vector<StatusRow> rows;
  for (const StatusRow& r : status)
    if (roles.contains(r.STATUS) && !noClientChoisi.isEmpty() && sameValue(r.CLIENT_NUM, noClientChoisi))
      rows.push_back(r);
  return inServiceOrder(std::move(rows));
}

void chooseService(AppState& s, const StatusRow& row) {
  // Choosing a service sets group 10 and clears the group lock after taking the row's values.
  s.GroupeCourant = 10;
  takeServiceValues(s, row);
  s.GroupeVerrouille = 0;
}

QString serviceChoiceText(const StatusRow& row) {
  return row.SERVICE_NA + ",  " + row.COMPAGNY + " (" + row.STATUS + " )";
}

QString rightsText(const QString& status) {
  if (status == "A") return QStringLiteral("Administrateur");
  if (status == "D") return QStringLiteral("Directeur");
  if (status == "E") return QStringLiteral("Employé");
  if (status == "R") return QStringLiteral("Réceptionniste");
  // Any other letter is returned as it stands.
  return status;
}

// ---- passwords

QByteArray normalisedPassword(const QString& typed) {
  // Upper-casing comes before NettoieChaine, so a password typed in lower case gives the same
  // bytes as in upper case.
  return platform::NettoieChaine(cp1252::upper(cp1252::fromUnicode(typed)));
}

QByteArray hashPassword(const QByteArray& normalised) {
  ensureSodium();
  // crypto_pwhash_STRBYTES covers the NUL-terminated hash string, and QByteArray(out) stops at
  // that NUL.
  char out[crypto_pwhash_STRBYTES];
  // The interactive limits set the cost. A nonzero return means the memory could not be allocated.
  if (crypto_pwhash_str_alg(out, normalised.constData(), static_cast<unsigned long long>(normalised.size()),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw std::runtime_error("out of memory while hashing a password");
  return QByteArray(out);
}

bool verifyPasswordHash(const QByteArray& hash, const QByteArray& normalised) {
  ensureSodium();
  const QByteArray h = platform::withoutTrailingBlanks(hash);  // a character field pads the string
  return crypto_pwhash_str_verify(h.constData(), normalised.constData(),
                                  static_cast<unsigned long long>(normalised.size())) == 0;
}

bool marksPasswordInHashTable(const QByteArray& stored) {
  // The mark is compared without trailing blanks, and an empty field is never the mark.
  return !stored.isEmpty() && platform::withoutTrailingBlanks(stored) == kPasswordInHashTable;
}

namespace {

// A hash string libsodium can check (a damaged one is not).
bool wellFormedHash(const QByteArray& hash) {
  ensureSodium();
  // needs_rehash returns -1 only for a string it cannot parse, and 0 or 1 otherwise. A hash made
  // with other limits therefore still counts as well formed.
  return crypto_pwhash_str_needs_rehash(hash.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
}

}  // namespace

PasswordCheck checkPassword(LoginStore& store, const ClientRow& row, const QString& typed) {
  const QByteArray normalised = normalisedPassword(typed);
  // A row in passhash, if there is one, decides; PASSWORD is consulted only when there is none.
  const std::optional<QByteArray> stored = store.passwordHash(row.CLIENT_NUM);
  if (stored) {
    const QByteArray hash = platform::withoutTrailingBlanks(*stored);
    // A nonempty string that libsodium cannot parse is HashLost before any comparison.
    if (!hash.isEmpty() && !wellFormedHash(hash)) return PasswordCheck::HashLost;
    // An empty hash is a person without a password.
    if (hash.isEmpty() ? !normalised.isEmpty() : !verifyPasswordHash(hash, normalised))
      return PasswordCheck::Refused;
    // A migration that stopped after the hash was stored ends here.
    if (!marksPasswordInHashTable(row.PASSWORD)) store.markPasswordHashed(row.CLIENT_NUM);
    return PasswordCheck::Accepted;
  }
  // The mark says the password went to passhash: without its row there,
  // PASSWORD no longer tells anything (an empty field least of all).
  if (marksPasswordInHashTable(row.PASSWORD)) return PasswordCheck::HashLost;

  // The older path scrambles the typed text with the installation's key and compares it with
  // PASSWORD, both without trailing blanks.
  const QByteArray key = platform::Installation::current().userPasswordKey();
  if (platform::withoutTrailingBlanks(platform::CrypteChaine(normalised, key)) !=
      platform::withoutTrailingBlanks(row.PASSWORD))
    return PasswordCheck::Refused;
  // The hash goes in first: should marking PASSWORD fail, both still agree.
  store.setPasswordHash(row.CLIENT_NUM, normalised.isEmpty() ? QByteArray() : hashPassword(normalised));
  store.markPasswordHashed(row.CLIENT_NUM);
  return PasswordCheck::AcceptedAndMigrated;
}

// ---- OK

std::optional<Notice> copyMessengerSetup(const AppState& s) {
  // Both paths are resolved from their folders; either can fail to resolve.
  const auto local = platform::resolvePath(s.DisqueLocal, u"Velmor\\ZodeR\\Rezuzezov\\Install Rezuzezov.exe");
  const auto shared = platform::resolvePath(s.CheminData, u"Rezuzezov\\Install Rezuzezov.exe");
  // Nothing is done without a local disk, or when either path cannot be resolved.
  if (s.DisqueLocal.isEmpty() || !local || !shared) return std::nullopt;
  const QFileInfo from(*local), to(*shared);
  if (!from.isFile()) return std::nullopt;
  // Copies only when the local file is strictly newer; equal times count as up to date.
  if (to.exists() && from.lastModified() <= to.lastModified()) return std::nullopt;

  // Copy beside the target and rename over it, so a failed copy leaves the
  // installer that was there.
  const QString temp = *shared + ".new";
  // A leftover .new is removed first, because QFile::copy does not overwrite an existing file.
  QFile::remove(temp);
  bool ok = QDir().mkpath(QFileInfo(*shared).absolutePath()) && QFile::copy(*local, temp);
  if (ok) {
    // Owner read and write are added, so the copied file can later be removed or replaced.
    QFile::setPermissions(temp, QFile::permissions(temp) | QFile::ReadOwner | QFile::WriteOwner);
    ok = (!to.exists() || QFile::remove(*shared)) && QFile::rename(temp, *shared);
  }
  // After a successful rename the temporary file no longer exists; after a failure this removes
  // the partial copy.
  QFile::remove(temp);
  if (ok) {
    // The target takes the source's modification time, so the next run finds the two times equal
    // and copies nothing.
    QFile(*shared).setFileTime(from.lastModified(), QFileDevice::FileModificationTime);
    return Notice{
        NoticeKind::Warning,
        QStringLiteral("The new setup file of \"Velmorant Rezuzezov\"\r\nhas been copied in :\r\n\r\n%1"
                       "\r\n\r\nAsk your network administrator to install\r\nthe new version.")
            .arg(*shared)};
  }
  return Notice{
      NoticeKind::Error,
      QStringLiteral("The new setup file of \"Velmorant Rezuzezov\"\r\ncould not be copied in :\r\n\r\n%1")
          .arg(*shared)};
}

schema::RuleResult<LoginResult> pressOk(AppState& s, LoginStore& store, const QString& comboText,
                                        const std::optional<ClientRow>& row, const QString& typed) {
  // What the tables give comes first; the user's variables change only once
  // it is all read.
  std::vector<StatusRow> staffRows;
  auto checked = schema::attempt([&]() -> LoginResult {
    LoginResult r;
    // An empty list text, the bare ", " text, or no row all mean that no name was picked.
    if (comboText.isEmpty() || comboText == QStringLiteral(", ") || !row) {
      r.notices.push_back({NoticeKind::Information, QStringLiteral("Select your name in the list!")});
    } else if (const PasswordCheck check = checkPassword(store, *row, typed); check == PasswordCheck::Refused) {
      r.notices.push_back({NoticeKind::Information, QString::fromLatin1(kPasswordRefusedMessage)});
    } else if (check == PasswordCheck::HashLost) {
      r.notices.push_back({NoticeKind::Warning, QString::fromLatin1(kHashLostMessage)});
    } else {
      // The role is read again here: a pick that could not read the staff
      // rows left the requester's role, which must not let a director in
      // under it. Staff rows that cannot be read stop the login.
      staffRows = store.statusRows();
      r.admitted = true;
    }
    return r;
  });
  // A fault returns before AppState or USERS.INI is changed.
  if (!checked) return checked;
  LoginResult& r = checked.value();
  if (r.admitted) {
    // pickName uses the staff rows just read, so the role is the store's current one, not an
    // earlier pick's.
    pickName(s, *row, staffRows);
    if (s.StatutUsager != "C") {
      r.services = servicesOf(s.NoClientChoisi, staffRows);
      // The choice is offered only with two or more services; with one or none it is skipped.
      r.showServiceChoice = r.services.size() > 1;
    } else {
      s.CodeServiceDetail = QStringLiteral("Request");
    }
  }

  // The login is recorded on the shared data whether or not the password was accepted.
  if (s.sharedDataInUse()) {
    st::LocalUsers(s.DisqueLocal)
        .recordLogin(s.NomOrdinateur, s.NoClientChoisi, s.UsagerWindows, s.DisqueData);
    // Only an accepted director or administrator replaces the installer
    // that administrators run.
    if (r.admitted && (s.StatutUsager == "D" || s.StatutUsager == "A")) {
      if (auto n = copyMessengerSetup(s)) r.notices.push_back(*n);
    }
  }
  return r;
}

// ---- showing

std::optional<Notice> structureCheck(const AppState& s, const QString& verData) {
  // An empty version, as when there is no card, or the expected one gives no warning.
  if (verData.isEmpty() || verData == QLatin1String(kStructureVersion)) return std::nullopt;
  return Notice{NoticeKind::Warning,
                QStringLiteral(
                    "The data bases structure has been modified!\r\n\r\nVelmorant = %1  Database = %2\r\n\r\n"
                    "You must install the \"Velmorant\" update by double clicking on\r\n\r\n"
                    "SETUP.EXE or VELMORANT.EXE located in the folder  %3VELMOR  and follow the "
                    "instructions.")
                    .arg(QLatin1String(kStructureVersion), verData, s.DisqueData)};
}

std::optional<Notice> olderInstallationCheck(const AppState& s) {
  // The Velmor folder is the data folder's, known by now: the look is for
  // the old folder alone.
  if (s.DisqueData.isEmpty() || !platform::knownFileExistsUnder(s.DisqueData, u"Velmor\\DATA5\\REQUEST.DBF"))
    return std::nullopt;
  st::OldInstallationMarker marker(s.DisqueData);
  if (marker.exists()) return std::nullopt;
  // The marker written on the first sighting stops the notice from showing again on later starts.
  marker.write();
  return Notice{
      NoticeKind::Information,
      QStringLiteral("NOTE TO REGISTRED CUSTOMERS\r\n\r\nThis Velmorant version uses a new database "
                     "structure\r\n\r\nFor data conversion, please contact us at:\r\n\r\n") +
          QLatin1String(kSupportContact)};
}

platform::settings::UserValues readUserSettings(AppState& s) {
  // The values in force are passed as the fallback the reader uses when the user has none of his
  // own.
  const st::LanguageValues inForce{s.NoLangue, s.CodeLangue, s.FormatTel};
  const st::UserValues user = st::UserSettings(s.CheminData, s.UsagerWindows).read(inForce);
  s.HautFenetre = user.top;
  s.GaucheFenetre = user.left;
  s.ListeParNom = user.byCompagny;
  s.LocalisationAll = user.localisationAll;
  return user;
}

namespace {

ShowResult prepareShowSteps(AppState& s, LoginStore& store, const std::function<void()>& showFirstRunCard) {
  ShowResult r;
  const st::UserValues user = readUserSettings(s);
  // Showing takes the language that was read and applies it, so CodeLangue and FormatTel are then
  // rewritten from the index.
  s.NoLangue = user.language.noLang;
  s.CodeLangue = user.language.vlmLang;
  s.FormatTel = user.language.telFormat;
  applyLanguage(s, s.NoLangue);

  std::optional<EnregistRow> card = store.enregist();
  // The first-run card is offered only on shared data, with no card yet and a callback given; the
  // card is read again afterwards.
  if (s.sharedDataInUse() && !card && showFirstRunCard) {
    showFirstRunCard();
    card = store.enregist();
  }
  if (card) s.LigneOrganisation = card->COMPAGNY + ", " + card->ADRESS + ", " + card->CITY + ".";
  // A structure mismatch ends the program at once, skipping the older-installation notice and the
  // practice check.
  if (auto n = structureCheck(s, card ? card->VER_DATA : QString())) {
    r.notices.push_back(*n);
    r.endProgram = true;
    return r;
  }
  if (auto n = olderInstallationCheck(s)) r.notices.push_back(*n);
  r.practiceAvailable = practiceOffer(s).any();
  return r;
}

}  // namespace

schema::RuleResult<ShowResult> prepareShow(AppState& s, LoginStore& store,
                                           const std::function<void()>& showFirstRunCard) {
  // Any store error inside the steps becomes the result's fault; steps already done, such as the
  // language applied, stay in AppState.
  return schema::attempt([&] { return prepareShowSteps(s, store, showFirstRunCard); });
}

}  // namespace velm::shell
