/*
 * Tests the work order builder. buildWorkOrder reads a form template from the installation folder
 * and fills its placeholder words from six rows (request, requester, service, supplier, user card,
 * layout), the sender and the input, giving one HTML page per origin, form, language and paper.
 * The fixture links the committed templates into a temporary folder and fills in-memory rows once
 * per test, and each test changes single fields before building. Memos pass through a converter
 * that wraps plain text in one escaped paragraph so their places can be found. Later tests check
 * that the one-pass fill matches a sequential replacement on clean data, and that the committed
 * templates match a generator script's output.
 */
#include "mail/WorkOrder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "testing/MemoryRows.h"
#include "testing/testutil.h"
#include "xbase/dataset.h"

namespace velm::mail {
namespace {

using MemRow = testing::MemoryRow;

// Plain text as one escaped paragraph: enough to see where a rich text goes.
RichTextConverter paragraphConverter() {
  // Never fails and ignores the error pointer; an empty memo yields an empty string, not an empty
  // paragraph.
  return [](const QByteArray& memo, QString*) -> std::optional<QString> {
    QString t = QString::fromLatin1(memo);
    // The ampersand is escaped first so the entities added for < and > are not escaped a second
    // time.
    t.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;");
    return t.isEmpty() ? QString() : "<p>" + t + "</p>";
  };
}

// Every test starts from the same rows; a test changes only the fields it is about.
class WorkOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The delivered templates, as a local installation holds them.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Velmor"));
    // The link makes the temporary folder's Velmor/Report point at the source tree's data/report,
    // so builds read the committed templates without copying them; input() points disqueLocal at
    // this folder.
    ASSERT_TRUE(QFile::link(testing::sourceDir() + "/data/report", dir.path() + "/Velmor/Report"));
    // PRIORITY 1 is expected to show as "Urgent"; the time fields hold hours and minutes as
    // separate numbers.
    request.set("NO1", "000042")
        .set("OBJET", "Broken chair")
        .set("LOCATION", "Room")
        .set("LOCAT_NUMB", "B-12")
        .set("SERVICE", "Furniture")
        .set("COMP_SERV", "Demo Services")
        .set("ASSIGN_L_N", "Roy")
        .set("ASSIGN_F_N", "Luc")
        .set("F_NAME", "Paul")
        .set("L_NAME", "Martin")
        .set("COMPAGNY", "Acme")
        .set("SUPLI_NAME", "Fixit")
        .date("DATEREQ", QDate(2026, 3, 4))
        .num("PRIORITY", 1)
        .num("TIME_DO", 2)
        .num("TIME_DO_M", 15)
        .num("TIME_TRAVE", 1)
        .num("TIME_TRA_M", 30)
        .num("TIME_TOTAL", 3)
        .num("TIME_TOTMI", 45)
        .memo("DESCRIPTIO", "The left leg is loose")
        .memo("COMMENT", "Glued the leg");
    // The entry date-time falls on the same day as DATEREQ, which is why the test expects that
    // date exactly twice in the page.
    request.ds.setDateTime("DATEREQTIM", QDateTime(QDate(2026, 3, 4), QTime(9, 5)));
    request.ds.setDateTime("DATE_ASSIG", QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    request.ds.setDateTime("DATE_EXEC", QDateTime(QDate(2026, 3, 6), QTime(11, 0)));
    // The names differ from the request's own, so a test can tell which row a name came from:
    // internal new requests show the requester card's name, staff requests the request's.
    requester.set("F_NAME", "Paulo")
        .set("L_NAME", "Martinez")
        .set("COMPAGNY", "Acme Inc")
        .set("ADRESS", "1 Main Street")
        .set("CITY", "Springfield")
        .set("ETAT", "Ontario")
        .set("COUNTRY", "Canada")
        .set("CP", "K1A 0B1")
        .set("PHONE_OFFI", "5145550123")
        .set("PHONE_EXT", "204");
    // This telephone starts with 0, so the letter paper form shows an area code of (014) for it.
    service.set("ADRESSE", "9 Service Lane")
        .set("CITY", "Shelbyville")
        .set("ETAT", "Quebec")
        .set("COUNTRY", "Kanata")
        .set("CP", "H2X 1Y4")
        .set("PHONE_OFFI", "0145550199")
        .set("PHONE_EXT", "77");
    // The supplier's values show only on the external form; its email must stay off the internal
    // one.
    supplier.set("SUPPL_NAME", "Fixit Repairs")
        .set("ADRESS", "5 Tool Road")
        .set("CITY", "Capital")
        .set("ETAT", "Bavaria")
        .set("COUNTRY", "Germany")
        .set("CP", "80331")
        .set("EMAIL", "fixit@example.com")
        .set("PHONE_OFFI", "4989000111")
        .set("PHONE_FAX", "4989000112")
        .set("PHONE_EXT", "9");
    // The user card's address and post code show on the external form, and its telephone shows
    // there for staff requests.
    user.set("ADRESS", "3 Office Park")
        .set("CITY", "Metro")
        .set("ETAT", "Alberta")
        .set("COUNTRY", "Canada")
        .set("CP", "T2P 1J9")
        .set("PHONE_OFFI", "4035550100")
        .set("PHONE_EXT", "12");
    // No logo fields are set, so the banner falls back to the sender's company name.
    layout.memo("TEXTE_END", "Regards from the service desk");
    // The fourth value, a telephone ending in 0999, is expected for new requests on the external
    // form, and the fifth, 55, as the staff request's extension.
    sender = {"Elise", "Tremblay", "Demo Company", "4035550999", "55"};
  }

  // A fixed moment keeps the footer predictable: 13 December 2026 at 20:33 shows as 12/13/2026 at
  // 20H:33 in English and 13/12/2026 à 20 h 33 in French.
  WorkOrderInput input(Origin o, Form f, bool french, int noLangue) const {
    WorkOrderInput in;
    in.origin = o;
    in.form = f;
    in.french = french;
    in.NoLangue = noLangue;
    // The trailing slash matters: the template's relative path is appended straight after it.
    in.disqueLocal = dir.path() + "/";
    in.message = "Please see to it";
    in.now = QDateTime(QDate(2026, 12, 13), QTime(20, 33));
    return in;
  }
  // The order must match WorkOrderRows's members; requester and user both come from the clients
  // table.
  WorkOrderRows rows() const {
    return {request.row(), requester.row(), service.row(), supplier.row(), user.row(), layout.row()};
  }

  // Removed with its contents when the fixture is destroyed, which also removes the link.
  QTemporaryDir dir;
  MemRow request{"Request"}, requester{"clients"}, service{"services"}, supplier{"supplier"}, user{"clients"},
      layout{"emailconf"};
  Sender sender;
};

// 4 variants, 2 languages and 8 language numbers give 64 builds; only numbers 1 and 6 give letter
// paper, all others A4, while the wording follows the french flag alone.
TEST_F(WorkOrderTest, FourVariantsInBothLanguagesOnBothPapers) {
  struct Case {
    Origin origin;
    Form form;
  } variants[] = {{Origin::NewRequest, Form::Internal},
                  {Origin::StaffRequest, Form::Internal},
                  {Origin::NewRequest, Form::External},
                  {Origin::StaffRequest, Form::External}};
  for (const Case& v : variants) {
    for (const bool french : {false, true}) {
      for (const int noLangue : {0, 1, 2, 3, 4, 5, 6, 7}) {
        const bool letter = noLangue == 1 || noLangue == 6;
        const bool internal = v.form == Form::Internal;
        const bool staff = v.origin == Origin::StaffRequest;
        SCOPED_TRACE(QStringLiteral("internal %1 staff %2 french %3 language %4")
                         .arg(internal)
                         .arg(staff)
                         .arg(french)
                         .arg(noLangue)
                         .toStdString());
        const WorkOrderPage p =
            buildWorkOrder(input(v.origin, v.form, french, noLangue), rows(), sender, paragraphConverter());
        // Stops the whole test at the first build that fails, showing its error.
        ASSERT_TRUE(p.built) << p.error.toStdString();
        const QString& h = p.html;
        EXPECT_TRUE(h.contains(letter ? "size: letter" : "size: A4"));
        EXPECT_TRUE(h.contains(french ? "Bon de travail" : "work order", Qt::CaseInsensitive));
        // Footer: the language's sentence, date and time in its formats.
        EXPECT_TRUE(h.contains(french ? "Velmorant :  13/12/2026   \u00e0 20 h 33"
                                      : "software : 12/13/2026   at  20H:33"))
            << h.toStdString();
        EXPECT_TRUE(h.contains("<p>The left leg is loose</p>"));
        EXPECT_TRUE(h.contains("<p>Glued the leg</p>"));
        EXPECT_TRUE(h.contains("<p>Please see to it</p>"));
        EXPECT_TRUE(h.contains("<p>Regards from the service desk</p>"));
        EXPECT_TRUE(h.contains(">000042<"));
        EXPECT_TRUE(h.contains(">Broken chair<"));
        EXPECT_TRUE(h.contains(">Urgent<"));
        // No banner image without a logo: the company's name, centred.
        EXPECT_FALSE(h.contains("banniere2.jpg"));
        EXPECT_TRUE(h.contains("color=\"#000080\">Demo Company</font></b></p></td>"));
        const QString reqDate = french ? "04/03/2026 " : "03/04/2026 ";
        EXPECT_EQ(h.count(reqDate), 2);  // DateServ (entry, as assigned) and DateT
        EXPECT_TRUE(h.contains(french ? "05/03/2026 " : "03/05/2026 "));
        EXPECT_TRUE(h.contains(french ? "06/03/2026 " : "03/06/2026 "));
        // The user card's 4035550100 in each paper's format: (403) 555-0100 on letter, digit pairs
        // on A4.
        const QString phoneUser = letter ? "(403) 555-0100" : "40 35 55 01 00";
        if (internal) {
          EXPECT_TRUE(h.contains(staff ? ">Paul Martin<" : ">Paulo Martinez<"));
          EXPECT_TRUE(h.contains(">1 Main Street<"));
          EXPECT_TRUE(h.contains(">Springfield<"));
          EXPECT_TRUE(h.contains(">K1A 0B1<"));
          EXPECT_TRUE(h.contains(">H2X 1Y4<"));
          EXPECT_TRUE(h.contains(">Shelbyville<"));
          EXPECT_TRUE(h.contains(">Demo Services<"));
          // Assignee last and first names are joined by two spaces.
          EXPECT_TRUE(h.contains(">Roy  Luc<"));
          EXPECT_TRUE(h.contains(letter ? "(514) 555-0123" : "51 45 55 01 23"));
          EXPECT_TRUE(h.contains(letter ? "(014) 555-0199" : "01 45 55 01 99"));
          EXPECT_FALSE(h.contains("fixit@example.com"));
        } else {
          EXPECT_TRUE(h.contains(">Elise Tremblay<"));
          EXPECT_TRUE(h.contains(">3 Office Park<"));
          EXPECT_TRUE(h.contains(">T2P 1J9<"));
          EXPECT_TRUE(h.contains(">Fixit Repairs<"));
          EXPECT_TRUE(h.contains(">fixit@example.com<"));
          EXPECT_TRUE(h.contains(">80331<"));
          EXPECT_TRUE(h.contains(letter ? "(498) 900-0112" : "49 89 00 01 12"));  // fax
          // The new request's extension is the user's card's; the staff one's PosteUsager.
          EXPECT_TRUE(h.contains(staff ? " 55<" : " 12<"));
          // The staff variant reads the telephone from the user's card, the new one TelUsager.
          EXPECT_TRUE(h.contains(staff ? phoneUser : (letter ? "(403) 555-0999" : "40 35 55 09 99")));
          // Only the staff variant reports the telephone it used.
          EXPECT_EQ(p.telUsager.has_value(), staff);
          EXPECT_FALSE(h.contains("Roy  Luc"));
          EXPECT_FALSE(h.contains("Demo Services"));
        }
        // Every placeholder word of the form must be gone after filling, checked case-sensitively;
        // words starting with <img or .. are the banner's markup and path and are skipped.
        for (const QString& word : placeholderWords(v.form)) {
          // "Email" is the footer's own word in English.
          if (word.startsWith("<img") || word.startsWith("..") || word == "Email") continue;
          EXPECT_FALSE(h.contains(word, Qt::CaseSensitive)) << word.toStdString();
        }
      }
    }
  }
}

// Language numbers 1 and 6 give the North American form, the others digit pairs. Short values keep
// the punctuation: "51455" on 6 gives (514) 55-, and "123" on 3 gives "12 3" padded with spaces.
// An empty value gives "() -" on 6 and four spaces on 0.
TEST(WorkOrderValues, Telephones) {
  struct Case {
    const char* stored;
    int noLangue;
    const char* shown;
  } cases[] = {{"5145550123", 6, "(514) 555-0123"},
               {"5145550123", 1, "(514) 555-0123"},
               {"0145550123", 2, "01 45 55 01 23"},
               {"0145550123", 7, "01 45 55 01 23"},
               {"", 6, "() -"},
               {"", 0, "    "},
               {"51455", 6, "(514) 55-"},
               {"123", 3, "12 3   "}};
  for (const Case& c : cases) EXPECT_EQ(formatPhone(c.stored, c.noLangue), c.shown) << c.stored << c.noLangue;
}

// The boundaries 2000-01-01 and 2099-12-31 show; 1999-12-31, 2100-01-01 and blank fields each
// become a single space.
TEST_F(WorkOrderTest, DatesCountOnlyIn2000To2099) {
  struct Case {
    QDate assigned, executed;
    bool assignedShown, executedShown;
  } cases[] = {{QDate(2000, 1, 1), QDate(2099, 12, 31), true, true},
               {QDate(1999, 12, 31), QDate(2100, 1, 1), false, false},
               {QDate(), QDate(), false, false}};
  for (const Case& c : cases) {
    request.ds.setDateTime("DATE_ASSIG", QDateTime(c.assigned, QTime(8, 0)));
    request.ds.setDateTime("DATE_EXEC", QDateTime(c.executed, QTime(8, 0)));
    // An invalid date is written as a blank field, so the builder sees an empty value.
    if (!c.assigned.isValid()) request.ds.setBlank("DATE_ASSIG");
    if (!c.executed.isValid()) request.ds.setBlank("DATE_EXEC");
    const QList<Fill> fills = workOrderFills(input(Origin::StaffRequest, Form::Internal, false, 6), rows(),
                                             sender, paragraphConverter(), nullptr);
    QStringList dateServ, finServ;
    for (const Fill& f : fills) {
      if (f.word == "DateServ") dateServ << f.html;
      if (f.word == "DateFinServ") finServ << f.html;
    }
    // The template holds DateServ twice: first the entry date, then the assignment date, and both
    // hang on the assignment date being in range.
    ASSERT_EQ(dateServ.size(), 2);
    // The first DateServ shows the entry date, and only for an assigned request.
    EXPECT_EQ(dateServ[0], c.assignedShown ? "03/04/2026 " : " ");
    // An English date shows as MM/dd/yyyy followed by a space.
    EXPECT_EQ(dateServ[1], c.assignedShown ? c.assigned.toString("MM/dd/yyyy ") : " ");
    EXPECT_EQ(finServ, QStringList{c.executedShown ? c.executed.toString("MM/dd/yyyy ") : " "});
  }
}

// Out-of-range priorities fill nothing, so the template's own word "Normal" stays; 3 maps to
// "Rejected".
TEST_F(WorkOrderTest, PriorityOutsideZeroToThreeLeavesTheWord) {
  for (const int priority : {-1, 4, 99}) {
    request.num("PRIORITY", priority);
    const WorkOrderPage p = buildWorkOrder(input(Origin::StaffRequest, Form::Internal, false, 6), rows(),
                                           sender, paragraphConverter());
    EXPECT_TRUE(p.html.contains(">Normal<")) << priority;
  }
  request.num("PRIORITY", 3);
  EXPECT_TRUE(buildWorkOrder(input(Origin::StaffRequest, Form::Internal, false, 6), rows(), sender,
                             paragraphConverter())
                  .html.contains(">Rejected<"));
}

// Values holding placeholder words (Entete, FName, TimeH, City, Normal) and markup characters.
// Each value must be escaped and must never be taken for a word by a later fill, since the fill is
// a single pass over the template.
TEST_F(WorkOrderTest, HostileValuesAreEscapedAndNeverFilledAgain) {
  requester.set("ADRESS", "12 City Road");
  request.set("OBJET", "Normal check <script>alert(1)</script>")
      .set("LOCATION", "\"quoted\" & 'single'")
      .set("F_NAME", "Entete")
      .memo("DESCRIPTIO", "entete FName TimeH");
  // Markup in the company name must come out as text in the banner.
  sender.CompagnieUsager = "<b>\"Q&A\"</b>";
  const WorkOrderPage p = buildWorkOrder(input(Origin::StaffRequest, Form::Internal, false, 6), rows(),
                                         sender, paragraphConverter());
  const QString& h = p.html;
  EXPECT_TRUE(h.contains(">12 City Road<")) << h.toStdString();
  EXPECT_TRUE(h.contains(">Normal check &lt;script&gt;alert(1)&lt;/script&gt;<"));
  EXPECT_FALSE(h.contains("<script"));
  // Double and single quotes become &quot; and &#39;; the location is followed by " (" and its
  // number.
  EXPECT_TRUE(h.contains(">&quot;quoted&quot; &amp; &#39;single&#39; ("));
  EXPECT_TRUE(h.contains(">Entete Martin<"));  // a name, not the message
  EXPECT_TRUE(h.contains("<p>entete FName TimeH</p>"));
  EXPECT_TRUE(h.contains("<p>Please see to it</p>"));  // the message at the template's own word
  EXPECT_TRUE(h.contains(">Urgent<"));                 // "Normal" of the object took nothing
  EXPECT_TRUE(h.contains(">Springfield<"));            // "City" of the address took nothing
  EXPECT_TRUE(h.contains("color=\"#000080\">&lt;b&gt;&quot;Q&amp;A&quot;&lt;/b&gt;</font>"));
}

// A logo is used only when LOGO_YN is true and the address is http or https with a host; otherwise
// the company name stays. An ampersand in the address is escaped inside the src attribute.
TEST_F(WorkOrderTest, LogoOnlyAsAWebAddressAttributeEscaped) {
  struct Case {
    const char* logo;
    bool yn;
    const char* expected;
  } cases[] = {
      {"https://www.example.com/logo.png?a=1&b=2", true,
       "src=\"https://www.example.com/logo.png?a=1&amp;b=2\""},
      {"http://example.com/l.jpg", true, "src=\"http://example.com/l.jpg\""},
      {"javascript:alert(1)", true, "Demo Company</font>"},
      {"file:///etc/passwd", true, "Demo Company</font>"},
      {"https://example.com/x.png", false, "Demo Company</font>"},
  };
  for (const Case& c : cases) {
    layout.set("LOGO", c.logo);
    layout.ds.setLogical("LOGO_YN", c.yn);
    const WorkOrderPage p = buildWorkOrder(input(Origin::NewRequest, Form::External, true, 2), rows(), sender,
                                           paragraphConverter());
    EXPECT_TRUE(p.html.contains(c.expected)) << c.logo;
    // No case may let a script address into the page, even as text.
    EXPECT_FALSE(p.html.contains("javascript:"));
  }
}

// The first conversion fails, which in this fixture is the description memo; the later ones
// succeed.
TEST_F(WorkOrderTest, AFailedConversionGivesItsMessageAndAnEmptyFragment) {
  int calls = 0;
  const RichTextConverter failing = [&](const QByteArray& memo, QString* error) -> std::optional<QString> {
    if (++calls == 1) {
      *error = "The converter failed";
      return std::nullopt;
    }
    return "<p>" + QString::fromLatin1(memo) + "</p>";
  };
  const WorkOrderPage p =
      buildWorkOrder(input(Origin::StaffRequest, Form::Internal, false, 6), rows(), sender, failing);
  ASSERT_TRUE(p.built);
  // The converter's message gets " ErrorCode:1" appended, and its fragment is empty while the
  // Descr1 word is still replaced.
  EXPECT_EQ(p.messages, QStringList{"The converter failed ErrorCode:1"});
  EXPECT_FALSE(p.html.contains("left leg"));
  EXPECT_FALSE(p.html.contains("Descr1"));
  EXPECT_TRUE(p.html.contains("<p>Glued the leg</p>"));
}

// french with language 1 selects FR/Letter, and the internal form selects "Demande int.htm", so
// the error names that path.
TEST_F(WorkOrderTest, AMissingTemplateIsNamedAndNothingIsBuilt) {
  WorkOrderInput in = input(Origin::NewRequest, Form::Internal, true, 1);
  in.disqueLocal = dir.path() + "/nowhere/";
  const WorkOrderPage p = buildWorkOrder(in, rows(), sender, paragraphConverter());
  EXPECT_FALSE(p.built);
  EXPECT_TRUE(p.html.isEmpty());
  EXPECT_TRUE(p.error.contains("Velmor/Report/FR/Letter/Demande int.htm")) << p.error.toStdString();
}

// Characters that Windows-1252 can encode (é, €) stay as they are; others become decimal
// references to their code point, 937 for Ω and 128512 for the emoji, which is a single reference,
// not two UTF-16 halves.
TEST(WorkOrderValues, CharactersOutsideTheCodePageBecomeReferences) {
  EXPECT_EQ(cp1252References(u"é€ ok"_qs), u"é€ ok"_qs);
  EXPECT_EQ(cp1252References(u"Ω 😀"_qs), "&#937; &#128512;");
}

// The Part's sequential algorithm: each value in turn replaces the first
// occurrence of its word found from the start of the whole current page.
QString sequentialFill(QString page, const QList<Fill>& fills) {
  for (const Fill& f : fills) {
    // The search restarts at the page start and ignores case, so a value holding a later word
    // would be filled again; this is what HostileValues rules out for fillOnce.
    const qsizetype at = page.indexOf(f.word, 0, Qt::CaseInsensitive);
    if (at >= 0) page.replace(at, f.word.size(), f.html);
  }
  return page;
}

// On values holding no placeholder words, both fills must give the same page for every form,
// origin, language and paper.
TEST_F(WorkOrderTest, OnCleanDataTheOnePassPageIsTheSequentialOne) {
  for (const Form form : {Form::Internal, Form::External}) {
    for (const Origin origin : {Origin::NewRequest, Origin::StaffRequest}) {
      for (const char* folder : {"FR/Letter", "FR/A4", "EN/Letter", "EN/A4"}) {
        // The folder sets the language and paper: FR gives french, Letter gives language 6 and A4
        // language 7.
        const WorkOrderInput in = input(origin, form, QByteArray(folder).startsWith("FR"),
                                        QByteArray(folder).endsWith("Letter") ? 6 : 7);
        QString tmpl = QString::fromLatin1(
            testing::readFile(testing::sourceDir() + "/data/report/" + folder +
                              (form == Form::Internal ? "/Demande int.htm" : "/Demande ext.htm")));
        const QList<Fill> fills = workOrderFills(in, rows(), sender, paragraphConverter(), nullptr);
        QStringList words = placeholderWords(form);
        // The banner path is removed from the words passed to fillOnce.
        words.removeAll("../../1/banniere2.jpg");
        EXPECT_EQ(fillOnce(tmpl, fills, words), sequentialFill(tmpl, fills)) << folder;
      }
    }
  }
}

// Runs the generator into a temporary folder and expects each committed template to be
// byte-identical to its output.
TEST(WorkOrderTemplates, CommittedPagesAreTheGeneratorsOutput) {
  QTemporaryDir out;
  QProcess p;
  // Needs python3 at /usr/bin; the wait allows up to 120 seconds.
  p.start("/usr/bin/python3", {testing::sourceDir() + "/data/report/generate.py", out.path()});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  for (const char* folder : {"FR/Letter", "FR/A4", "EN/Letter", "EN/A4"})
    for (const char* name : {"Demande int.htm", "Demande ext.htm"}) {
      const QString rel = QString(folder) + "/" + name;
      const QByteArray committed = testing::readFile(testing::sourceDir() + "/data/report/" + rel);
      EXPECT_FALSE(committed.isEmpty()) << rel.toStdString();
      EXPECT_EQ(committed, testing::readFile(out.path() + "/" + rel)) << rel.toStdString();
      // The exact banner element of its form; no staff-only word in the external page.
      const bool external = QString(name).contains("ext");
      // The banner's width differs by form: 645 external, 642 internal.
      EXPECT_TRUE(committed.contains(QByteArray("<img border=\"0\" src=\"../../1/banniere2.jpg\" width=\"") +
                                     (external ? "645" : "642") + "\" height=\"60\"></td>"));
      if (external) {
        EXPECT_FALSE(committed.contains("CompServ."));
        EXPECT_FALSE(committed.contains("AsynServ"));
      }
    }
}

}  // namespace
}  // namespace velm::mail
