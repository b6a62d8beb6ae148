/*
 * Writes, reads and deletes online request forms. Each form is a three-digit folder under the data
 * folder's Internet folder, holding page, style, script and request files plus an English and a
 * French service list. It is backed by one formreq row and one formserv row per service and
 * language. writeForm reads settings and templates first, builds the files in a temporary folder
 * beside the target, renames it into place, then stores the rows, undoing the folder and the
 * appended rows if storing fails. Errors travel as Refusal exceptions that guarded turns into
 * Faults. readServiceRows reads rows back and restores translations through the list files, and
 * deleteForm removes files, folder and rows.
 */
#include "exchange/OnlineForms.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <map>

#include "directory/Places.h"
#include "platform/cp1252.h"
#include "platform/installation.h"
#include "platform/lockfile.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "xbase/table.h"

namespace velm::exchange::forms {

namespace {

// A refusal of the writer: the message names the file or value at fault.
struct Refusal {
  // `file` names the path at fault and may be empty, when a value rather than a file is refused.
  QString file, text;
};

// The catch point of these rules: a refusal is its own message, an engine
// error the shared one.
template <class T, class F>
schema::RuleResult<T> guarded(F&& work) {
  // The Refusal is caught inside the lambda, so schema::attempt sees only nullopt; any other
  // exception is left for attempt to report as its fault. The attempt's fault is checked before
  // the refusal.
  std::optional<Refusal> refused;
  auto r = schema::attempt([&]() -> std::optional<T> {
    try {
      return work();
    } catch (const Refusal& x) {
      refused = x;
      return std::nullopt;
    }
  });
  if (!r) return r.fault();
  if (refused) return schema::Fault{std::nullopt, refused->file, refused->text};
  return std::move(*r.value());
}

// Field values compared as the program compares keys: trailing blanks
// ignored, an empty key matching nothing.
bool sameKey(const QString& stored, const QString& key) {
  // For example, a stored "007 " matches "007". A blank key matches nothing, so a blank row is
  // never selected.
  const QString k = key.trimmed();
  return !k.isEmpty() && stored.trimmed() == k;
}

// The number must be exactly three ASCII digits, with no blanks: "007" matches, while "7" and "
// 007" do not.
bool isFormNumber(const QString& number) {
  static const QRegularExpression three(QStringLiteral("^[0-9]{3}$"));
  return three.match(number).hasMatch();
}

// For example, 7 gives "007". A number above 999 keeps all its digits.
QString threeDigits(int n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

// Qt's escaping leaves the apostrophe, which a single-quoted attribute needs.
QString htmlEscaped(const QString& text) {
  return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

// A translation as one line of a list: the bar separates the code, a line
// end would start another entry.
QString listText(const QString& translation) {
  // Bars and line ends are removed first, then the text is cut to 40 characters and trimmed.
  QString t = translation;
  t.remove(QLatin1Char('|')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
  return t.left(40).trimmed();
}

// The classic defaults of the system colours that exist (index 25 does not).
Rgb systemColour(int index) {
  static const std::array<quint32, 31> table = {
      0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
      0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
      0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
      0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
  // An index outside the table gives a default Rgb.
  if (index < 0 || index >= int(table.size())) return {};
  const quint32 v = table[std::size_t(index)];
  // Each entry holds red in its high byte and blue in its low byte.
  return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

std::unique_ptr<xbase::Table> open(const QString& folder, const char* table) {
  return directory::openShared(folder, table);
}

// Record numbers of the live rows of `t` whose `field` is `key`.
std::vector<std::uint32_t> rowsOf(xbase::Table& t, const char* field, const QString& key) {
  const int f = t.requireField(field);
  std::vector<std::uint32_t> out;
  for (xbase::Scanner s(t); s.next();)
    if (!s.view().deleted() && sameKey(s.view().text(f), key)) out.push_back(s.recno());
  return out;
}

// Deletes row `recno` when, re-read under its lock, it still holds `key`.
void deleteIfStill(xbase::Table& t, std::uint32_t recno, const char* field, const QString& key) {
  // The lock is taken before the re-read, so a row another workstation changed since the scan is
  // left alone. The Unlock destructor releases the lock even when reading throws.
  t.lockRecord(recno);
  struct Unlock {
    xbase::Table& t;
    std::uint32_t r;
    ~Unlock() { t.unlockRecord(r); }
  } unlock{t, recno};
  xbase::Row row(t);
  t.readRecord(recno, row);
  if (!row.deleted() && sameKey(row.text(t.requireField(field)), key)) t.setDeleted(recno, true);
}

// Returns -1 when no live row holds a non-negative number. Texts that are not numbers are skipped.
int highestNumber(xbase::Table& t, const char* field) {
  const int f = t.requireField(field);
  int high = -1;
  for (xbase::Scanner s(t); s.next();) {
    if (s.view().deleted()) continue;
    bool ok = false;
    const int n = s.view().text(f).trimmed().toInt(&ok);
    if (ok && n >= 0) high = std::max(high, n);
  }
  return high;
}

QString internetFolder(const QString& dataFolder) {
  return platform::resolvePath(dataFolder, QStringLiteral("Internet"))
      .value_or(QDir(dataFolder).filePath(QLatin1String(kInternetFolder)));
}

std::optional<QString> firstFreeNumber(xbase::Table& formserv, xbase::Table& formreq,
                                       const QString& internet) {
  // The number starts above the highest of both tables: highest values 12 and 9 give 13, and two
  // empty tables give 0, so "000".
  int n = std::max(highestNumber(formserv, "NUM_FOAUTO"), highestNumber(formreq, "NO_FORM")) + 1;
  // A folder left by a form deleted by hand, or by another program, is not
  // overwritten.
  while (n <= 999 && QFileInfo(QDir(internet).filePath(threeDigits(n))).exists()) ++n;
  // Every number up to 999 is taken, either by rows or by existing folders.
  if (n > 999) return std::nullopt;
  return threeDigits(n);
}

// The translation goes through listText, so the stored value is the line the list file shows.
// NUM_FOAUTO takes the form number set by writeForm.
void setService(xbase::Row& r, const xbase::Table& t, const ServiceRow& s) {
  const auto set = [&](const char* f, const QString& v) { r.setText(t.requireField(f), v); };
  set("LANG", s.lang);
  set("SERVIC_NAM", s.serviceName);
  set("CODE_SER", s.code);
  set("SUPPLI_NUM", s.supplierNum);
  set("COMPAGNY", s.company);
  set("ADRESSE", s.address);
  set("CITY", s.city);
  set("ETAT", s.state);
  set("COUNTRY", s.country);
  set("CP", s.postalCode);
  r.setDate(t.requireField("LOG_DATE"), s.logDate);
  set("SERV_TRADU", listText(s.translation));
  set("NUM_FOAUTO", s.number);
  set("DESCRIPT", s.description);
  set("ADR_WEB", s.webAddress);
}

// This reads back the fields setService writes, without passing the translation through listText.
ServiceRow serviceRowOf(const xbase::RowView& v, const xbase::Table& t) {
  const auto get = [&](const char* f) { return v.text(t.requireField(f)); };
  ServiceRow s;
  s.lang = get("LANG");
  s.serviceName = get("SERVIC_NAM");
  s.code = get("CODE_SER");
  s.supplierNum = get("SUPPLI_NUM");
  s.company = get("COMPAGNY");
  s.address = get("ADRESSE");
  s.city = get("CITY");
  s.state = get("ETAT");
  s.country = get("COUNTRY");
  s.postalCode = get("CP");
  s.logDate = v.date(t.requireField("LOG_DATE"));
  s.translation = get("SERV_TRADU");
  s.number = get("NUM_FOAUTO");
  s.description = get("DESCRIPT");
  s.webAddress = get("ADR_WEB");
  return s;
}

// The translation starts as the service name. The number stays empty until writeForm assigns the
// form's number.
ServiceRow rowFor(const Service& s, const char* lang, const QString& description, const QDate& today) {
  ServiceRow r;
  r.lang = QLatin1String(lang);
  r.serviceName = s.name;
  r.code = s.code;
  r.supplierNum = s.supplierNum;
  r.company = s.company;
  r.address = s.address;
  r.city = s.city;
  r.state = s.state;
  r.country = s.country;
  r.postalCode = s.postalCode;
  r.logDate = today;
  r.translation = s.name;
  r.description = description;
  return r;
}

QByteArray readTemplate(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw Refusal{path, QString::fromLatin1(kMissingTemplate).arg(path)};
  return f.readAll();
}

// The message names where the file is meant to be, under `shownFolder`, rather than the temporary
// folder.
void writeFile(const QString& folder, const char* name, const QByteArray& bytes, const QString& shownFolder) {
  QFile f(QDir(folder).filePath(QLatin1String(name)));
  const QString shown = QDir(shownFolder).filePath(QLatin1String(name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
    throw Refusal{shown, QString::fromLatin1(kCannotWrite).arg(shown)};
}

// The list file of one language: "translation|code" lines.
QByteArray listOf(const std::vector<ServiceRow>& rows, const char* lang, Mode mode) {
  // Rows are kept when their LANG equals the language code exactly, without trimming.
  std::vector<const ServiceRow*> own;
  for (const ServiceRow& r : rows)
    if (r.lang == QLatin1String(lang)) own.push_back(&r);
  // A new form lists its services by code, a modified one by translation.
  std::stable_sort(own.begin(), own.end(), [mode](const ServiceRow* a, const ServiceRow* b) {
    // New forms sort by code as stored and are case-sensitive; modified ones sort by list text in
    // uppercase.
    if (mode == Mode::New) return a->code < b->code;
    return listText(a->translation).toUpper() < listText(b->translation).toUpper();
  });
  QByteArray out;
  for (const ServiceRow* r : own)
    out += (listText(r->translation) + '|' + r->code.trimmed() + "\r\n").toUtf8();
  return out;
}

// SERV_TRADU holds Windows-1252, so a translation in another script is
// stored with "?" in place of its letters. The form's own list files hold
// it whole (UTF-8): a stored translation takes back the listed one of its
// service and language that it is the stored form of.
void recoverTranslations(const QString& dataFolder, const QString& number, std::vector<ServiceRow>& rows) {
  // Only a valid three-digit number leads to a folder to read.
  if (!isFormNumber(number.trimmed())) return;
  const QString folder = QDir(internetFolder(dataFolder)).filePath(number.trimmed());
  std::map<QString, std::vector<std::pair<QString, QString>>> lists;  // by language: (code, text)
  for (ServiceRow& r : rows) {
    // Only a translation containing '?' can be the stored form of one the list holds whole.
    if (!r.translation.contains(u'?')) continue;
    const bool english = r.lang.trimmed() == QLatin1String(kEnglish);
    // A language's list file is read once. When the file cannot be opened, its list stays empty
    // and the read is tried again for the next row.
    auto& list = lists[r.lang];
    if (list.empty()) {
      QFile f(QDir(folder).filePath(QLatin1String(english ? kEnglishList : kFrenchList)));
      if (!f.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& line : f.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // The code follows the last bar. A line needs text before the bar, so bar > 0, to be kept.
        const qsizetype bar = text.lastIndexOf(u'|');
        if (bar > 0) list.emplace_back(text.mid(bar + 1).trimmed(), text.left(bar));
      }
    }
    const QByteArray stored = cp1252::fromUnicode(r.translation.trimmed());
    for (const auto& [code, text] : list) {
      if (code == r.code.trimmed() && cp1252::fromUnicode(text.trimmed()) == stored) {
        r.translation = text;
        break;
      }
    }
  }
}

// Removes a folder this writer made or replaced; links inside are removed,
// never followed.
void removeTree(const QString& path) {
  // An empty path is skipped, since QDir of an empty path is the current folder.
  if (!path.isEmpty()) QDir(path).removeRecursively();
}

}  // namespace

QString Languages::code() const {
  // Both languages ticked, or neither, give the bilingual code.
  if (english == french) return QLatin1String(kBilingual);
  return QLatin1String(english ? kEnglish : kFrench);
}

// English alone clears french, French alone clears english, and any other code leaves both flags
// as they are. For any other code, frenchByDefault is set when defLang is 1.
Languages Languages::fromCode(const QString& lang, int defLang) {
  Languages l;
  const QString c = lang.trimmed();
  if (c == QLatin1String(kEnglish)) {
    l.french = false;
  } else if (c == QLatin1String(kFrench)) {
    l.english = false;
  } else {
    l.frenchByDefault = defLang == 1;
  }
  return l;
}

schema::RuleResult<std::vector<Service>> readServices(const QString& dataFolder) {
  // Only live rows are kept, sorted by code as stored. Equal codes keep their record order.
  return schema::attempt([&] {
    auto t = open(dataFolder, "services");
    std::vector<Service> out;
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView v = s.view();
      if (v.deleted()) continue;
      const auto get = [&](const char* f) { return v.text(t->requireField(f)); };
      out.push_back({get("CODE_SER"), get("SERVIC_NAM"), get("COMPAGNY"), get("ADRESSE"), get("CITY"),
                     get("ETAT"), get("COUNTRY"), get("CP"), get("SUPPLI_NUM")});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Service& a, const Service& b) { return a.code < b.code; });
    return out;
  });
}

Colours defaultColours() {
  return {QStringLiteral("$000000C4"), QStringLiteral("$00C9EAF8"), QStringLiteral("$002E5B00"),
          QStringLiteral("$FFFFFFFF"), QStringLiteral("$00E9F7FC"), QStringLiteral("$FFFFFFFF")};
}

// The text is either "$" followed by hex or a decimal number, and a text that does not parse gives
// a default Rgb. With the high bit set, the low byte is a system colour index: decimal -2147483643
// is 0x80000005, giving index 5. Otherwise red is the low byte, so "$000000FF" gives red 255.
Rgb colourOf(const QString& stored) {
  const QString t = stored.trimmed();
  bool ok = false;
  quint32 v = 0;
  if (t.startsWith(QLatin1Char('$')))
    v = t.mid(1).toUInt(&ok, 16);
  else
    v = quint32(t.toInt(&ok));
  if (!ok) return {};
  if (v & 0x80000000u) return systemColour(int(v & 0xFF));
  return {int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)};
}

QString ColorToHtml(Rgb c) {
  // The result is lowercase, as in "#ff0000" for red 255.
  return QString::asprintf("#%.2x%.2x%.2x", unsigned(c.red), unsigned(c.green), unsigned(c.blue));
}

QString ColorToDelphiHex(Rgb c) {
  // The bytes go blue, green, red, the layout colourOf reads, so red 255 gives "$000000ff".
  return QString::asprintf("$00%.2x%.2x%.2x", unsigned(c.blue), unsigned(c.green), unsigned(c.red));
}

schema::RuleResult<std::vector<FormRecord>> readForms(const QString& dataFolder) {
  // The proxy password is decrypted with the installation's user password key. The forms are
  // sorted by number text.
  return schema::attempt([&] {
    auto t = open(dataFolder, "formreq");
    const QByteArray key = platform::Installation::current().userPasswordKey();
    std::vector<FormRecord> out;
    for (xbase::Scanner s(*t); s.next();) {
      const xbase::RowView v = s.view();
      if (v.deleted()) continue;
      const auto get = [&](const char* f) { return v.text(t->requireField(f)); };
      FormRecord r;
      r.recno = s.recno();
      r.number = get("NO_FORM");
      r.description = get("DESCRIPT");
      r.lang = get("LANG");
      r.defLang = int(v.integer(t->requireField("DEFLANG")));
      r.path = get("EMAILEXPFO");
      r.code = get("CODE_SER");
      r.company = get("COMPAGNY");
      r.companyNumber = get("COMP_NUMB");
      r.colours = {get("VARPANEL1"), get("VARPANEL2"), get("VARCOLORCO"),
                   get("VARCOLOR1"), get("VARCOLOR2"), get("VARLABEL")};
      r.proxy = v.logical(t->requireField("PROXY"));
      r.proxyHost = get("PHOST");
      r.proxyUser = get("PUSER");
      r.proxyPort = get("PPORT");
      r.proxyPassword =
          cp1252::toUnicode(platform::DecrypteChaine(v.bytes(t->requireField("PPWD")).trimmed(), key));
      r.proxyType = get("PTYPECON").toInt();
      out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FormRecord& a, const FormRecord& b) { return a.number < b.number; });
    return out;
  });
}

schema::RuleResult<std::vector<ServiceRow>> readServiceRows(const QString& dataFolder,
                                                            const QString& number) {
  // Each row found is re-read in full. Translations are then restored from the form's list files.
  return schema::attempt([&] {
    auto t = open(dataFolder, "formserv");
    std::vector<ServiceRow> out;
    xbase::Row row(*t);
    for (std::uint32_t recno : rowsOf(*t, "NUM_FOAUTO", number)) {
      t->readRecord(recno, row);
      out.push_back(serviceRowOf(row, *t));
    }
    recoverTranslations(dataFolder, number, out);
    return out;
  });
}

// One row is made per service and ticked language, English before French.
std::vector<ServiceRow> newServiceRows(const std::vector<Service>& chosen, const Languages& languages,
                                       const QString& description, const QDate& today) {
  std::vector<ServiceRow> out;
  for (const Service& s : chosen) {
    if (languages.english) out.push_back(rowFor(s, kEnglish, description, today));
    if (languages.french) out.push_back(rowFor(s, kFrench, description, today));
  }
  return out;
}

// Stored rows are kept when their language is still ticked and their trimmed code is not in
// `removed`, with their date set to today. They are sorted by name plus company, ignoring case.
// Each chosen service then gets a new row for every ticked language it lacks, French before
// English.
std::vector<ServiceRow> modifiedServiceRows(const std::vector<ServiceRow>& stored,
                                            const QSet<QString>& removed, const std::vector<Service>& chosen,
                                            const Languages& languages, const QString& description,
                                            const QDate& today) {
  const auto ticked = [&](const QString& lang) {
    return (languages.english && lang == QLatin1String(kEnglish)) ||
           (languages.french && lang == QLatin1String(kFrench));
  };
  std::vector<ServiceRow> out;
  for (const ServiceRow& r : stored) {
    if (!ticked(r.lang.trimmed()) || removed.contains(r.code.trimmed())) continue;
    ServiceRow copy = r;
    copy.logDate = today;
    out.push_back(copy);
  }
  std::stable_sort(out.begin(), out.end(), [](const ServiceRow& a, const ServiceRow& b) {
    return (a.serviceName + a.company).toUpper() < (b.serviceName + b.company).toUpper();
  });
  const auto has = [&](const QString& code, const char* lang) {
    return std::any_of(out.begin(), out.end(), [&](const ServiceRow& r) {
      return sameKey(r.code, code) && r.lang.trimmed() == QLatin1String(lang);
    });
  };
  for (const Service& s : chosen) {
    for (const char* lang : {kFrench, kEnglish}) {
      if (!ticked(QLatin1String(lang)) || has(s.code, lang)) continue;
      out.push_back(rowFor(s, lang, description, today));
    }
  }
  return out;
}

// At each position the longest placeholder matching there, ignoring case, is replaced. Text that
// comes from a value is not scanned again.
QString substitute(const QString& text, const std::vector<Placeholder>& placeholders) {
  QString out;
  out.reserve(text.size());
  const QStringView all(text);
  qsizetype i = 0;
  while (i < text.size()) {
    const Placeholder* best = nullptr;
    for (const Placeholder& p : placeholders) {
      // A placeholder no longer than the best match so far is skipped, so of two of equal length
      // the earlier one wins.
      if (p.text.isEmpty() || (best && best->text.size() >= p.text.size())) continue;
      if (all.mid(i).startsWith(p.text, Qt::CaseInsensitive)) best = &p;
    }
    if (best) {
      out += best->value;
      i += best->text.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::vector<Placeholder> pagePlaceholders(const QString& receiveAddress, const QString& errorAddress,
                                          const Languages& languages, const ServiceRow& company) {
  QString en1, fr1;
  // With both languages, en1 becomes "b" and fr1 the default language. With one language, both
  // take its code.
  if (languages.both()) {
    en1 = QStringLiteral("b");
    fr1 = languages.frenchByDefault ? QStringLiteral("fr") : QStringLiteral("en");
  } else {
    en1 = fr1 = languages.french ? QStringLiteral("fr") : QStringLiteral("en");
  }
  const bool frenchOnly = languages.french && !languages.english;
  const QString name = company.company.trimmed();
  // Only the company name and this line are HTML-escaped. The two addresses go in as they are,
  // having passed isSafeAddress in writeForm.
  const QString line = name + ' ' + company.address.trimmed() + ' ' + company.city.trimmed() + ' ' +
                       company.state.trimmed() + "( " + company.country.trimmed() + " ) CP " +
                       company.postalCode.trimmed() + ' ' + company.city.trimmed();
  return {{QLatin1String(kSampleReceiveAddress), receiveAddress},
          {QLatin1String(kSampleErrorAddress), errorAddress},
          {QStringLiteral("en1"), en1},
          {QStringLiteral("fr1"), fr1},
          {QStringLiteral("Demande1"),
           frenchOnly ? QStringLiteral("Demande de service") : QStringLiteral("Work order")},
          {QStringLiteral("Your company"), htmlEscaped(name)},
          {QStringLiteral("Votre compagnie"), htmlEscaped(name)},
          {QLatin1String(kSampleAddressLine), htmlEscaped(line)}};
}

std::vector<Placeholder> stylePlaceholders(const Colours& c) {
  // Each sample colour of the style template is replaced by a stored colour in HTML form.
  const auto html = [](const QString& stored) { return ColorToHtml(colourOf(stored)); };
  return {{QStringLiteral("#FFCC33"), html(c.panel2)},  {QStringLiteral("#CC0000"), html(c.panel1)},
          {QStringLiteral("#009900"), html(c.colorCo)}, {QStringLiteral("#000022"), html(c.color2)},
          {QStringLiteral("#FFFF99"), html(c.color1)},  {QStringLiteral("#FF3399"), html(c.label)}};
}

bool isSafeAddress(const QString& address) {
  // The pattern allows only dotted words of letters, digits and a few signs on each side of one
  // '@'. Quotes, spaces and angle brackets fail, and so does an empty address.
  static const QRegularExpression plain(
      QStringLiteral("^[A-Za-z0-9_%+=-]+(\\.[A-Za-z0-9_%+=-]+)*@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*$"));
  return address.size() <= 254 && plain.match(address).hasMatch();
}

schema::RuleResult<std::optional<QString>> nextFormNumber(const QString& dataFolder) {
  // The number is read without the append lock. writeForm takes a number again under that lock
  // before using it.
  return schema::attempt([&] {
    auto serv = open(dataFolder, "formserv");
    auto req = open(dataFolder, "formreq");
    return firstFreeNumber(*serv, *req, internetFolder(dataFolder));
  });
}

// For example, folder "/data/Internet/007/" with drive "/data" gives "Internet/007/".
QString storedFolderText(const QString& dataFolder, const QString& dataDrive, const QString& number) {
  QString folder = QDir::cleanPath(internetFolder(dataFolder)) + '/' + number + '/';
  const QString drive = dataDrive.isEmpty() ? QString() : QDir::cleanPath(dataDrive) + '/';
  if (!drive.isEmpty() && folder.startsWith(drive)) folder = folder.mid(drive.size());
  return folder;
}

schema::RuleResult<WrittenForm> writeForm(const Places& places, const FormRequest& request,
                                          const QDateTime& now) {
  return guarded<WrittenForm>([&]() -> WrittenForm {
    // An empty form is refused. A modified form needs a valid number, because that number names
    // its folder.
    if (request.rows.empty()) throw Refusal{{}, QString::fromLatin1(kNoServiceRow)};
    const bool modify = request.mode == Mode::Modify;
    if (modify && !isFormNumber(request.number))
      throw Refusal{{}, QString::fromLatin1(kCannotWrite).arg(request.number)};

    // Everything read before anything is written.
    const platform::settings::Pop3Values pop3 = platform::settings::SharedSettings(places.dataFolder).pop3();
    // Both addresses are checked here because pagePlaceholders inserts them without escaping.
    for (const QString& a : {pop3.emailReceiveForm, pop3.emailSendFormError})
      if (!isSafeAddress(a)) throw Refusal{{}, QString::fromLatin1(kBadAddress).arg(a)};
    const QString templates =
        platform::resolvePath(places.programFolder, QString::fromLatin1(kTemplateFolder))
            .value_or(QDir(places.programFolder).filePath(QLatin1String(kTemplateFolder)));
    std::map<const char*, QByteArray> source;
    for (const char* name : {kPageFile, kStyleFile, kScriptFile, kRequestFile}) {
      const QString path = platform::childPath(templates, QString::fromLatin1(name))
                               .value_or(QDir(templates).filePath(QLatin1String(name)));
      // Each of the four templates must exist as a file before anything is written.
      if (!QFileInfo(path).isFile()) throw Refusal{path, QString::fromLatin1(kMissingTemplate).arg(path)};
      source[name] = readTemplate(path);
    }

    const QString internet = internetFolder(places.dataFolder);
    if (!QDir().mkpath(internet)) throw Refusal{internet, QString::fromLatin1(kCannotWrite).arg(internet)};

    auto formserv = open(places.dataFolder, "formserv");
    auto formreq = open(places.dataFolder, "formreq");
    // A new form's number is taken, and its rows stored, under formserv's
    // append lock: two workstations never write the same form.
    if (!modify) formserv->lockAppend();
    struct Unlock {
      xbase::Table* t;
      ~Unlock() {
        if (t) t->unlockAppend();
      }
    } unlock{modify ? nullptr : formserv.get()};
    QString number = request.number;
    if (!modify) {
      const auto free = firstFreeNumber(*formserv, *formreq, internet);
      if (!free) throw Refusal{{}, QString::fromLatin1(kNoNumberLeft)};
      number = *free;
    }
    const QString target = QDir(internet).filePath(number);

    // The files, made beside their place.
    QTemporaryDir made(
        QDir(internet).filePath(QStringLiteral(".form-") + number + QStringLiteral("-XXXXXX")));
    if (!made.isValid()) throw Refusal{internet, QString::fromLatin1(kCannotWrite).arg(internet)};
    // A temporary folder is the owner's alone; the form folder is published
    // by a web server that may run as another user, so it takes the modes
    // any new folder of the data folder gets.
    if (::chmod(QFile::encodeName(made.path()).constData(), mode_t(platform::newFolderMode())) != 0)
      throw Refusal{internet, QString::fromLatin1(kCannotWrite).arg(internet)};
    // The shown row is clamped into range: -1 gives row 0, and 10 with three rows gives row 2.
    const ServiceRow& shown =
        request.rows[std::size_t(std::clamp(request.currentRow, 0, int(request.rows.size()) - 1))];
    const QString page = substitute(
        QString::fromUtf8(source[kPageFile]),
        pagePlaceholders(pop3.emailReceiveForm, pop3.emailSendFormError, request.languages, shown));
    const QString style =
        substitute(QString::fromUtf8(source[kStyleFile]), stylePlaceholders(request.colours));
    std::vector<ServiceRow> rows = request.rows;
    for (ServiceRow& r : rows) r.number = number;
    writeFile(made.path(), kPageFile, (page + "\r\n").toUtf8(), target);
    writeFile(made.path(), kStyleFile, (style + "\r\n").toUtf8(), target);
    // The script and request templates are copied byte for byte. Only page and style are
    // substituted and end in CRLF.
    writeFile(made.path(), kScriptFile, source[kScriptFile], target);
    writeFile(made.path(), kRequestFile, source[kRequestFile], target);
    writeFile(made.path(), kEnglishList, listOf(rows, kEnglish, request.mode), target);
    writeFile(made.path(), kFrenchList, listOf(rows, kFrench, request.mode), target);

    // Into place; a modified form's old folder is kept aside until the rows
    // are stored, so a failure puts it back.
    QString aside;
    const QFileInfo existing(target);
    // An existing target refuses a new form, and it refuses a modification when it is a link or
    // not a folder.
    if (existing.exists() || existing.isSymLink()) {
      if (!modify || existing.isSymLink() || !existing.isDir())
        throw Refusal{target, QString::fromLatin1(kCannotWrite).arg(target)};
      aside = made.path() + QStringLiteral(".old");
      if (!QDir().rename(target, aside)) throw Refusal{target, QString::fromLatin1(kCannotWrite).arg(target)};
    }
    // When the rename fails, the old folder set aside is put back.
    if (!QDir().rename(made.path(), target)) {
      if (!aside.isEmpty()) QDir().rename(aside, target);
      throw Refusal{target, QString::fromLatin1(kCannotWrite).arg(target)};
    }
    std::vector<std::uint32_t> appended;
    try {
      // The old rows of a modified form go only once its new ones are in.
      const std::vector<std::uint32_t> old =
          modify ? rowsOf(*formserv, "NUM_FOAUTO", number) : std::vector<std::uint32_t>{};
      xbase::Row r(*formserv);
      for (const ServiceRow& s : rows) {
        r.clear();
        setService(r, *formserv, s);
        appended.push_back(formserv->append(r));
      }
      for (std::uint32_t recno : old) deleteIfStill(*formserv, recno, "NUM_FOAUTO", number);

      xbase::Row f(*formreq);
      std::uint32_t recno = 0;
      // A modified form updates its formreq row when one is found. Otherwise, as for a new form, a
      // row is appended.
      if (modify) {
        const auto found = rowsOf(*formreq, "NO_FORM", number);
        if (!found.empty()) recno = found.front();
      }
      if (recno) {
        formreq->lockRecord(recno);
        formreq->readRecord(recno, f);
      }
      struct UnlockRecord {
        xbase::Table& t;
        std::uint32_t r;
        ~UnlockRecord() {
          if (r) t.unlockRecord(r);
        }
      } unlockRecord{*formreq, recno};
      const auto set = [&](const char* field, const QString& v) {
        f.setText(formreq->requireField(field), v);
      };
      set("NO_FORM", number);
      set("EMAILEXPFO", storedFolderText(places.dataFolder, places.dataDrive, number));
      set("CODE_SER", request.lastService.code);
      set("COMPAGNY", request.lastService.company);
      set("COMP_NUMB", request.lastService.supplierNum);
      // LOG_DATE takes today's date at midnight.
      f.setDateTime(formreq->requireField("LOG_DATE"), now.date(), QTime(0, 0));
      set("DESCRIPT", request.description);
      set("VARCOLOR2", request.colours.color2);
      set("VARCOLOR1", request.colours.color1);
      set("VARCOLORCO", request.colours.colorCo);
      set("VARPANEL1", request.colours.panel1);
      set("VARPANEL2", request.colours.panel2);
      set("VARLABEL", request.colours.label);
      set("LANG", request.languages.code());
      // DEFLANG is written only when both languages are ticked; otherwise it keeps the value read,
      // if any.
      if (request.languages.both())
        f.setNumber(formreq->requireField("DEFLANG"), request.languages.frenchByDefault ? 1 : 0);
      if (recno)
        formreq->update(recno, f);
      else
        formreq->append(f);
    } catch (...) {
      // Each appended row is marked deleted on its own, with errors swallowed, so every row is
      // tried. The new folder is then removed, the old one restored, and the error rethrown for
      // guarded to report.
      for (std::uint32_t recno : appended) {
        try {
          formserv->setDeleted(recno, true);
        } catch (...) {
        }
      }
      removeTree(target);
      if (!aside.isEmpty()) QDir().rename(aside, target);
      throw;
    }
    // Entries of the old folder that the new one lacks are moved over by name. Links are moved as
    // links.
    if (!aside.isEmpty()) {
      // What the administrator added to the folder beside the form's files stays.
      const QDir old(aside);
      for (const QString& name :
           old.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!QFileInfo::exists(QDir(target).filePath(name)) &&
            !QFileInfo(QDir(target).filePath(name)).isSymLink())
          QDir().rename(old.filePath(name), QDir(target).filePath(name));
      removeTree(aside);
    }
    // The returned folder ends in a slash.
    return WrittenForm{number, target + '/'};
  });
}

schema::RuleResult<DeleteReport> deleteForm(const QString& dataFolder, std::uint32_t recno,
                                            const QString& number) {
  // Files are removed only from the form's own folder, and subfolders are skipped. Any subfolder
  // or failed file therefore makes rmdir fail, and folderDeleted stays false.
  return schema::attempt([&] {
    DeleteReport report;
    const QString internet = internetFolder(dataFolder);
    const QString folder = QDir(internet).filePath(number);
    const QFileInfo info(folder);
    // Only a folder of the form's own: its number, right in Internet, and
    // not a link to somewhere else.
    const bool own = isFormNumber(number) && info.exists() && info.isDir() && !info.isSymLink();
    if (own) {
      QDir dir(folder);
      const auto entries = dir.entryInfoList(
          QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink()) continue;
        // The owner's read and write rights are added before removal, but not through links.
        if (!e.isSymLink())
          QFile::setPermissions(e.filePath(),
                                e.permissions() | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
        if (!QFile::remove(e.filePath()))
          report.fileFailures << QString::fromLatin1(kUnableToDeleteFile).arg(folder + '/', e.fileName());
      }
      report.folderDeleted = QDir(internet).rmdir(number);
    }
    report.folderMessage =
        QString::fromLatin1(report.folderDeleted ? kFolderDeleted : kCannotDeleteFolder).arg(folder);

    // The rows are deleted whether or not the folder went.
    auto formserv = open(dataFolder, "formserv");
    for (std::uint32_t r : rowsOf(*formserv, "NUM_FOAUTO", number))
      deleteIfStill(*formserv, r, "NUM_FOAUTO", number);
    auto formreq = open(dataFolder, "formreq");
    xbase::Row row(*formreq);
    std::uint32_t target = 0;
    // The given recno is used when it is in range and still holds the number. Otherwise the first
    // live row holding it is searched for.
    if (recno > 0 && recno <= formreq->recordCount()) {
      formreq->readRecord(recno, row);
      if (!row.deleted() && sameKey(row.text(formreq->requireField("NO_FORM")), number)) target = recno;
    }
    if (!target) {
      const auto found = rowsOf(*formreq, "NO_FORM", number);
      if (!found.empty()) target = found.front();
    }
    if (target) deleteIfStill(*formreq, target, "NO_FORM", number);
    return report;
  });
}

}  // namespace velm::exchange::forms
