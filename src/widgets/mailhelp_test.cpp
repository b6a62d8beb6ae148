/*
 * Tests the mail and help helpers under gtest. Mail tests route mailto: either to a recording
 * QObject or to the offscreen platform's missing client, and they read what the scripted dialogs
 * showed. The help tests check the help-file names and the files shipped for EN and FR. They then
 * set up a temporary help folder and replace the opener with a recorder, so F1 presses and
 * showHelp calls collect URLs instead of opening anything. The opener is reset at the end so later
 * tests get the desktop again.
 */
#include "widgets/mailhelp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "platform/dialogs.h"
#include "testing/testutil.h"

using namespace velm::widgets;

namespace {
// QDesktopServices calls the handler's slot by name, so it has to be a Q_OBJECT slot; each URL it
// receives is appended.
class MailCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls.append(url); }
};
}  // namespace

TEST(SendMail, OpensAnEmptyComposeWindow) {
  velm::platform::ScriptedDialogs dialogs;
  velm::platform::ScopedDialogs scope(dialogs);
  MailCatcher catcher;
  // The handler is registered only around sendMail, so tests that run later still see the platform
  // without a mail client.
  QDesktopServices::setUrlHandler("mailto", &catcher, "open");
  EXPECT_TRUE(sendMail());
  QDesktopServices::unsetUrlHandler("mailto");
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0].toString(), "mailto:");
  // Success shows no dialog at all.
  EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST(SendMail, ToldWhenTheDesktopCannot) {
  // The offscreen platform has no mail client.
  velm::platform::ScriptedDialogs dialogs;
  velm::platform::ScopedDialogs scope(dialogs);
  EXPECT_FALSE(sendMail());
  ASSERT_EQ(dialogs.shown().size(), 1);
  EXPECT_EQ(dialogs.lastText(), "Error sending mail");
  EXPECT_EQ(dialogs.lastKind(), velm::platform::DialogKind::Error);
}

TEST(Help, OnePagePerLanguageNamedAfterTheProduct) {
  EXPECT_EQ(helpFileName("EN"), "VELMORANT-EN.html");
  EXPECT_EQ(helpFileName("FR"), "VELMORANT-FR.html");
  // The shipped help files must exist for both languages and must mention F1.
  const QString folder = velm::testing::sourceDir() + "/data/help";
  for (const char* code : {"EN", "FR"}) {
    const QString path = helpFilePath(folder, code);
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(velm::testing::readFile(path).contains("F1"));
  }
}

TEST(Help, F1ShowsThePageOfItsModuleAndFallsBackToTheContents) {
  QTemporaryDir dir;
  // The contents file is lower-case while the help file is set in upper case, so this checks that
  // the name is matched without regard to case.
  velm::testing::writeFile(dir.filePath("velmorant-fr.html"),
                           "<html><head><title>Aide</title></head><body>Aide F1</body></html>");
  velm::testing::writeFile(dir.filePath("VELMORANT-FR-requests.html"), "<html><body>Demandes</body></html>");
  // The language layer names the file as it always has; the HTML beside it is shown.
  setHelpFile(dir.filePath("VELMORANT-FR.HLP"));
  QList<QUrl> opened;
  setHelpOpener([&](const QUrl& page) {
    opened << page;
    return true;
  });

  QWidget window, other;
  installHelpKey(&window, QStringLiteral("requests"));
  installHelpKey(&other, QStringLiteral("planned"));  // no page: the contents
  // A WindowShortcut fires only in the active window, so each window is shown and made active
  // before F1 is pressed.
  for (QWidget* w : {&window, &other}) {
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F1);
  }
  // "requests" has its own page; "planned" has none and falls back to the contents page.
  EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(dir.filePath("VELMORANT-FR-requests.html")),
                                 QUrl::fromLocalFile(dir.filePath("velmorant-fr.html"))}));
  EXPECT_TRUE(showHelp());
  EXPECT_EQ(opened.last(), QUrl::fromLocalFile(dir.filePath("velmorant-fr.html")));

  setHelpFile(dir.filePath("VELMORANT-EN.HLP"));
  // No EN file exists in the folder, so both calls fail before the opener is reached, and the
  // count stays at the two F1 presses plus one showHelp.
  EXPECT_FALSE(showHelp());
  EXPECT_FALSE(showHelp(QStringLiteral("requests")));
  EXPECT_EQ(opened.size(), 3);
  // Restores the desktop opener, so the lambda that points at the local list is not used after the
  // test ends.
  setHelpOpener({});
}

#include "mailhelp_test.moc"
