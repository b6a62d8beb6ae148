/*
 * Exercises the mail log window through two fixtures, with the process-wide browser opener
 * replaced by one that records each path and the file's bytes. The headless fixture seeds a
 * delivered data folder, appends mails through the log writer, sets the app state, and opens the
 * window the way the menu does: prepareForMenu, then show. The menu fixture sends real work orders
 * through the send job to a local SMTP server, logs a user into a practice database and opens the
 * log from the main menu. Between them they check each role's list and orders, lookup narrowing,
 * header labels, the written and shown pages, blocked remote content, banner logos, empty cases,
 * unwritable report folders, and deletion.
 */
#include "mail/ui/TAdminEmail.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <optional>

#include "mail/SendJob.h"
#include "mail/WorkOrder.h"
#include "mail/ui/LogGrid.h"
#include "mail/ui/MailWindows.h"
#include "platform/cp1252.h"
#include "schema/datafolder.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/TMain.h"
#include "testing/MemoryRows.h"
#include "testing/SmtpServers.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/testutil.h"
#include "testing/textfit.h"
#include "widgets/datagrid.h"

namespace velm::mail {
namespace {

using shell::appState;
using shell::windows;
namespace windowName = shell::windowName;

// Relative to DisqueLocal; set as DossierRapports, and filled by layReports.
const char kReports[] = "Velmor/Report/EN/Letter/";

// Reads a memo of the stored mail `no`.
QByteArray storedPage(const QString& data, const QString& no) {
  // Opens the table anew, so it reads what is on disk and not what the window holds. It gives an
  // empty array when no row has that NO_EMAIL.
  xbase::Dataset log;
  log.setDatabasePath(data);
  log.setTableName("email");
  log.open();
  if (!log.locate({"NO_EMAIL"}, {no})) return {};
  return log.current().memoBytes(log.fieldIndex("HTML1"));
}

// Confirms a deletion reached the file, not just the grid.
bool stored(const QString& data, const QString& no) {
  xbase::Dataset log;
  log.setDatabasePath(data);
  log.setTableName("email");
  log.open();
  return log.locate({"NO_EMAIL"}, {no});
}

// The log window and what it hands to the default browser.
class LogWindowTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The file is read at the moment of opening, so later page writes cannot change `openedBytes`.
    setBrowserOpener([this](const QString& path) {
      QFile f(path);
      opened << path;
      openedBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
  }
  void TearDown() override {
    // The opener is process-wide and captures this fixture, so a harmless one is put back before
    // the fixture dies.
    setBrowserOpener([](const QString&) {});
    WindowTest::TearDown();
  }
  // The local installation's report folder, with its empty page.
  void layReports(const QString& local) {
    // EmptyPage.HTML is always replaced from the source tree; the work-order templates are copied
    // only when absent.
    ASSERT_TRUE(QDir().mkpath(local + kReports));
    QFile::remove(local + kReports + "EmptyPage.HTML");
    ASSERT_TRUE(QFile::copy(testing::sourceDir() + "/data/report/EN/Letter/EmptyPage.HTML",
                            local + kReports + "EmptyPage.HTML"));
    for (const char* page : {"Demande int.htm", "Demande ext.htm"}) {
      if (QFile::exists(local + kReports + page)) continue;
      ASSERT_TRUE(
          QFile::copy(testing::sourceDir() + "/data/report/EN/Letter/" + page, local + kReports + page));
    }
  }
  // The NO_EMAIL of every mail the grid lists, fetching to the end.
  QStringList listed() {
    // The model loads in batches, so everything is fetched before counting. The field index comes
    // from the first row's table, and an empty model yields an empty list.
    LogGridModel* m = window->gridModel();
    while (m->canFetchMore({})) m->fetchMore({});
    QStringList out;
    const int no = m->rowCount() ? m->rowAt(0)->table().fieldIndex("NO_EMAIL") : -1;
    for (int r = 0; r < m->rowCount(); ++r) out << m->rowAt(r)->text(no);
    return out;
  }
  QStringList listedField(const char* field) {
    // Called for its fetching to the end.
    listed();
    LogGridModel* m = window->gridModel();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->rowAt(r)->text(m->rowAt(r)->table().fieldIndex(field));
    return out;
  }
  void chooseOrder(LogOrder order) {
    const int item = window->ComboSelect->findData(static_cast<int>(order));
    ASSERT_GE(item, 0);
    window->ComboSelect->setCurrentIndex(item);
    // setCurrentIndex alone does not emit `activated`, which is the only signal the window listens
    // to.
    emit window->ComboSelect->activated(item);
  }
  // A key pressed in `control` with the window active, as the user does.
  void press(QWidget* control, Qt::Key key) {
    // The window must be active for its shortcuts and key handlers to receive the key.
    QApplication::setActiveWindow(window);
    control->setFocus();
    QTest::keyClick(control, key);
  }

  TAdminEmail* window = nullptr;
  QStringList opened;
  QByteArray openedBytes;
};

// ---------------------------------------------------------------- headless
// A delivered data folder with mails stored by the log writer.

class LogWindow : public LogWindowTest {
 protected:
  void SetUp() override {
    LogWindowTest::SetUp();
    data = seedDelivered(root() + "data");
    layReports(root() + "local/");
    shell::AppState& s = appState();
    s.CheminData = data;
    s.DisqueLocal = root() + "local/";
    s.DossierRapports = kReports;
    // Languages above 5 get the "At :" caption; the service name appears in non-administrator
    // titles.
    s.NoLangue = 6;
    s.NomService = "Fleet";
    registerMailWindows();
    // Created through the registry, as the application creates it.
    window = qobject_cast<TAdminEmail*>(windows().create(windowName::AdminEmail));
    ASSERT_TRUE(window);
  }
  // Stores a mail through the log writer; gives back its NO_EMAIL.
  QString addMail(std::initializer_list<std::pair<const char*, QString>> fields,
                  const QByteArray& page = {}) {
    // Writes straight to the delivered email.dbf through the log writer. HTML1 is set only for a
    // non-empty page, so a mail can have no page at all.
    auto t = xbase::Table::open(schema::fileIn(data, "email.dbf"));
    xbase::Row r(*t);
    for (const auto& [f, v] : fields) r.setText(t->requireField(f), v);
    if (!page.isEmpty()) r.setMemo(t->requireField("HTML1"), page);
    return appendLogRow(*t, r);
  }
  // Sets role, service and user before prepareForMenu, whose scope() reads them, then shows the
  // window; FormShow then finds the log open in send order.
  void openAs(QChar role, const QString& service = "A01", const QString& user = "00000030") {
    shell::AppState& s = appState();
    s.StatutUsager = role;
    s.CodeService = service;
    s.NoClient = user;
    window->prepareForMenu(15);
    window->show();
  }
  QString data;
};

TEST_F(LogWindow, RegisteredWithNamedControlsTitleAndOrdersOfTheRole) {
  EXPECT_TRUE(windows().as<shell::MenuTarget>(windowName::AdminEmail));
  EXPECT_FALSE(windowName::notBuiltYet().contains(windowName::AdminEmail));
  struct Case {
    char role;
    const char* title;
    int orders;
  } cases[] = {{'A', " Management of emails (System administrator)", 4},
               {'D', " Management of emails on this service : Fleet", 4},
               {'R', " Management of emails on this service : Fleet", 4},
               {'E', " Management of emails on this service : Fleet", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    openAs(QChar(c.role));
    EXPECT_EQ(window->EService->text(), c.title);
    EXPECT_EQ(window->ComboSelect->count(), c.orders);
    EXPECT_EQ(window->ComboSelect->currentIndex(), 0);
    EXPECT_EQ(window->ComboSelect->itemText(0), " Send date (all emails)");
    EXPECT_TRUE(window->ComboComp->isHidden() && window->wwDBLookupCLient->isHidden() &&
                window->ComboSuppl->isHidden() && window->L_Choix->isHidden());
    EXPECT_EQ(window->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Date");
    window->close();
  }
  // Checked after the loop, once every role's texts have been set.
  EXPECT_EQ(testing::unnamedControls(window), QStringList());
  EXPECT_TRUE(testing::textsFit(window));
}

TEST_F(LogWindow, TheToCaptionFollowsTheWorkingLanguage) {
  for (int lang : {2, 5, 6, 7}) {
    appState().NoLangue = lang;
    openAs(u'A');
    // 2 and 5 give the other caption, 6 and 7 give "At :".
    EXPECT_EQ(window->LaA->text(), lang > 5 ? "At :" : "À :") << lang;
    window->close();
  }
}

// An administrator narrows the log by company (supplier mails included), by
// supplier, and goes back to every mail.
TEST_F(LogWindow, OrdersAndLookupsNarrowTheList) {
  testing::appendTextRow(
      data, "comp_cli",
      {{"CUST_NUM", "00000100"}, {"CUST_NAME", "Acme"}, {"ADRESS", "1 Main St"}, {"CITY", "Lyon"}});
  testing::appendTextRow(data, "supplier",
                         {{"SUP_NUM", "0000000009"}, {"SUPPL_NAME", "Fixit"}, {"CITY", "Metz"}});
  // Two service A01 mails of the same company, one of them to a supplier, and one mail of another
  // service and company.
  const QString internal = addMail({{"SERVICE_NU", "A01"}, {"COMP_NUMB", "00000100"}, {"COMPAGNY", "Acme"}});
  const QString external = addMail(
      {{"SERVICE_NU", "A01"}, {"COMP_NUMB", "00000100"}, {"CUST_NO", "0000000009"}, {"CUSTOMER", "Fixit"}});
  const QString other = addMail({{"SERVICE_NU", "B01"}, {"COMP_NUMB", "00000200"}, {"COMPAGNY", "Zed"}});
  openAs(u'A');
  EXPECT_EQ(listed(), (QStringList{other, external, internal}));  // newest first

  chooseOrder(LogOrder::Companies);
  EXPECT_TRUE(window->ComboComp->isVisible());
  EXPECT_FALSE(window->ComboSuppl->isVisible());
  EXPECT_EQ(window->L_Choix->text(), " Select the company : ");
  EXPECT_EQ(window->ComboComp->currentText(), "");
  QWidget* focus = window->focusWidget();
  EXPECT_TRUE(focus == window->ComboComp || window->ComboComp->isAncestorOf(focus));  // the lookup waits
  // The company order without a pick lists by company name and leaves out the supplier mail.
  EXPECT_EQ(listed(), (QStringList{internal, other}));  // no supplier mail, by company name
  ASSERT_TRUE(testing::pick(window->ComboComp, "CUST_NUM", "00000100"));
  EXPECT_EQ(listed(), (QStringList{external, internal}));  // the company's, its supplier mail too
  // The combo's text comes from the window's setShownText hook: name, address and city.
  EXPECT_EQ(window->ComboComp->currentText(), "Acme  ,   1 Main St  ( Lyon )");
  EXPECT_EQ(window->focusWidget(), window->DBGridEmail);  // back to the list

  chooseOrder(LogOrder::Suppliers);
  // The first column follows the order chosen.
  EXPECT_EQ(window->gridModel()->headerData(0, Qt::Horizontal, Qt::DisplayRole), "Supplier");
  EXPECT_EQ(listed(), QStringList{external});
  ASSERT_TRUE(testing::pick(window->ComboSuppl, "SUP_NUM", "0000000009"));
  EXPECT_EQ(listed(), QStringList{external});

  chooseOrder(LogOrder::SendDate);
  EXPECT_FALSE(window->ComboSuppl->isVisible());
  EXPECT_EQ(listed().size(), 3);
}

// The shown mail is written to Resultat2.htm as stored and shown as sent: no
// style sheet, frame or file of the disk is loaded and no script runs.
TEST_F(LogWindow, TheShownMailIsWrittenAndNothingButItsPicturesIsLoaded) {
  // Listens but never accepts, so hasPendingConnections shows whether anything tried to fetch from
  // it.
  QTcpServer web;
  ASSERT_TRUE(web.listen(QHostAddress::LocalHost));
  QImage dot(4, 4, QImage::Format_RGB32);
  dot.fill(Qt::red);
  const QString picture = root() + "dot.png";
  ASSERT_TRUE(dot.save(picture));
  const QString remote = QString("http://127.0.0.1:%1/").arg(web.serverPort());
  // A remote style sheet, a local picture by file URL and by relative name, and a script. toLatin1
  // stores the accented letter as one byte, which the view must decode as cp1252.
  const QByteArray page = QString(
                              "<html><head><link rel=\"stylesheet\" href=\"%1s.css\"></head><body>"
                              "<p>Caf\u00e9 lamp</p><img src=\"%2\"><img src=\"dot.png\">"
                              "<script>document.write('ran')</script></body></html>")
                              .arg(remote, QUrl::fromLocalFile(picture).toString())
                              .toLatin1();
  const QString no = addMail({{"SERVICE_NU", "A01"},
                              {"L_NAME_DE", "Tremblay"},
                              {"F_NAME_DE", "Elise"},
                              {"EMAIL_DE", "elise@example.org"},
                              {"OBJET", "Lamp"},
                              {"L_NAME", "Roy"},
                              {"F_NAME", "Anne"},
                              {"ADR_EMAIL", "anne@example.com"},
                              {"L_NAME_CC", "Morin"},
                              {"F_NAME_CC", "Luc"},
                              {"EMAI_CC", "luc@example.com"}},
                             page);
  openAs(u'D');
  EXPECT_EQ(listed(), QStringList{no});
  EXPECT_EQ(window->L_De->text(), "Tremblay  Elise [ elise@example.org ] ");
  EXPECT_EQ(window->L_Objet->text(), "Lamp");
  EXPECT_EQ(window->L_A->text(), "Roy  Anne [ anne@example.com ] ");
  EXPECT_EQ(window->L_CC->text(), "Morin  Luc [ luc@example.com ]");
  // Written byte for byte as stored, not as shown.
  EXPECT_EQ(testing::readFile(root() + "local/" + kReports + "Resultat2.htm"), page);
  const QString text = window->WebBrowser1->toPlainText();
  EXPECT_TRUE(text.contains(QString("Caf\u00e9 lamp"))) << text.toStdString();
  EXPECT_FALSE(text.contains("ran"));
  // Grabbing lays out and paints the view, so any resource it would ask for has been asked for by
  // now.
  window->WebBrowser1->grab();  // laid out and painted: every resource asked for
  QTextDocument* doc = window->WebBrowser1->document();
  for (const QUrl& file : {QUrl::fromLocalFile(picture), QUrl("dot.png")}) {
    // Neither local picture was loaded.
    const QVariant local = doc->resource(QTextDocument::ImageResource, file);
    EXPECT_TRUE(local.value<QPixmap>().isNull() && local.value<QImage>().isNull())
        << file.toString().toStdString();
  }
  EXPECT_EQ(window->WebBrowser1->picturesPending(), 0);
  // Gives any connection attempt time to reach the server before checking.
  QCoreApplication::processEvents();
  EXPECT_FALSE(web.hasPendingConnections());
  // A link in the mail is not followed.
  EXPECT_FALSE(window->WebBrowser1->openLinks());
}

// The system's web server on loopback, serving a folder.
class WebFolder {
 public:
  explicit WebFolder(const QString& folder) {
    server_.setProgram("/usr/bin/python3");
    server_.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start();
    // Its first line names the port it took.
    const QRegularExpression portLine("port (\\d+)");
    QDeadlineTimer deadline(30000);
    while (port_ == 0 && !deadline.hasExpired() && server_.state() != QProcess::NotRunning) {
      server_.waitForReadyRead(1000);
      output_ += server_.readAll();
      if (const auto m = portLine.match(QString::fromUtf8(output_)); m.hasMatch())
        port_ = m.captured(1).toInt();
    }
  }
  ~WebFolder() {
    // Killed, not asked to stop; the wait bounds teardown.
    server_.kill();
    server_.waitForFinished(30000);
  }
  int port() const { return port_; }
  QString address(const QString& file) const {
    return QString("http://127.0.0.1:%1/%2").arg(port_).arg(file);
  }
  // Accumulates, so the server's request log can be counted across calls.
  QByteArray output() { return output_ += server_.readAll(); }

 private:
  QProcess server_;
  QByteArray output_;
  int port_ = 0;
};

// Red pixels of the view as it is painted now.
int redPixels(QWidget* view) {
  const QImage shot = view->grab().toImage();
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Counts only strongly red pixels, the colour of every picture these tests make.
      n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  return n;
}

// Work orders built as the compose window builds them show their banner:
// the company's name when the layout has no logo, else the logo fetched from
// its web address; a logo that cannot be had leaves the rest of the page.
TEST_F(LogWindow, TheBannerShowsTheCompanyOrItsLogo) {
  ASSERT_TRUE(QDir().mkpath(root() + "web"));
  QImage logo(40, 20, QImage::Format_RGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(root() + "web/logo.png"));
  WebFolder web(root() + "web");
  ASSERT_GT(web.port(), 0) << web.output().toStdString();
  // Listening reserves a free port; closing it leaves an address where connections are refused.
  QTcpServer closed;  // a port nobody answers on once closed
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString gone = QString("http://127.0.0.1:%1/logo.png").arg(closed.serverPort());
  closed.close();

  // Builds the page the way the compose window does. LOGO_YN chooses the logo over the company
  // name, and the HTML is stored as cp1252 bytes, like the log writer's.
  const auto build = [this](bool withLogo, const QString& address) {
    testing::MemoryRow request("Request"), layout("emailconf");
    request.set("NO1", "000042").set("OBJET", "Lamp");
    layout.set("LOGO", address);
    layout.ds.setLogical("LOGO_YN", withLogo);
    WorkOrderInput in;
    in.disqueLocal = root() + "local/";
    in.now = QDateTime(QDate(2026, 12, 14), QTime(8, 0));
    WorkOrderRows rows;
    rows.request = request.row();
    rows.layout = layout.row();
    const WorkOrderPage p =
        buildWorkOrder(in, rows, {"Elise", "Tremblay", "Demo Works", "", ""}, rtfConverter());
    EXPECT_TRUE(p.built) << p.error.toStdString();
    return cp1252::fromUnicode(p.html);
  };
  const QString named =
      addMail({{"SERVICE_NU", "A01"}, {"OBJET", "Named"}}, build(false, web.address("logo.png")));
  const QString pictured =
      addMail({{"SERVICE_NU", "A01"}, {"OBJET", "Logo"}}, build(true, web.address("logo.png")));
  const QString lost = addMail({{"SERVICE_NU", "A01"}, {"OBJET", "Lost"}}, build(true, gone));
  openAs(u'A');
  const QStringList mails = listed();
  window->resize(1000, 760);
  const auto show = [&](const QString& no) {
    // Selects the mail's row; grab then lays the page out so its picture requests start.
    window->DBGridEmail->setCurrentIndex(window->gridModel()->index(int(mails.indexOf(no)), 0));
    window->WebBrowser1->grab();  // laid out: its pictures asked for
  };

  // The picture fetched from `address`, or given up: whether it was had.
  QSignalSpy done(window->WebBrowser1, &MailView::pictureDone);
  // Looks through every recorded pictureDone(url, ok) for `address`, waiting for more within 30
  // seconds in total. nullopt means no result for that address ever came.
  const auto outcome = [&](const QString& address) -> std::optional<bool> {
    QDeadlineTimer deadline(30000);
    for (;;) {
      for (const QList<QVariant>& d : done)
        if (d.at(0).toUrl() == QUrl(address)) return d.at(1).toBool();
      if (deadline.hasExpired() || !done.wait(int(std::max<qint64>(1, deadline.remainingTime())))) break;
    }
    return std::nullopt;
  };

  show(named);
  EXPECT_TRUE(window->WebBrowser1->toPlainText().contains("Demo Works"));
  EXPECT_FALSE(window->WebBrowser1->toHtml().contains("<img"));
  EXPECT_EQ(redPixels(window->WebBrowser1), 0);

  show(pictured);
  EXPECT_FALSE(window->WebBrowser1->toPlainText().contains("Demo Works"));
  EXPECT_EQ(outcome(web.address("logo.png")), std::optional<bool>(true))
      << "the logo fetched from " << web.address("logo.png").toStdString();
  // Polled, because the picture arrives after the fetch completes.
  QTRY_VERIFY_WITH_TIMEOUT(redPixels(window->WebBrowser1) > 40 * 20, 30000);
  // Shown again from what was fetched, without asking the server again.
  show(named);
  show(pictured);
  EXPECT_GT(redPixels(window->WebBrowser1), 40 * 20);
  // One GET in the server's log: the second showing came from the fetched copy.
  EXPECT_EQ(web.output().count("GET /logo.png"), 1);

  show(lost);
  EXPECT_EQ(outcome(gone), std::optional<bool>(false)) << "the unreachable logo given up";
  EXPECT_TRUE(window->WebBrowser1->toPlainText().contains("Lamp"));
  EXPECT_EQ(redPixels(window->WebBrowser1), 0);
  // An unreachable logo shows no error dialog.
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(LogWindow, AnEmptyListShowsTheEmptyPageAndEnterOrDeleteDoNothing) {
  // The only mail belongs to another service, so a director of A01 lists nothing.
  addMail({{"SERVICE_NU", "B01"}}, "<p>another service</p>");
  openAs(u'D');
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_TRUE(window->WebBrowser1->toPlainText().trimmed().isEmpty());
  for (QLabel* value : {window->L_De, window->L_Objet, window->L_A, window->L_CC})
    EXPECT_TRUE(value->text().isEmpty());
  window->B_DelEMail->click();
  press(window->DBGridEmail, Qt::Key_Delete);
  press(window->DBGridEmail, Qt::Key_Return);
  window->B_SeePrint->click();
  // No confirmation either: with no current record, delete returns before asking.
  EXPECT_TRUE(dialogs.shown().isEmpty());
  EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LogWindow, AMailWithoutAPageIsNotOpened) {
  addMail({{"SERVICE_NU", "A01"}, {"OBJET", "Empty"}});
  openAs(u'A');
  ASSERT_EQ(listed().size(), 1);
  window->B_SeePrint->click();
  EXPECT_TRUE(opened.isEmpty());
  // A mail without a page writes no opened-page file.
  EXPECT_FALSE(QFile::exists(root() + "local/" + kReports + "Resultat1.htm"));
}

TEST_F(LogWindow, AReportFolderThatCannotBeWrittenIsReported) {
  addMail({{"SERVICE_NU", "A01"}}, "<p>lamp</p>");
  // A report folder that is never created makes every page write fail.
  appState().DossierRapports = "Velmor/Report/XX/Nowhere/";
  openAs(u'A');
  // Showing the first mail writes Resultat2.htm and fails, which is reported.
  ASSERT_FALSE(dialogs.shown().isEmpty());
  EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Error);
  EXPECT_TRUE(dialogs.lastText().startsWith("Cannot create file")) << dialogs.lastText().toStdString();
  EXPECT_TRUE(window->WebBrowser1->toPlainText().contains("lamp"));  // shown all the same
  dialogs.clear();
  window->B_SeePrint->click();
  // Opening writes Resultat1.htm, fails, names that file, and opens nothing.
  EXPECT_TRUE(dialogs.lastText().contains("Resultat1.htm"));
  EXPECT_TRUE(opened.isEmpty());
}

// ------------------------------------------------------------ from the menu
// A practice database; the mails sent by the send job through the test
// server, as the compose window sends them; the users log in and open the
// log from the main menu.

class MailLogFromTheMenu : public LogWindowTest {
 protected:
  void SetUp() override {
    LogWindowTest::SetUp();
    // Every test here needs the local SMTP servers to have started without error.
    ASSERT_TRUE(testing::SmtpServers::get().error().isEmpty());
    registerMailWindows();
  }
  // A work order about the first request of `service`, sent by `sender`;
  // gives back the stored mail's NO_EMAIL.
  QString send(const QString& data, const QString& service, const QString& sender, const QString& to) {
    // The work order is about the first request in the service's REQ table.
    xbase::Dataset requests;
    requests.setDatabasePath(data);
    requests.setTableName(service + "REQ");
    requests.open();
    requests.first();
    xbase::Dataset log;
    log.setDatabasePath(data);
    log.setTableName("email");
    log.open();
    // The appended log row already carries the recipient, which the send job completes and stores.
    log.append();
    log.setText("ADR_EMAIL", to);
    log.setText("L_NAME", "Roy");
    log.setText("F_NAME", "Anne");
    SendInput in;
    in.order.origin = Origin::StaffRequest;
    in.order.form = Form::Internal;
    in.order.NoLangue = 6;
    in.order.disqueLocal = root() + "local/";
    in.order.message = "{\\rtf1 Sent by " + sender.toLatin1() + "}";
    in.order.now = QDateTime::currentDateTime();
    in.rows.request = &requests.current();
    in.sender = {"Elise", "Tremblay", "Demo", "", ""};
    in.convert = rtfConverter();
    in.messageText = "Sent by " + sender;
    in.EmailUsager = "sender@example.org";
    in.NoClient = sender;
    in.CodeServiceDemande = service;
    in.toAddress = to;
    in.server.host = "127.0.0.1";
    in.server.port = testing::SmtpServers::get().port("plain");
    in.server.timeoutSeconds = 20;
    SendJob job(log, in);
    // On a prepare failure the mail is never sent and an empty number is returned.
    if (!job.prepare()) {
      ADD_FAILURE() << job.error().toStdString();
      return {};
    }
    // The job finishes asynchronously; the loop waits for it, or for 30 seconds at most.
    QEventLoop wait;
    QObject::connect(&job, &SendJob::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    job.start();
    wait.exec();
    EXPECT_TRUE(job.sent()) << job.error().toStdString();
    return job.number();
  }
  // The practice database with a mail of each service's director and one of
  // an employee; then `clientNum` logs in and opens the log from the menu.
  void logInAndOpenTheLog(const QString& clientNum) {
    // The three mails are sent into the practice folder before the user logs in; the employee's is
    // sent last.
    ASSERT_TRUE(startPracticeAndLogIn(clientNum, &data, [this](const QString& folder) {
      layReports(root() + "local/");
      directorA = send(folder, "A01", "00000006", "a-director@example.com");
      directorB = send(folder, "B01", "00000010", "b-director@example.com");
      employeeA = send(folder, "A01", "00000008", "a-employee@example.com");
    }));
    menu = windows().get<shell::TMain>(windowName::Main);
    window = windows().get<TAdminEmail>(windowName::AdminEmail);
    ASSERT_TRUE(menu && window);
    // Group 1, action 5 of the main menu opens the log and hides the menu.
    menu->GroupeMouseMove(1);
    menu->ActionClick(5);
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(menu->isVisible());
  }

  QString data, directorA, directorB, employeeA;
  shell::TMain* menu = nullptr;
};

// A director finds the work order he sent, not the one of another service's
// director, opens it with Enter, and deletes it after the question.
TEST_F(MailLogFromTheMenu, ADirectorListsOpensAndDeletesHisServicesMail) {
  logInAndOpenTheLog("00000006");
  const QStringList mails = listed();
  EXPECT_TRUE(mails.contains(directorA));
  // A director sees his whole service, including mails sent by its employees.
  EXPECT_TRUE(mails.contains(employeeA));  // a director sees his service's mails
  EXPECT_FALSE(mails.contains(directorB));
  QStringList services = listedField("SERVICE_NU");
  services.removeDuplicates();
  EXPECT_EQ(services, QStringList{"A01"});
  // The employee's mail, sent last, is listed first.
  EXPECT_EQ(mails.first(), employeeA);  // newest first

  const int row = static_cast<int>(mails.indexOf(directorA));
  window->DBGridEmail->setCurrentIndex(window->gridModel()->index(row, 0));
  EXPECT_EQ(window->L_A->text(), "Roy  Anne [ a-director@example.com ] ");
  press(window->DBGridEmail, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened.front().endsWith("/Resultat1.htm"));
  // The opened file holds the stored memo byte for byte.
  EXPECT_EQ(openedBytes, storedPage(data, directorA));
  EXPECT_TRUE(openedBytes.contains("Sent by 00000006"));

  // Answering No keeps the mail both in the grid and on disk.
  dialogs.answerNo();
  press(window->DBGridEmail, Qt::Key_Delete);
  EXPECT_EQ(dialogs.lastText(), "Would you like to delete this email?");
  EXPECT_EQ(dialogs.lastKind(), platform::DialogKind::Confirmation);
  EXPECT_TRUE(listed().contains(directorA));
  EXPECT_TRUE(stored(data, directorA));
  dialogs.answerYes();
  press(window->DBGridEmail, Qt::Key_Delete);
  EXPECT_FALSE(listed().contains(directorA));
  EXPECT_FALSE(stored(data, directorA));
  EXPECT_EQ(listed().size(), mails.size() - 1);
  // After deletion the selection moves to a neighbour rather than being lost.
  EXPECT_TRUE(window->DBGridEmail->currentIndex().isValid());  // on a neighbour

  // Escape closes the window, and closing brings the menu back.
  press(window->DBGridEmail, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(MailLogFromTheMenu, TheDirectorOfAnotherServiceSeesOnlyHisServicesMail) {
  logInAndOpenTheLog("00000010");
  EXPECT_EQ(listed(), QStringList{directorB});
}

TEST_F(MailLogFromTheMenu, AnEmployeeSeesOnlyTheMailsHeSent) {
  logInAndOpenTheLog("00000008");
  EXPECT_EQ(listed(), QStringList{employeeA});
  // An employee's orders leave out the supplier order.
  EXPECT_EQ(window->ComboSelect->count(), 3);  // no supplier order
  chooseOrder(LogOrder::Clients);
  // Switching to another order keeps the employee's scope.
  EXPECT_EQ(listed(), QStringList{employeeA});
}

}  // namespace
}  // namespace velm::mail
