// The on-line form as a web site runs it: the page made by the form writer,
// copied to a PHP server (php -S), filled in a headless chromium, its mail
// delivered by the site's sendmail into the mailbox of a real POP3 server,
// collected by the messenger's check into table Import.
//
// One browser for the whole binary: ctest runs it as a single test.
#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>

#include "Browser.h"
#include "exchange/InternetTransfer.h"
#include "exchange/OnlineForms.h"
#include "net/mimereader.h"
#include "platform/richtext.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "rezuzezov/MailboxCheck.h"
#include "rezuzezov/RequestImport.h"
#include "rezuzezov/RequestLine.h"
#include "schema/datafolder.h"
#include "testing/testutil.h"
#include "xbase/table.h"

// Failures show texts, not bytes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '[' << l.join("\", \"").toStdString() << ']';
}

namespace velm::web {
namespace {

namespace forms = exchange::forms;

using Fields = std::vector<std::pair<QString, QString>>;

std::map<QString, QString> readPairs(const QString& path) {
  std::map<QString, QString> out;
  for (const QByteArray& line : testing::readFile(path).split('\n')) {
    const qsizetype blank = line.indexOf(' ');
    if (blank > 0)
      out[QString::fromUtf8(line.left(blank))] = QString::fromUtf8(line.mid(blank + 1).trimmed());
  }
  return out;
}

QString webDir() { return QStringLiteral(VELM_WEB_DIR); }

// A field's text or memo text as stored, trailing blanks dropped.
QString shownText(const xbase::Table& t, const xbase::Row& r, int f) {
  return platform::withoutTrailingBlanks(t.field(f).type == 'M' ? r.memoText(f) : r.text(f));
}

constexpr char kMailbox[] = "velcourier@velmorant.test";
constexpr char kErrorAddress[] = "bounces@velmorant.test";

// What the administrator chooses in the wizard.
struct FormSpec {
  forms::Languages languages;
  QStringList codes = {"A01"};
  QString company;                         // of the service shown, when set
  std::map<QString, QString> translation;  // by "code lang" ("A01 0001")
};

struct Reply {
  int status = 0;
  QString body;
};

// The browser, started by the first test that needs it and ended with the
// test program, while Qt is still up.
std::unique_ptr<Browser> theBrowser;
Browser& browser() {
  if (!theBrowser) theBrowser = std::make_unique<Browser>();
  return *theBrowser;
}
class BrowserEnd : public ::testing::Environment {
 public:
  void TearDown() override { theBrowser.reset(); }
};
[[maybe_unused]] const auto* const browserEnd = ::testing::AddGlobalTestEnvironment(new BrowserEnd);

class WebFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    web_ = readPairs(webDir() + "/state");
    pop3_ = readPairs(QStringLiteral(VELM_POP3_DIR "/ports"));
    ASSERT_FALSE(web_["http"].isEmpty()) << "web fixture missing in " << webDir().toStdString();
    ASSERT_FALSE(pop3_["pop3"].isEmpty()) << "dovecot fixture missing";
    for (const char* sub : {"new", "cur"}) {
      QDir d(pop3_["maildir"] + "/" + sub);
      for (const QString& f : d.entryList(QDir::Files)) d.remove(f);
    }
    QFile::remove(webDir() + "/refuse");
    data_ = std::make_unique<QTemporaryDir>();
    folder_ = data_->path() + "/";
    schema::DataFolderOptions o;
    o.services = {{"A01", "Buildings"}, {"B02", "Finances"}};
    schema::buildDataFolder(folder_, o);
  }
  void TearDown() override {
    QFile::remove(webDir() + "/refuse");
    for (const QString& site : sites_) QDir(site).removeRecursively();
  }

  // A form made by the form writer from the delivered templates, with the
  // test servers' addresses in the shared settings; its folder.
  QString makeForm(const FormSpec& spec) {
    platform::settings::SharedSettings ini(folder_);
    platform::settings::Pop3Values pop3 = ini.pop3();
    pop3.emailReceiveForm = kMailbox;
    pop3.emailSendFormError = kErrorAddress;
    EXPECT_TRUE(ini.writeMailServers(pop3, ini.smtp()));
    const auto services = forms::readServices(folder_);
    EXPECT_TRUE(services.ok()) << services.message().toStdString();
    std::vector<forms::Service> chosen;
    for (const forms::Service& s : services.value())
      if (spec.codes.contains(s.code.trimmed())) chosen.push_back(s);
    forms::FormRequest r;
    r.description = "Web test";
    r.languages = spec.languages;
    r.rows = forms::newServiceRows(chosen, spec.languages, r.description, QDate::currentDate());
    for (forms::ServiceRow& row : r.rows) {
      const auto t = spec.translation.find(row.code.trimmed() + " " + row.lang);
      if (t != spec.translation.end()) row.translation = t->second;
      if (!spec.company.isNull()) row.company = spec.company;
    }
    return write(r, chosen);
  }

  // The form's folder, once written with the last of `chosen` as its service.
  QString write(forms::FormRequest& r, const std::vector<forms::Service>& chosen) {
    r.lastService = chosen.back();
    r.colours = forms::defaultColours();
    const forms::Places places{folder_, QStringLiteral(VELM_SOURCE_DIR "/data/"), {}};
    const auto written = forms::writeForm(places, r);
    EXPECT_TRUE(written.ok()) << written.message().toStdString();
    return written.ok() ? written.value().folder : QString();
  }

  // Form `number` changed in the wizard's way: its stored rows read back,
  // the same services and languages kept, the form written again.
  QString changeForm(const QString& number, const FormSpec& spec) {
    const auto stored = forms::readServiceRows(folder_, number);
    EXPECT_TRUE(stored.ok()) << stored.message().toStdString();
    const auto services = forms::readServices(folder_);
    std::vector<forms::Service> chosen;
    for (const forms::Service& s : services.value())
      if (spec.codes.contains(s.code.trimmed())) chosen.push_back(s);
    forms::FormRequest r;
    r.mode = forms::Mode::Modify;
    r.number = number;
    r.description = "Web test, changed";
    r.languages = spec.languages;
    r.rows = forms::modifiedServiceRows(stored.value(), {}, chosen, spec.languages, r.description,
                                        QDate::currentDate());
    return write(r, chosen);
  }

  // The form folder published under `name` on the web server, as the
  // administrator copies it there.
  QString publish(const QString& formFolder, const QString& name) {
    const QString site = web_["site"] + "/" + name;
    QDir(site).removeRecursively();
    QDir().mkpath(site);
    for (const QString& f : QDir(formFolder).entryList(QDir::Files))
      EXPECT_TRUE(QFile::copy(formFolder + "/" + f, site + "/" + f)) << f.toStdString();
    sites_ << site;
    return site;
  }
  QString url(const QString& name, const QString& query = {}) const {
    return QStringLiteral("http://127.0.0.1:%1/%2/form_velmorant.php%3")
        .arg(web_.at("http"), name, query.isEmpty() ? QString() : "?" + query);
  }

  // A plain HTTP exchange, as a client other than a browser sends it.
  Reply request(const QString& u, const Fields* post = nullptr) {
    QNetworkAccessManager nam;
    QNetworkRequest r{QUrl(u)};
    QNetworkReply* reply;
    if (post) {
      QByteArray body;
      for (const auto& [k, v] : *post)
        body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(k) + "=" + QUrl::toPercentEncoding(v);
      r.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
      reply = nam.post(r, body);
    } else {
      reply = nam.get(r);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
              QString::fromUtf8(reply->readAll())};
    delete reply;
    return out;
  }

  // The messages in the mailbox, in the order delivered (by the delivery
  // counter "Q<n>" of their Maildir names).
  QList<QByteArray> mails() const {
    static const QRegularExpression counter(QStringLiteral("Q(\\d+)"));
    QList<std::pair<int, QByteArray>> found;
    for (const char* sub : {"new", "cur"}) {
      const QString d = pop3_.at("maildir") + "/" + sub;
      for (const QString& f : QDir(d).entryList(QDir::Files))
        found << std::pair{counter.match(f).captured(1).toInt(), testing::readFile(d + "/" + f)};
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<QByteArray> out;
    for (const auto& m : found) out << m.second;
    return out;
  }

  rezuzezov::CheckReport check(int alreadyImported = 0) {
    net::Pop3Settings s;
    s.host = "127.0.0.1";
    s.port = quint16(pop3_["pop3"].toInt());
    s.user = pop3_["user"];
    s.password = pop3_["password"];
    s.security = net::Pop3Security::None;
    s.timeoutMs = 20000;
    rezuzezov::MailboxCheck c;
    rezuzezov::CheckReport report;
    QEventLoop loop;
    bool done = false;
    QObject::connect(&c, &rezuzezov::MailboxCheck::finished, [&](const rezuzezov::CheckReport& r) {
      report = r;
      done = true;
      loop.quit();
    });
    EXPECT_TRUE(c.start(folder_, s));
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    EXPECT_TRUE(done) << "the check never ended";
    EXPECT_EQ(report.outcome, rezuzezov::CheckReport::Outcome::Done) << report.error.toStdString();
    EXPECT_EQ(report.otherMails, 0) << "mails taken for other mail";
    EXPECT_EQ(report.alreadyImported, alreadyImported);
    return report;
  }

  // Import's live rows, each as its 17 request fields (trailing blanks dropped).
  QList<QStringList> importRows() const {
    QList<QStringList> out;
    auto t = xbase::Table::open(schema::fileIn(folder_, "Import.dbf"));
    xbase::Row r(*t);
    for (std::uint32_t n = 1; n <= t->recordCount(); ++n) {
      t->readRecord(n, r);
      if (r.deleted()) continue;
      QStringList row;
      for (const char* name : rezuzezov::kImportFieldOfColumn) {
        const int f = t->requireField(name);
        row << shownText(*t, r, f);
      }
      out << row;
    }
    return out;
  }

  std::map<QString, QString> web_, pop3_;
  std::unique_ptr<QTemporaryDir> data_;
  QString folder_;
  QStringList sites_;
};

QString phpLint(const QString& file) {
  QProcess php;
  php.setProcessChannelMode(QProcess::MergedChannels);
  php.start("php", {"-l", file});
  php.waitForFinished(120000);
  return php.exitCode() == 0 ? QString() : QString::fromUtf8(php.readAll());
}

// What PHP says of a page that runs with a warning, when it displays them.
bool phpComplains(const QString& html) {
  for (const char* w : {"Warning:", "Notice:", "Deprecated:", "Fatal error:", "Parse error:"})
    if (html.contains(QLatin1String(w))) return true;
  return false;
}

// A page the wizard made lints and runs, in each language choice, and shows
// what the administrator typed as text, whatever it holds.
TEST_F(WebFormTest, GeneratedPagesLintAndShowTheirTextsLiterally) {
  const QString company = QStringLiteral("O'Brien & <Sons> ?>");
  const QString translation = QStringLiteral("Plomberie <b>\"vite\"</b> 'l\u00e0' ?> <?php");
  struct Case {
    const char* name;
    forms::Languages languages;
    const char* lang;   // of the page shown first
    bool languageLink;  // to the other language
  } cases[] = {
      {"english", {true, false, false}, "en", false},
      {"french", {false, true, false}, "fr", false},
      {"both-fr", {true, true, true}, "fr", true},
      {"both-en", {true, true, false}, "en", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormSpec spec;
    spec.languages = c.languages;
    spec.company = company;
    spec.translation = {{"A01 0000", translation}, {"A01 0001", translation}};
    const QString made = makeForm(spec);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(phpLint(made + "/form_velmorant.php"), QString());
    publish(made, c.name);
    const Reply page = request(url(c.name));
    EXPECT_EQ(page.status, 200);
    EXPECT_FALSE(phpComplains(page.body)) << page.body.toStdString();
    EXPECT_TRUE(page.body.contains(QStringLiteral("<html lang=\"%1\">").arg(c.lang)));
    EXPECT_EQ(page.body.contains("id=\"other-language\""), c.languageLink);

    browser().get(url(c.name));
    EXPECT_EQ(browser().text("company"), company);
    EXPECT_EQ(browser().ids("option[value='A01']").size(), 1);
    EXPECT_EQ(browser().text("service").split('\n').value(1), translation);
    EXPECT_TRUE(browser().text("address").startsWith(company + " "))
        << browser().text("address").toStdString();
    EXPECT_FALSE(browser().alertOpen());
  }
}

// Hostile input, by a browser and by a client that sends what it likes:
// each request that is sent is one Import row holding the text as typed,
// less what cannot stand in a request line; a service the form does not
// offer is refused and nothing is sent; the page writes no file.
TEST_F(WebFormTest, HostileInputIsOneImportRowAsTypedOrRefused) {
  FormSpec spec;
  spec.languages = {true, false, false};
  const QString made = makeForm(spec);
  ASSERT_FALSE(made.isEmpty());
  const QString site = publish(made, "hostile");
  const QByteArray requestTxt = testing::readFile(site + "/request.txt");
  const QStringList files = QDir(site).entryList(QDir::Files);

  browser().get(url("hostile"));
  browser().select("service", "A01");
  browser().type("l_name", "<i>Doe</i>");
  browser().type("f_name", QStringLiteral("Zo\u00eb \"Zed\""));
  browser().type("titre", "a|b");
  browser().type("compagny", "<b>Bold</b> & 'Co'");
  browser().type("phone", "555-0100");
  browser().type("email", "jane@example.org");
  browser().type("objet", "<script>alert(1)</script> \"x\"|y");
  browser().type("descript", "first line\n\"2026-01-01 00:00\"|\"A01\"|\"Forged\"");
  browser().click("send");
  EXPECT_EQ(browser().text("sent-object"), "<script>alert(1)</script> xy");
  EXPECT_EQ(browser().text("sent-name"), QStringLiteral("Zo\u00eb Zed <i>Doe</i>"));
  EXPECT_FALSE(browser().alertOpen());
  EXPECT_FALSE(phpComplains(browser().source()));

  const Fields direct = {{"service", "A01"},
                         {"l_name", QString(30, u'A') + "Z"},
                         {"f_name", "Jean\r\n\"2026-01-01 00:00\"|\"A01\"|\"Forged"},
                         {"phone", "1"},
                         {"email", "bad\"@x.org\r\nBcc: victim@x.org"},
                         {"objet", "Direct\rpost"},
                         {"descript", QString(40000, u'd')}};
  const Reply sent = request(url("hostile"), &direct);
  EXPECT_EQ(sent.status, 200);
  EXPECT_TRUE(sent.body.contains("id=\"sent\"")) << sent.body.toStdString();
  EXPECT_TRUE(sent.body.contains(">Jean 2026-01-01 " + QString(15, u'A') + "<")) << sent.body.toStdString();

  // A service of the data folder that this form does not offer, and none at all.
  for (const char* code : {"B02", "ZZZ", ""}) {
    Fields other = direct;
    other[0].second = code;
    const Reply refused = request(url("hostile"), &other);
    EXPECT_EQ(refused.status, 400) << code;
    EXPECT_TRUE(refused.body.contains("id=\"badService\"")) << code;
  }

  const QList<QByteArray> received = mails();
  ASSERT_EQ(received.size(), 2);
  qsizetype bodyAt = 0;
  const net::MimeHeaders first = net::parseHeaders(received[0], &bodyAt);
  EXPECT_EQ(first.value("Reply-To"), "<jane@example.org>");
  EXPECT_EQ(first.value("Content-Transfer-Encoding"), "quoted-printable");
  EXPECT_EQ(first.value("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(net::decodeHeaderText(first.value("Subject")), "Work order: <script>alert(1)</script> xy");
  EXPECT_EQ(first.value("X-MailFrom"), kErrorAddress);  // the envelope sender
  EXPECT_EQ(net::readMessage(received[0]).senderName, QStringLiteral("Zo\u00eb Zed <i>Doe</i>"));
  const net::MimeHeaders second = net::parseHeaders(received[1], &bodyAt);
  EXPECT_EQ(second.value("Reply-To"), QByteArray());
  EXPECT_EQ(second.value("Bcc"), QByteArray());
  for (const QByteArray& m : received) {
    const QString body = net::readMessage(m).bodyText;
    const QStringList lines = rezuzezov::splitLines(body);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& l) { return !rezuzezov::isBlankLine(l); }),
              1)
        << body.left(200).toStdString();
  }

  const rezuzezov::CheckReport report = check();
  EXPECT_EQ(report.requestMails, 2);
  EXPECT_EQ(report.lines.imported, 2);
  EXPECT_EQ(report.lines.rejected, 0);
  const QList<QStringList> rows = importRows();
  ASSERT_EQ(rows.size(), 2);
  const QStringList expected[] = {
      {"", "A01", "<i>Doe</i>", QStringLiteral("Zo\u00eb Zed"), "ab", "<b>Bold</b> & 'Co'", "", "", "", "",
       "", "", "555-0100", "", "jane@example.org", "<script>alert(1)</script> xy",
       "first line 2026-01-01 00:00A01Forged"},
      {"", "A01", QString(15, u'A'), "Jean 2026-01-01", "", "", "", "", "", "", "", "", "1", "",
       "bad@x.org Bcc: victim@x.org", "Direct post", QString(30000, u'd')},
  };
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const QDateTime read = QDateTime::fromString(rows[i][0], "yyyy-MM-dd HH:mm");
    const QDateTime stamp(read.date(), read.time(), Qt::UTC);  // the server's clock, PHP in UTC
    EXPECT_LE(std::abs(stamp.secsTo(QDateTime::currentDateTimeUtc())), 180) << rows[i][0].toStdString();
    QStringList got = rows[i];
    got[0] = "";
    EXPECT_EQ(got, expected[i]);
  }

  EXPECT_EQ(testing::readFile(site + "/request.txt"), requestTxt);
  EXPECT_EQ(QDir(site).entryList(QDir::Files), files);
}

// Nothing is sent, and the requester is told, when a field he must fill is
// blank (the form comes back with what he typed) or the mail host refuses.
TEST_F(WebFormTest, NothingIsSentForAnIncompleteRequestOrARefusingMailHost) {
  FormSpec spec;
  spec.languages = {false, true, false};
  const QString made = makeForm(spec);
  ASSERT_FALSE(made.isEmpty());
  publish(made, "unsent");
  const Fields complete = {
      {"service", "A01"}, {"l_name", "Roy"}, {"f_name", "Luc"}, {"phone", "1"}, {"objet", "x"}};
  Fields blankObject = complete;
  blankObject[4].second = "  \r\n ";
  blankObject[1].second = "Roy <&>";
  struct Case {
    const char* name;
    const Fields& fields;
    bool refuse;
    int status;
    const char* shows;
  } cases[] = {
      {"blank object", blankObject, false, 200, "value=\"Roy &lt;&amp;&gt;\""},
      {"host refuses", complete, true, 500, "Votre demande n&#039;a pu être envoyée"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refuse) testing::writeFile(webDir() + "/refuse", "");
    const Reply r = request(url("unsent"), &c.fields);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.body.contains(QString::fromUtf8(c.shows))) << r.body.toStdString();
    EXPECT_FALSE(r.body.contains("id=\"sent\""));
    EXPECT_TRUE(mails().isEmpty());
  }
}

// Rows of a table of the data folder whose `field` holds `value`, each as
// field name -> text (trailing blanks dropped).
std::vector<std::map<QString, QString>> rowsWhere(const QString& folder, const char* table, const char* field,
                                                  const QString& value) {
  std::vector<std::map<QString, QString>> out;
  auto t = xbase::Table::open(schema::fileIn(folder, std::string(table) + ".dbf"));
  const int key = t->requireField(field);
  xbase::Row r(*t);
  for (std::uint32_t n = 1; n <= t->recordCount(); ++n) {
    t->readRecord(n, r);
    if (r.deleted() || r.text(key).trimmed() != value) continue;
    std::map<QString, QString> row;
    for (int f = 0; f < t->fieldCount(); ++f) {
      row[QString::fromStdString(t->field(f).name)] = shownText(*t, r, f);
    }
    out.push_back(row);
  }
  return out;
}

// A request from the web to the service's request table: the form made by
// the wizard's writer, published, filled in French in chromium, mailed,
// collected by the messenger, transferred. One request, as typed.
TEST_F(WebFormTest, ARequestTypedOnTheWebReachesTheRequestTableAsTyped) {
  FormSpec spec;
  spec.languages = {true, true, true};
  spec.codes = {"A01", "B02"};
  spec.translation = {{"A01 0001", QStringLiteral("B\u00e2timents")}, {"B02 0001", "Finances"}};
  const QString made = makeForm(spec);
  ASSERT_FALSE(made.isEmpty());
  publish(made, "e2e");

  const std::vector<std::pair<const char*, QString>> typed = {
      {"l_name", QStringLiteral("B\u00e9langer")},
      {"f_name", QStringLiteral("H\u00e9l\u00e8ne")},
      {"titre", QStringLiteral("G\u00e9rante")},
      {"compagny", QStringLiteral("\u00c9rabli\u00e8re du Nord")},
      {"adress", "12, rue Saint-Jean"},
      {"office", "305"},
      {"city", QStringLiteral("Qu\u00e9bec")},
      {"etat", "QC"},
      {"country", "Canada"},
      {"cp", "G1R 1N8"},
      {"phone", "+1 418 555-0142"},
      {"phone_ext", "12"},
      {"email", "helene@erabliere.test"},
      {"objet", QStringLiteral("Fen\u00eatre bris\u00e9e au 3e \u00e9tage")},
      {"descript", QStringLiteral("La fen\u00eatre de la salle 305\nest bris\u00e9e.")},
  };
  browser().get(url("e2e"));
  EXPECT_EQ(browser().text("service").split('\n').mid(1),
            QStringList({QStringLiteral("B\u00e2timents"), "Finances"}));
  browser().select("service", "A01");
  for (const auto& [id, text] : typed) browser().type(id, text);
  browser().click("send");
  EXPECT_EQ(browser().text("sent"), QStringLiteral("Merci. Votre demande a \u00e9t\u00e9 envoy\u00e9e."));

  const QList<QByteArray> received = mails();
  ASSERT_EQ(received.size(), 1);
  const net::MailMessage mail = net::readMessage(received[0]);
  EXPECT_EQ(mail.subject, QStringLiteral("Work order: Fen\u00eatre bris\u00e9e au 3e \u00e9tage"));
  EXPECT_EQ(mail.senderAddress, kErrorAddress);
  qsizetype bodyAt = 0;
  EXPECT_EQ(net::parseHeaders(received[0], &bodyAt).value("Reply-To"), "<helene@erabliere.test>");

  const rezuzezov::CheckReport report = check();
  EXPECT_EQ(report.requestMails, 1);
  EXPECT_EQ(report.lines.imported, 1);
  const QList<QStringList> imported = importRows();
  ASSERT_EQ(imported.size(), 1);
  QStringList expected = {imported[0][0], "A01"};
  for (const auto& [id, text] : typed) expected << QString(text).replace(u'\n', u' ');
  EXPECT_EQ(imported[0], expected);

  const auto moved = exchange::transferAllRequests(
      folder_, "A01", [](const QString& plain) { return ("{\\rtf1 " + plain + "}").toLatin1(); });
  ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
  ASSERT_EQ(moved.value().numbers.size(), 1);
  EXPECT_TRUE(moved.value().refusals.isEmpty());
  const auto requests = rowsWhere(folder_, "A01REQ", "CODE_SERV", "A01");
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.at("NO1"), moved.value().numbers[0]);
  EXPECT_EQ(r.at("L_NAME"), QStringLiteral("B\u00e9langer"));
  EXPECT_EQ(r.at("F_NAME"), QStringLiteral("H\u00e9l\u00e8ne"));
  EXPECT_EQ(r.at("COMPAGNY"), QStringLiteral("\u00c9rabli\u00e8re du Nord"));
  EXPECT_EQ(r.at("OBJET"), QStringLiteral("Fen\u00eatre bris\u00e9e au 3e \u00e9tage"));
  EXPECT_EQ(r.at("DESCRIPTIO"), QStringLiteral("{\\rtf1 La fen\u00eatre de la salle 305 est bris\u00e9e.}"));
  const auto people = rowsWhere(folder_, "clients", "CLIENT_NUM", r.at("CLIENT_NUM"));
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].at("EMAIL"), "helene@erabliere.test");
  EXPECT_EQ(people[0].at("FUNCTION"), QStringLiteral("G\u00e9rante"));
  EXPECT_EQ(people[0].at("PHONE_OFFI"), "4185550142");
  EXPECT_TRUE(importRows().isEmpty());
}

// A telephone typed with its extension in words, longer than the list's
// field: the form takes it, the messenger carries it whole, the person gets
// the number and the extension; one without a number is refused with its
// reason and its request stays in the list.
TEST_F(WebFormTest, ATelephoneTypedWithItsExtensionReachesThePersonWhole) {
  FormSpec spec;
  spec.languages = {true, false, false};
  const QString made = makeForm(spec);
  ASSERT_FALSE(made.isEmpty());
  publish(made, "phones");
  for (const auto& [name, phone] : {std::pair{"Poste", "514 555-0100 poste 22"}, std::pair{"Nonumber", "x12"}}) {
    browser().get(url("phones"));
    browser().select("service", "A01");
    browser().type("l_name", name);
    browser().type("f_name", "Ann");
    browser().type("phone", phone);
    browser().type("objet", "Leak");
    browser().click("send");
    EXPECT_FALSE(browser().text("sent").isEmpty()) << name;
  }
  const rezuzezov::CheckReport report = check();
  EXPECT_EQ(report.lines.imported, 2);
  const auto moved = exchange::transferAllRequests(folder_, "A01", [](const QString& t) { return t.toLatin1(); });
  ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
  EXPECT_EQ(moved.value().numbers.size(), 1);
  ASSERT_EQ(moved.value().refusals.size(), 1);
  EXPECT_TRUE(moved.value().refusals[0].contains("the telephone \"x12\" cannot be stored (it holds no number)"))
      << moved.value().refusals[0].toStdString();
  const auto people = rowsWhere(folder_, "clients", "L_NAME", "Poste");
  ASSERT_EQ(people.size(), 1u);
  EXPECT_EQ(people[0].at("PHONE_OFFI"), "5145550100");
  EXPECT_EQ(people[0].at("PHONE_EXT"), "22");
  EXPECT_EQ(importRows().size(), 1);
}

// A request typed in Greek, as a new user would: it arrives whole in the
// request's description, under a new person although an existing client
// whose name the tables also hold as "?" shares its telephone, and the line
// as sent is kept; the same mail delivered twice gives one row.
TEST_F(WebFormTest, AGreekRequestArrivesWholeUnderANewPersonAndOnceWhenMailedTwice) {
  {
    auto clients = xbase::Table::open(schema::fileIn(folder_, "clients.dbf"));
    xbase::Row r(*clients);
    r.setText(clients->requireField("CLIENT_NUM"), "00000900");
    r.setText(clients->requireField("L_NAME"), QStringLiteral("Παπαδόπουλος"));
    r.setText(clients->requireField("F_NAME"), QStringLiteral("Νίκος"));
    r.setText(clients->requireField("PHONE_OFFI"), "2105550100");
    r.setText(clients->requireField("COMP_NUMB"), "00000015");
    clients->append(r);
  }
  FormSpec spec;
  spec.languages = {true, false, false};
  const QString made = makeForm(spec);
  ASSERT_FALSE(made.isEmpty());
  publish(made, "greek");
  const QString description = QStringLiteral("Η πόρτα του γραφείου 3 δεν κλείνει. 谢谢 ✓");
  browser().get(url("greek"));
  browser().select("service", "A01");
  browser().type("l_name", QStringLiteral("Γεωργίου"));
  browser().type("f_name", QStringLiteral("Μαρία"));
  browser().type("phone", "210 555 0100");
  browser().type("objet", QStringLiteral("Πόρτα"));
  browser().type("descript", description);
  browser().click("send");
  EXPECT_FALSE(browser().text("sent").isEmpty());

  // The relay delivers the same mail a second time: another file, another unique id.
  const QString inbox = pop3_["maildir"] + "/new";
  const QStringList delivered = QDir(inbox).entryList(QDir::Files);
  ASSERT_EQ(delivered.size(), 1);
  ASSERT_TRUE(QFile::copy(inbox + "/" + delivered[0], inbox + "/" + delivered[0] + ".again"));

  const rezuzezov::CheckReport report = check(1);
  EXPECT_EQ(report.requestMails, 1);
  EXPECT_EQ(report.lines.imported, 1);
  EXPECT_EQ(report.lines.keptWhole, 1);
  EXPECT_TRUE(mails().isEmpty());
  const QList<QStringList> imported = importRows();
  ASSERT_EQ(imported.size(), 1);
  const QByteArray kept = testing::readFile(rezuzezov::rejectedFilePath(folder_));
  EXPECT_TRUE(QString::fromUtf8(kept).contains(QStringLiteral("\"Γεωργίου\"|\"Μαρία\"")))
      << kept.toStdString();

  const auto moved = exchange::transferAllRequests(
      folder_, "A01", [](const QString& plain) { return ("{\\rtf1 " + plain + "}").toLatin1(); });
  ASSERT_TRUE(moved.ok()) << moved.message().toStdString();
  ASSERT_EQ(moved.value().numbers.size(), 1);
  EXPECT_EQ(moved.value().clientsCreated, 1);
  const auto requests = rowsWhere(folder_, "A01REQ", "CODE_SERV", "A01");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].at("DESCRIPTIO"), QString::fromLatin1(platform::plainTextAsRtf(description)));
  EXPECT_NE(requests[0].at("CLIENT_NUM"), "00000900");
  EXPECT_EQ(rowsWhere(folder_, "clients", "PHONE_OFFI", "2105550100").size(), 2u);
}

// A translation in a script the tables lack is shown whole by the page, and
// still after the form was changed in the wizard and written again.
TEST_F(WebFormTest, TranslationsInOtherScriptsSurviveAChangeOfTheForm) {
  FormSpec spec;
  spec.languages = {true, true, true};
  spec.codes = {"A01", "B02"};
  const QString greek = QStringLiteral("Κτίρια"), chinese = QStringLiteral("财务 ✓");
  spec.translation = {{"A01 0001", greek}, {"B02 0001", chinese}};
  const QString made = makeForm(spec);
  ASSERT_FALSE(made.isEmpty());
  const QString number = QDir(made).dirName();
  for (int change = 0; change < 2; ++change) {
    SCOPED_TRACE(change);
    const QString changed = changeForm(number, spec);
    ASSERT_EQ(QDir(changed).dirName(), number);
    const QString name = QStringLiteral("changed%1").arg(change);
    publish(changed, name);
    browser().get(url(name));
    EXPECT_EQ(browser().text("service").split('\n').mid(1), QStringList({greek, chinese}));
  }
}

}  // namespace
}  // namespace velm::web
