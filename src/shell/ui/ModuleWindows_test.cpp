// What module windows offer besides their own work, tried in the windows
// that came without it: the help button (the contents), the minimise button,
// the about box, the long part of hints in the window's own status bar, and
// an Edit menu that cuts, copies and pastes the focused text. Each control
// the window shows is placed by its layout, none left lying over another.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEnterEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "directory/ui/DirectoryWindows.h"
#include "mail/ui/MailWindows.h"
#include "mail/ui/TfmSetup.h"
#include "requests/ui/RequestWindows.h"
#include "requests/ui/TFrRapReqChoix.h"
#include "services/ui/ServiceWindows.h"
#include "shell/core/AppState.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "testing/WindowChecks.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"
#include "widgets/hints.h"
#include "widgets/mailhelp.h"
#include "widgets/richmemo.h"

namespace velm::shell {
namespace {

class ModuleWindows : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    AppState& s = appState();
    s.CheminData = seedPractice(root() + "data");
    s.StatutUsager = "A";
    s.CodeService = "A01";
    registerShellWindows();
    directory::registerDirectoryWindows();
    requests::registerRequestWindows();
    services::registerServiceWindows();
    mail::registerMailWindows();
  }

  // The menu item `text` of `window`'s menus.
  static QAction* menuItem(QWidget* window, const QString& menu, const QString& text) {
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
      for (QAction* m : bar->actions())
        if (m->menu() && m->text() == menu)
          for (QAction* a : m->menu()->actions())
            if (a->text() == text) return a;
    return nullptr;
  }

  // The pointer comes onto `control`: its long hint shows in the window's bar.
  static void expectHintInItsBar(QWidget* window, QWidget* control) {
    SCOPED_TRACE(control->objectName().toStdString());
    const QString longPart = widgets::splitHint(widgets::hintOf(control)).longPart;
    ASSERT_FALSE(longPart.trimmed().isEmpty()) << "the control has a hint";
    QStatusBar* bar = widgets::HintDisplay::instance().target();
    ASSERT_TRUE(bar && window->isAncestorOf(bar)) << "the window's own status bar takes its hints";
    ASSERT_TRUE(bar->isVisibleTo(window));
    QSignalSpy shown(&widgets::HintDisplay::instance(), &widgets::HintDisplay::hintShown);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(control, &enter);
    ASSERT_TRUE(shown.wait(30000)) << "the hint shown after its pause";
    EXPECT_EQ(bar->currentMessage(), longPart);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(control, &leave);
  }

  // The help button opens the contents.
  void expectHelpButton(QWidget* window) {
    auto* help = window->findChild<QPushButton*>("btHelp");
    ASSERT_TRUE(help && help->isVisibleTo(window)) << "a help button";
    // Showing a window applies the working language, and with it the help file
    // beside the program: the delivered one here.
    widgets::setHelpFile(QStringLiteral(VELM_SOURCE_DIR "/data/help/VELMORANT-EN.HLP"));
    helpOpened.clear();
    help->click();
    ASSERT_EQ(helpOpened.size(), 1);
    EXPECT_TRUE(helpOpened.front().fileName().startsWith("VELMORANT-EN.html"))
        << helpOpened.front().toString().toStdString();
  }
};

// The service list and card, and the mail-server settings: help, about (its
// menu item and Ctrl+A), minimise where the window is not modal, hints.
TEST_F(ModuleWindows, TheServiceWindowsAndTheMailSettingsOfferHelpAboutMinimiseAndHints) {
  struct Case {
    const char* name;
    bool minimise;
    const char* hinted;  // a control with a hint
  } cases[] = {{windowName::Services, true, "btHelp"},
               {windowName::Services_2, true, "btHelp"},
               {windowName::fmSetup, false, "B_Save"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* w =
        qobject_cast<QWidget*>(windows().find(c.name) ? windows().find(c.name) : windows().create(c.name));
    ASSERT_TRUE(w);
    w->show();
    QApplication::setActiveWindow(w);
    EXPECT_EQ(testing::unplacedButtons(w).join("\n").toStdString(), "");
    expectHelpButton(w);

    QAction* about = menuItem(w, "&Help", "&About Velmorant");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QString aboutTitle;
    testing::onModal([&](QWidget* box) {
      aboutTitle = box->windowTitle();
      qobject_cast<QDialog*>(box)->reject();
    });
    about->trigger();
    EXPECT_FALSE(aboutTitle.isEmpty()) << "the about box shown";

    auto* minimise = w->findChild<QPushButton*>("btMinimize");
    EXPECT_EQ(minimise && minimise->isVisibleTo(w), c.minimise);
    if (c.minimise) {
      minimise->click();
      EXPECT_TRUE(w->isMinimized());
      w->showNormal();
    }
    expectHintInItsBar(w, w->findChild<QWidget*>(c.hinted));
    w->hide();
  }
}

// The closing text of the mails opens the rich-text editor on a double click.
TEST_F(ModuleWindows, TheMailsClosingTextOpensTheRichTextEditor) {
  auto* setup = qobject_cast<mail::TfmSetup*>(windows().create(windowName::fmSetup));
  ASSERT_TRUE(setup);
  setup->show();
  setup->PageControl->setCurrentWidget(setup->MemoEnd->parentWidget());
  QString caption;
  QObject::connect(setup->MemoEnd, &widgets::RichMemo::editorOpened, setup,
                   [&](widgets::RichEditDialog* editor) {
                     caption = editor->windowTitle();
                     QTimer::singleShot(0, editor, &QDialog::reject);
                   });
  QTest::mouseDClick(setup->MemoEnd->viewport(), Qt::LeftButton);
  EXPECT_EQ(caption, "Text at the end your emails");
  setup->hide();
}

// The two report choosers: their help button and the hints of their buttons
// in their own status bar.
TEST_F(ModuleWindows, TheReportChoosersOfferHelpAndHints) {
  auto* forms = qobject_cast<QDialog*>(windows().create(windowName::PrintReqChoice));
  requests::TFrRapReqChoix reports(nullptr, [](bool, bool) {});
  for (QDialog* chooser : {forms, static_cast<QDialog*>(&reports)}) {
    ASSERT_TRUE(chooser);
    SCOPED_TRACE(chooser->metaObject()->className());
    chooser->show();
    EXPECT_EQ(testing::unplacedButtons(chooser).join("\n").toStdString(), "");
    expectHelpButton(chooser);
    expectHintInItsBar(chooser, chooser->findChild<QWidget*>("BT_Preview"));
    chooser->hide();
  }
}

// The model bank, the model window and the requester's detail: their Edit
// menu copies the focused text, and cuts and pastes where it may be edited.
TEST_F(ModuleWindows, EditMenusCutCopyAndPasteTheFocusedText) {
  struct Case {
    const char* window;
    const char* line;
  } cases[] = {{windowName::Resolve, "E_Recherche"},
               {windowName::Resolve_2, "EObjet"},
               {windowName::ClientSeeRequestDet, "EObjet"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    auto* w = qobject_cast<QWidget*>(windows().find(c.window) ? windows().find(c.window)
                                                              : windows().create(c.window));
    ASSERT_TRUE(w);
    QAction* cut = menuItem(w, "&Edit", "Cu&t");
    QAction* copy = menuItem(w, "&Edit", "&Copy");
    QAction* paste = menuItem(w, "&Edit", "&Paste");
    ASSERT_TRUE(cut && copy && paste);
    auto* line = w->findChild<QLineEdit*>(c.line);
    ASSERT_TRUE(line);
    // Shown as a window of its own, whatever mode it would be opened in.
    w->setWindowModality(Qt::NonModal);
    w->show();
    QApplication::setActiveWindow(w);
    line->setEnabled(true);
    line->setText("Motor seized");
    line->setFocus();
    line->selectAll();
    QApplication::clipboard()->clear();
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Motor seized");
    cut->trigger();
    EXPECT_EQ(line->text(), line->isReadOnly() ? "Motor seized" : "");
    if (!line->isReadOnly()) {
      QApplication::clipboard()->setText("Pump");
      paste->trigger();
      EXPECT_EQ(line->text(), "Pump");
    }
    w->hide();
  }
}

}  // namespace
}  // namespace velm::shell
