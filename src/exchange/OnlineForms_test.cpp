/*
 * Tests of writing, numbering, modifying and deleting on-line forms against a throwaway data
 * folder. The fixture builds, inside a temporary folder, a share that stands for the data drive, a
 * data folder below it and a program folder holding the form templates, then stores the
 * mail-server addresses and two services. Each test builds a FormRequest with newServiceRows or
 * modifiedServiceRows, passes it to writeForm at the fixed time kNow, and checks what lands in the
 * form folder and in the formserv and formreq tables. Later steps of a test depend on the numbers
 * and rows left by earlier ones.
 */
#include "exchange/OnlineForms.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "directory/Places.h"
#include "platform/settings.h"
#include "schema/datafolder.h"
#include "testing/TableRows.h"
#include "testing/testutil.h"
#include "xbase/table.h"

namespace velm::exchange::forms {
namespace {

using testing::readFile;
using testing::writeFile;
using Values = testing::RowValues;

// A fixed time, so that the dates written into the rows are the same on every run.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 30));

class OnlineForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    drive = dir.path() + "/share/";
    // The data folder lies below the drive, so the form's stored folder is the path below the
    // drive ("Velmor/DATA53/Internet/000/" in the lists test).
    data = drive + "Velmor/DATA53/";
    program = dir.path() + "/prog/";
    QDir().mkpath(data);
    schema::DataFolderOptions options;
    // The tests add their own two services at the end of SetUp.
    options.services.clear();
    schema::buildDataFolder(data, options);
    QDir().mkpath(data + "INI");
    const QString templates = program + "Forms/Form A/";
    QDir().mkpath(templates);
    const QString source = testing::sourceDir() + "/data/forms/Form A/";
    // Style, script and request templates come from the delivered "Form A"; the page template
    // comes from the test data, and the last test swaps in the delivered one.
    for (const char* name : {kStyleFile, kScriptFile, kRequestFile})
      ASSERT_TRUE(QFile::copy(source + name, templates + name)) << name;
    ASSERT_TRUE(QFile::copy(testing::sourceDir() + "/src/exchange/testdata/online_form_page.php",
                            templates + kPageFile));
    // writeForm reads the two addresses from the shared mail-server settings; setAddresses
    // rewrites them for a test.
    setAddresses("forms@example.com", "bounces@example.com");
    addService("B02", "Electricity", "Volt Inc.");
    // This company holds a quote, an ampersand, angle brackets and "?>" so that the escaping of
    // the page can be checked. It is added after B02, which puts it second in table order.
    addService("A01", "Plumbing", "O'Brien & <Sons> ?>");
  }

  void setAddresses(const QString& receive, const QString& error) {
    platform::settings::Pop3Values pop3;
    pop3.serverName = "pop.example.com";
    pop3.serverUser = "forms";
    pop3.emailReceiveForm = receive;
    pop3.emailSendFormError = error;
    platform::settings::SmtpValues smtp;
    smtp.serverName = "smtp.example.com";
    smtp.serverUser = "forms";
    ASSERT_TRUE(platform::settings::SharedSettings(data).writeMailServers(pop3, smtp));
  }

  void addService(const char* code, const char* name, const char* company) {
    auto t = directory::openShared(data, "services");
    xbase::Row r(*t);
    const auto set = [&](const char* f, const QString& v) { r.setText(t->requireField(f), v); };
    set("CODE_SER", code);
    set("SERVIC_NAM", name);
    set("COMPAGNY", company);
    set("ADRESSE", "12 Rue Nord");
    set("CITY", "Laval");
    set("ETAT", "QC");
    set("COUNTRY", "Canada");
    set("CP", "H7N 1A1");
    set("SUPPLI_NUM", QString("0000000") + code);
    t->append(r);
  }

  // Looks a service up by code through readServices. An unknown code records a failure and gives
  // an empty Service.
  Service service(const QString& code) {
    const auto all = readServices(data);
    EXPECT_TRUE(all) << all.message().toStdString();
    for (const Service& s : all.value())
      if (s.code == code) return s;
    ADD_FAILURE() << "no service " << code.toStdString();
    return {};
  }

  // `codes` must not be empty: the last code's service becomes the form's code and company through
  // back().
  FormRequest newForm(const Languages& languages, const QStringList& codes,
                      const QString& description = "Ours") {
    FormRequest r;
    r.description = description;
    r.languages = languages;
    std::vector<Service> chosen;
    for (const QString& c : codes) chosen.push_back(service(c));
    r.rows = newServiceRows(chosen, languages, description, kNow.date());
    r.lastService = chosen.back();
    r.colours = defaultColours();
    return r;
  }

  // Form `number` as the wizard changes it: its stored rows read back, the
  // services `chosen` (the last one the form's), the colours by default.
  FormRequest changedForm(const QString& number, const Languages& languages,
                          const std::vector<Service>& chosen, const QString& description) {
    const auto stored = readServiceRows(data, number);
    EXPECT_TRUE(stored) << stored.message().toStdString();
    FormRequest r;
    r.mode = Mode::Modify;
    r.number = number;
    r.description = description;
    r.languages = languages;
    // No services are removed here. If the stored rows cannot be read, the rows are built from
    // nothing.
    r.rows = modifiedServiceRows(stored ? stored.value() : std::vector<ServiceRow>{}, {}, chosen, languages,
                                 description, kNow.date());
    r.lastService = chosen.back();
    r.colours = defaultColours();
    return r;
  }

  // The Places fields are data folder, program folder, then drive, in that order.
  schema::RuleResult<WrittenForm> write(const FormRequest& r) {
    return writeForm({data, program, drive}, r, kNow);
  }
  // On failure it records the message and returns an empty number, so the test goes on and later
  // checks fail on their own.
  QString written(const FormRequest& r) {
    const auto w = write(r);
    EXPECT_TRUE(w) << w.message().toStdString();
    return w ? w->number : QString();
  }

  QString internet() const { return data + "Internet/"; }
  QString file(const QString& number, const char* name) const {
    return QString::fromUtf8(readFile(internet() + number + "/" + name));
  }

  // The whole table in record order; column picks one field from each row.
  std::vector<Values> rows(const char* table) {
    return testing::tableRows(*directory::openShared(data, table));
  }
  QStringList column(const char* table, const char* field) {
    QStringList out;
    for (auto& r : rows(table)) out << r[field];
    return out;
  }

  QTemporaryDir dir;
  QString drive, data, program;
};

// The fields are english, french and frenchByDefault, in that order.
const Languages kEnglishOnly{true, false, false};
const Languages kFrenchOnly{false, true, false};
const Languages kBothEnglish{true, true, false};
const Languages kBothFrench{true, true, true};

// Numbers come from the stored forms, are taken at writing, skip a folder
// that is already there and stop at 999.
TEST_F(OnlineForms, NumbersAreTakenAtWritingReusedSkippedAndRefusedPast999) {
  // Empty tables give 000. A two-language form with one service stores two rows, a one-language
  // form stores one, hence three NUM_FOAUTO values.
  EXPECT_EQ(written(newForm(kBothEnglish, {"A01"})), "000");
  EXPECT_EQ(written(newForm(kEnglishOnly, {"B02"})), "001");
  EXPECT_EQ(column("formserv", "NUM_FOAUTO"), (QStringList{"000", "000", "001"}));

  // The highest deleted: its number is given again.
  const auto forms = readForms(data);
  ASSERT_TRUE(forms);
  ASSERT_EQ(forms->size(), 2u);
  // 001 was the highest number; once it is deleted the highest is 000 and the next number is 001
  // again.
  ASSERT_TRUE(deleteForm(data, forms->at(1).recno, "001"));
  EXPECT_EQ(written(newForm(kEnglishOnly, {"B02"})), "001");

  // A folder someone left in Internet is not written over.
  QDir().mkpath(internet() + "002");
  writeFile(internet() + "002/keep.txt", "theirs");
  // After 001 the next number would be 002, but its folder exists, so 003 is taken and the folder
  // is left untouched.
  EXPECT_EQ(written(newForm(kEnglishOnly, {"B02"})), "003");
  EXPECT_EQ(readFile(internet() + "002/keep.txt"), "theirs");

  // A form record without service rows counts as well.
  {
    // A formreq record alone with NO_FORM 998 raises the highest number, so the next form gets
    // 999.
    auto t = directory::openShared(data, "formreq");
    xbase::Row r(*t);
    r.setText(t->requireField("NO_FORM"), "998");
    t->append(r);
  }
  EXPECT_EQ(written(newForm(kEnglishOnly, {"A01"})), "999");
  const auto before = rows("formserv").size();
  // Past 999 no number is left; the refusal adds no formserv row and no folder.
  const auto refused = write(newForm(kEnglishOnly, {"A01"}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.message(), kNoNumberLeft);
  EXPECT_EQ(rows("formserv").size(), before);
  // Hidden entries are listed too, so a leftover temporary folder would show up here.
  EXPECT_EQ(QDir(internet()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"000", "001", "002", "003", "999"}));
}

// The page's placeholders per language: letter case ignored, each replaced
// once, the company HTML-escaped.
TEST_F(OnlineForms, PagePlaceholdersFollowTheLanguages) {
  struct Case {
    Languages languages;
    const char *offered, *byDefault, *title, *lang;
  };
  // The columns are the page's $offered and $default, the page title and formreq's LANG. The title
  // is French only when French alone is offered.
  const Case cases[] = {
      {kEnglishOnly, "en", "en", "Work order", "0000"},
      {kFrenchOnly, "fr", "fr", "Demande de service", "0001"},
      {kBothEnglish, "b", "en", "Work order", "0002"},
      {kBothFrench, "b", "fr", "Work order", "0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered + std::string("/") + c.byDefault);
    const QString number = written(newForm(c.languages, {"B02", "A01"}));
    const QString page = file(number, kPageFile);
    EXPECT_TRUE(page.contains(QString("$offered = '%1';").arg(c.offered))) << page.toStdString();
    EXPECT_TRUE(page.contains(QString("$default = '%1';").arg(c.byDefault)));
    EXPECT_TRUE(page.contains(QString("<title>%1</title>").arg(c.title)));
    EXPECT_TRUE(page.contains("$to = 'forms@example.com';"));
    EXPECT_TRUE(page.contains("$bounce = 'bounces@example.com';"));
    // The first service row's company: B02 comes first.
    EXPECT_EQ(page.count("<p class=\"company\">Volt Inc.</p>"), 2);
    EXPECT_TRUE(
        page.contains("<p class=\"address\">Volt Inc. 12 Rue Nord Laval QC( Canada ) CP H7N 1A1 Laval</p>"));
    EXPECT_TRUE(page.endsWith("</html>\n\r\n"));
    const auto stored = rows("formreq");
    EXPECT_EQ(stored.back().at("LANG"), c.lang);
  }
  auto t = directory::openShared(data, "formreq");
  xbase::Row r(*t);
  // The third and fourth forms written are the two-language ones; DEFLANG is 1 only for the one
  // whose default is French.
  t->readRecord(4, r);
  EXPECT_EQ(r.integer(t->requireField("DEFLANG")), 1);
  t->readRecord(3, r);
  EXPECT_EQ(r.integer(t->requireField("DEFLANG")), 0);
}

// Inserted text is never searched again; the company cannot break out of
// the page's HTML or PHP.
TEST_F(OnlineForms, SubstitutionIsOnePassAndTheCompanyIsEscaped) {
  // These addresses contain texts that the page template replaces ("en1", "fr1", "Demande1"). A
  // second pass over the page would rewrite them, so finding them intact shows there is only one
  // pass.
  setAddresses("en1.fr1@example.com", "demande1@example.com");
  FormRequest r = newForm(kBothFrench, {"A01"});
  const QString page = file(written(r), kPageFile);
  EXPECT_TRUE(page.contains("$to = 'en1.fr1@example.com';"));
  EXPECT_TRUE(page.contains("$bounce = 'demande1@example.com';"));
  // Each character that could end the HTML text or the PHP block comes out as an entity.
  EXPECT_TRUE(page.contains("<p class=\"company\">O&#39;Brien &amp; &lt;Sons&gt; ?&gt;</p>"));

  // At one place the longest placeholder wins.
  EXPECT_EQ(substitute("Your company Ltd / YOUR COMPANY", {{"your company", "X"}, {"Your company Ltd", "Y"}}),
            "Y / X");
  // A swap: "en1" becomes "fr1" and "fr1" becomes "en1". One pass yields "fr1en1"; a second pass
  // would turn it back into "en1fr1".
  EXPECT_EQ(substitute("en1fr1", {{"en1", "fr1"}, {"fr1", "en1"}}), "fr1en1");
}

TEST_F(OnlineForms, AddressesThatCouldLeaveTheirStringAreRefused) {
  // Each text breaks the plain name@domain shape in its own way: a quote, a blank, a backslash, a
  // second address, angle brackets, nothing at all, or no "@".
  for (const char* bad : {"a'b@example.com", "a b@example.com", "a\\b@example.com", "a@b.com,x@y.z",
                          "<a@example.com>", "", "nobody"}) {
    SCOPED_TRACE(bad);
    setAddresses(bad, "bounces@example.com");
    const auto w = write(newForm(kEnglishOnly, {"A01"}));
    ASSERT_FALSE(w);
    EXPECT_EQ(w.message(), QString(kBadAddress).arg(bad));
    // The check comes before anything is made, so no folder and no table row is left behind.
    EXPECT_FALSE(QDir(internet() + "000").exists());
    EXPECT_TRUE(rows("formserv").empty());
    EXPECT_TRUE(rows("formreq").empty());
  }
  EXPECT_TRUE(isSafeAddress("first.last+forms@mail.example.com"));
}

TEST_F(OnlineForms, DefaultColoursReachTheStyle) {
  const QString number = written(newForm(kEnglishOnly, {"A01"}));
  const QString css = file(number, kStyleFile);
  EXPECT_TRUE(
      css.contains(".frame {\n  margin: 16px auto;\n  padding: 12px;\n  max-width: 760px;\n"
                   "  background-color: #c40000;"));
  EXPECT_TRUE(css.contains(".page {\n  padding: 16px 24px;\n  background-color: #f8eac9;"));
  EXPECT_TRUE(css.contains(".company {\n  color: #005b2e;"));
  EXPECT_TRUE(css.contains("  background-color: #000000;\n  color: #fcf7e9;"));
  EXPECT_TRUE(css.contains("label, .label {\n  color: #000000;"));
  // The template's own colours, which must all be replaced in the style sheet.
  for (const char* t : {"#FFCC33", "#CC0000", "#009900", "#000022", "#FFFF99", "#FF3399"})
    EXPECT_FALSE(css.contains(t, Qt::CaseInsensitive)) << t;
  const auto stored = rows("formreq").front();
  // Stored as "$00bbggrr": "$000000C4" is blue 00, green 00, red C4, which gives #c40000.
  // "$FFFFFFFF" has the top bit set and names system colour 255, which does not exist, so it is
  // black.
  EXPECT_EQ(stored.at("VARPANEL1"), "$000000C4");
  EXPECT_EQ(stored.at("VARPANEL2"), "$00C9EAF8");
  EXPECT_EQ(stored.at("VARCOLORCO"), "$002E5B00");
  EXPECT_EQ(stored.at("VARCOLOR1"), "$FFFFFFFF");
  EXPECT_EQ(stored.at("VARCOLOR2"), "$00E9F7FC");
  EXPECT_EQ(stored.at("VARLABEL"), "$FFFFFFFF");

  // A page colour equal to the frame's template colour is not replaced again.
  FormRequest r = newForm(kEnglishOnly, {"A01"});
  // Rgb{red 0xCC, green 0, blue 0} is written as "$00", then blue, green, red, in lower case.
  r.colours.panel2 = ColorToDelphiHex({0xCC, 0x00, 0x00});
  EXPECT_EQ(r.colours.panel2, "$000000cc");
  EXPECT_TRUE(
      file(written(r), kStyleFile).contains(".page {\n  padding: 16px 24px;\n  background-color: #cc0000;"));
}

TEST(FormColours, StoredTextsReadAsTheColoursTheyName) {
  const std::pair<const char*, const char*> cases[] = {
      {"$000000C4", "#c40000"}, {"$00C9EAF8", "#f8eac9"}, {"$FFFFFFFF", "#000000"},  // system 255: none
      {"$FF000005", "#ffffff"},                                                      // the window colour
      {"$FF000019", "#000000"}, {"255", "#ff0000"},       {"", "#000000"},          {"red", "#000000"},
  };
  for (const auto& [stored, html] : cases) EXPECT_EQ(ColorToHtml(colourOf(stored)), html) << stored;
  // The bytes are red 12, green ab, blue ef, written "$00" then ef, ab, 12.
  EXPECT_EQ(ColorToDelphiHex({0x12, 0xab, 0xef}), "$00efab12");
}

// The lists hold one line per row of their language, a bar between the
// translation and the code; a language the form does not offer is empty.
TEST_F(OnlineForms, ListsHoldTheTranslationsOfTheirLanguage) {
  FormRequest r = newForm(kBothEnglish, {"B02", "A01"});
  ASSERT_EQ(r.rows.size(), 4u);
  // Rows are B02 English, B02 French, A01 English, A01 French, so this is B02's French
  // translation. In the list its bar and line break are dropped, and the blanks around the bar
  // stay as two spaces.
  r.rows[1].translation = "Électricité | haute\r\ntension";
  const QString number = written(r);
  EXPECT_EQ(file(number, kEnglishList), "Plumbing|A01\r\nElectricity|B02\r\n");
  // A01's French translation was never changed, so it is still the service's name.
  EXPECT_EQ(file(number, kFrenchList), "Plumbing|A01\r\nÉlectricité  hautetension|B02\r\n");
  EXPECT_EQ(readFile(internet() + number + "/java.js"),
            readFile(testing::sourceDir() + "/data/forms/Form A/java.js"));
  EXPECT_EQ(readFile(internet() + number + "/request.txt"),
            readFile(testing::sourceDir() + "/data/forms/Form A/request.txt"));
  const auto stored = rows("formserv");
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[0].at("LANG"), "0000");
  EXPECT_EQ(stored[1].at("LANG"), "0001");
  EXPECT_EQ(stored[1].at("SERV_TRADU"), "Électricité  hautetension");
  const auto form = rows("formreq").front();
  EXPECT_EQ(form.at("NO_FORM"), "000");
  // The path of the form folder below the drive, as set up in SetUp.
  EXPECT_EQ(form.at("EMAILEXPFO"), "Velmor/DATA53/Internet/000/");
  // Code and supplier number come from the last service chosen, A01.
  EXPECT_EQ(form.at("CODE_SER"), "A01");
  EXPECT_EQ(form.at("COMP_NUMB"), "0000000A01");

  const QString english = written(newForm(kEnglishOnly, {"A01"}));
  // An English-only form still writes the French list, but leaves it empty.
  EXPECT_EQ(file(english, kFrenchList), "");
  EXPECT_EQ(rows("formreq").back().at("LANG"), "0000");
}

// Modifying: new rows before old ones go, translations carried over, a
// removed service left out, the folder replaced with what the
// administrator added kept; a failure leaves the form as it was.
TEST_F(OnlineForms, ModifyingReplacesTheFormWhole) {
  FormRequest first = newForm(kBothEnglish, {"A01"}, "First");
  first.rows[1].translation = "Plomberie";
  const QString number = written(first);
  // A file the administrator added, which the rewrite of the folder must keep.
  writeFile(internet() + number + "/logo.png", "mine");

  // A01's stored rows keep their translation and their "First" description. B02 has no stored row,
  // so it gets new rows, French first, described "Second".
  FormRequest again = changedForm(number, kBothFrench, {service("A01"), service("B02")}, "Second");
  ASSERT_EQ(again.rows.size(), 4u);
  EXPECT_EQ(again.rows[1].translation, "Plomberie");
  EXPECT_EQ(again.rows[1].description, "First");
  EXPECT_EQ(again.rows[2].lang, "0001");  // French before English for a service added
  EXPECT_EQ(again.rows[3].description, "Second");

  // A missing template: nothing changes.
  QFile::rename(program + "Forms/Form A/style.css", program + "Forms/Form A/style.old");
  const auto failed = write(again);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.message().contains("style.css"));
  EXPECT_EQ(column("formserv", "SERV_TRADU"), (QStringList{"Plumbing", "Plomberie"}));
  EXPECT_EQ(file(number, kFrenchList), "Plomberie|A01\r\n");
  QFile::rename(program + "Forms/Form A/style.old", program + "Forms/Form A/style.css");

  EXPECT_EQ(written(again), number);
  // The modified form keeps number 000, and its four rows all carry it.
  EXPECT_EQ(column("formserv", "NUM_FOAUTO"), (QStringList{"000", "000", "000", "000"}));
  EXPECT_EQ(column("formserv", "DESCRIPT"), (QStringList{"First", "First", "Second", "Second"}));
  EXPECT_EQ(file(number, kFrenchList), "Electricity|B02\r\nPlomberie|A01\r\n");
  EXPECT_EQ(readFile(internet() + number + "/logo.png"), "mine");
  // Only the form folder remains: no temporary folder is left in Internet.
  EXPECT_EQ(QDir(internet()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"000"});
  const auto forms = rows("formreq");
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0].at("DESCRIPT"), "Second");
  EXPECT_EQ(forms[0].at("CODE_SER"), "B02");

  // A service removed and unticked, and English no longer offered. Removed
  // but still ticked, it comes back as a new service.
  const auto stored = readServiceRows(data, number);
  // B02 is removed and not chosen, and only French is ticked, so only A01's stored French row
  // remains, with its translation.
  const auto fewer =
      modifiedServiceRows(stored.value(), {"B02"}, {service("A01")}, kFrenchOnly, "Third", kNow.date());
  ASSERT_EQ(fewer.size(), 1u);
  EXPECT_EQ(fewer[0].translation, "Plomberie");
  // B02 is removed from the stored rows but still chosen, so it comes back as a new French row:
  // its translation is the name and its description is "Third".
  const auto back = modifiedServiceRows(stored.value(), {"B02"}, {service("A01"), service("B02")},
                                        kFrenchOnly, "Third", kNow.date());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].translation, "Electricity");
  EXPECT_EQ(back[1].description, "Third");
}

// Translations in scripts the tables lack (stored as "?") keep every
// character through a change of the form and the rewrite of its files.
TEST_F(OnlineForms, TranslationsTheTablesLackSurviveAChange) {
  FormRequest first = newForm(kBothEnglish, {"A01", "B02"});
  ASSERT_EQ(first.rows.size(), 4u);
  // The Chinese text includes a character outside the Basic Multilingual Plane.
  const QString greek = QStringLiteral("Υδραυλικά ✓"), chinese = QStringLiteral("电力 \U0001F50C");
  first.rows[1].translation = greek;    // A01 in French
  first.rows[3].translation = chinese;  // B02 in French
  const QString number = written(first);
  // In the table each character it cannot hold is stored as "?". The list files must still carry
  // the full text after each of the two changes.
  EXPECT_EQ(column("formserv", "SERV_TRADU").value(1), "????????? ?");

  for (int change = 0; change < 2; ++change) {
    SCOPED_TRACE(change);
    FormRequest again = changedForm(number, kBothEnglish, {service("A01"), service("B02")}, "Changed");
    EXPECT_EQ(written(again), number);
    EXPECT_EQ(file(number, kFrenchList), greek + "|A01\r\n" + chinese + "|B02\r\n");
  }
}

// Made in a temporary folder (the owner's alone), the form folder and its
// files still get the modes of any new folder and file: a web server
// running as another user can read them.
TEST_F(OnlineForms, TheFormFolderTakesTheModesOfNewFiles) {
  // For each umask, the form folder must get 0777 and the files 0666, less the mask; for example
  // 022 gives 0755 and 0644.
  for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
    SCOPED_TRACE(mask);
    const mode_t old = ::umask(mask);
    const QString number = written(newForm(kEnglishOnly, {"A01"}));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(internet() + number).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777 & ~mask);
    for (const char* name : {kPageFile, kStyleFile, kRequestFile, kEnglishList}) {
      ASSERT_EQ(::stat(QFile::encodeName(internet() + number + "/" + name).constData(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << name;
    }
  }
}

// Deleting a form touches its own folder and rows only, and follows no link.
TEST_F(OnlineForms, DeletionTouchesOnlyTheFormsOwnFolderAndRows) {
  const QString mine = written(newForm(kBothEnglish, {"A01"}));
  const QString other = written(newForm(kBothEnglish, {"B02"}));
  const QString outside = dir.path() + "/outside/";
  QDir().mkpath(outside);
  writeFile(outside + "precious.txt", "keep");
  // A link inside the form folder to a file outside it. Deleting must remove the link, not the
  // file it points to.
  QFile::link(outside + "precious.txt", internet() + mine + "/link.txt");
  QDir().mkpath(internet() + mine + "/sub");

  auto forms = readForms(data);
  ASSERT_TRUE(forms);
  auto report = deleteForm(data, forms->at(0).recno, mine);
  ASSERT_TRUE(report);
  // The sub-folder stays, so the folder does.
  EXPECT_FALSE(report->folderDeleted);
  EXPECT_EQ(report->folderMessage, QString(kCannotDeleteFolder).arg(internet() + mine));
  EXPECT_EQ(QDir(internet() + mine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"sub"});
  EXPECT_EQ(readFile(outside + "precious.txt"), "keep");
  EXPECT_EQ(column("formserv", "NUM_FOAUTO"), (QStringList{other, other}));
  EXPECT_EQ(column("formreq", "NO_FORM"), QStringList{other});
  EXPECT_EQ(file(other, kEnglishList), "Electricity|B02\r\n");

  // A form folder that is a link, or a number that is not three digits:
  // nothing on disk is touched, the rows still go.
  struct Case {
    const char* number;
    bool link;
  };
  // "005" is a link to a folder outside Internet; "../outside" and "12" are not three digits. In
  // each case only the appended formreq row goes.
  for (const Case c : {Case{"005", true}, Case{"../outside", false}, Case{"12", false}}) {
    SCOPED_TRACE(c.number);
    if (c.link) QFile::link(dir.path() + "/outside", internet() + c.number);
    {
      auto t = directory::openShared(data, "formreq");
      xbase::Row r(*t);
      r.setText(t->requireField("NO_FORM"), c.number);
      t->append(r);
    }
    forms = readForms(data);
    const auto it = std::find_if(forms->begin(), forms->end(), [&](auto& f) { return f.number == c.number; });
    ASSERT_NE(it, forms->end());
    report = deleteForm(data, it->recno, c.number);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->folderDeleted);
    EXPECT_TRUE(report->fileFailures.isEmpty());
    EXPECT_EQ(readFile(outside + "precious.txt"), "keep");
    EXPECT_EQ(column("formreq", "NO_FORM"), QStringList{other});
  }
  // The link itself is left in place as well.
  EXPECT_TRUE(QFileInfo(internet() + "005").isSymLink());

  // A folder removed by hand: the message says so and the rows go.
  QDir(internet() + other).removeRecursively();
  forms = readForms(data);
  report = deleteForm(data, forms->at(0).recno, other);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->folderMessage, QString(kCannotDeleteFolder).arg(internet() + other));
  EXPECT_TRUE(rows("formserv").empty());
  EXPECT_TRUE(rows("formreq").empty());
}

TEST_F(OnlineForms, AFolderDeletedWholeIsSaidSo) {
  const QString number = written(newForm(kEnglishOnly, {"A01"}));
  // The list file is made read-only for its owner, yet it is still removed: on POSIX, deleting a
  // file depends on the folder's permissions, not the file's.
  QFile::setPermissions(internet() + number + "/en", QFileDevice::ReadOwner);
  const auto forms = readForms(data);
  const auto report = deleteForm(data, forms->at(0).recno, number);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->fileFailures.isEmpty());
  EXPECT_TRUE(report->folderDeleted);
  EXPECT_EQ(report->folderMessage, QString(kFolderDeleted).arg(internet() + number));
  EXPECT_FALSE(QFileInfo::exists(internet() + number));
}

// The delivered page template holds every placeholder the writer replaces.
TEST_F(OnlineForms, TheDeliveredPageTemplateIsFilledWhole) {
  // The delivered page template replaces the test one, so that every one of its sample texts is
  // checked.
  const QString page = program + "Forms/Form A/" + kPageFile;
  QFile::remove(page);
  ASSERT_TRUE(QFile::copy(testing::sourceDir() + "/data/forms/Form A/" + kPageFile, page));
  const QString text = file(written(newForm(kBothFrench, {"A01"})), kPageFile);
  // None of these sample texts may survive, with letter case ignored.
  for (const char* sample : {kSampleReceiveAddress, kSampleErrorAddress, kSampleAddressLine, "Demande1",
                             "en1", "fr1", "Your company", "Votre compagnie"})
    EXPECT_FALSE(text.contains(sample, Qt::CaseInsensitive)) << sample;
  EXPECT_TRUE(text.contains("'forms@example.com'"));
  EXPECT_TRUE(text.contains("'bounces@example.com'"));
  EXPECT_TRUE(
      text.contains("O&#39;Brien &amp; &lt;Sons&gt; ?&gt; 12 Rue Nord Laval QC( Canada ) CP H7N 1A1 Laval"));
}

}  // namespace
}  // namespace velm::exchange::forms
