// Every window of the main program, opened as its users open it on a
// practice database: each role logs in and clicks every action of its menu,
// then the buttons that open the windows the menu does not reach. Each
// window that shows is checked as a new user meets it (testing::windowFaults):
// its frame on a 1280x800 screen, the names assistive technology announces,
// whole texts, grids that show their rows. Each is left by Escape with no
// control at work, which closes it and never leaves the program without a
// window. The windows the survey cannot open are listed, so that the
// exemptions stay in sight.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <iostream>
#include <map>
#include <set>

#include "directory/ui/DirectoryWindows.h"
#include "exchange/ui/ExchangeWindows.h"
#include "mail/ui/MailWindows.h"
#include "planning/ui/PlanningWindows.h"
#include "platform/dialogs.h"
#include "requests/ui/RequestWindows.h"
#include "services/ui/ServiceWindows.h"
#include "shell/core/AppState.h"
#include "shell/core/MenuRules.h"
#include "shell/core/WindowNames.h"
#include "shell/core/WindowRegistry.h"
#include "shell/ui/Startup.h"
#include "shell/ui/TMain.h"
#include "testing/ProgramWindows.h"
#include "testing/WindowTest.h"
#include "testing/textfit.h"

namespace velm {
namespace {

using shell::windows;
namespace windowName = shell::windowName;

// A person trying the program: reads every message, answers No to every
// question (nothing is deleted or left) and cancels every file dialog.
class CautiousUser : public platform::Dialogs {
 public:
  void message(platform::DialogKind, const QString& text, const QString&) override { seen << text; }
  bool question(const QString& text, const QString&) override {
    seen << text;
    return false;
  }
  QString openFile(const platform::FileDialogRequest&) override { return {}; }
  QString saveFile(const platform::FileDialogRequest&) override { return {}; }
  QStringList seen;
};

// The windows whose faults are known and not mended yet: their faults are
// reported, not failed. A window leaves this list in the change that mends it
// (the survey fails while a listed window has no fault left).
const QSet<QString>& notYetMended() {
  static const QSet<QString> names = {};
  return names;
}

// The registered windows the survey does not open yet, and why.
const std::map<QString, const char*>& cannotOpen() {
  static const std::map<QString, const char*> names = {
      {windowName::EmailExp, "shows only while a mail is sent; its own tests check it"},
      {windowName::PrintReqChoice, "the staff detail's print chooser: its Print button is not pressed"},
      {windowName::Enregistrement, "the first-run card, shown before a delivered database is used"},
      {windowName::CustomerData, "holds no controls of its own"},
      {windowName::Departement2, "the card of a company's workgroups: the survey does not reach it"},
      {windowName::Location_2, "the card of a company's workplaces: the survey does not reach it"},
      {windowName::ClientSeeRequestDet,
       "the practice requester has no request in the service first listed; checked as he opens it in "
       "RequesterAsANewUser"},
      {windowName::Shc_Cal, "opened by the schedule editor's calendar field"},
      {windowName::MaintenanceForm, "runs the structure tool of the local installation first"},
  };
  return names;
}

struct Seen {
  QString where;
  QStringList faults;
};

class Survey : public testing::WindowTest {
 protected:
  // Every subsystem's windows, as the program registers them.
  static void registerAll() { testing::registerProgramWindows(); }

  // Checks a window once per place it was opened from.
  void survey(QWidget* w, const QString& where) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    const testing::WindowFaults f = testing::windowFaults(w);
    seen_[name].push_back({where, f.all()});
  }

  QSet<QWidget*> shownWindows() const {
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !w->inherits("QMenu") && !w->inherits("QComboBoxPrivateContainer")) out << w;
    return out;
  }

  // Runs `act`; every modal window it opens is checked and closed, and
  // every window it leaves shown is checked, then closed unless `keep`.
  QList<QWidget*> open(const QString& where, const std::function<void()>& act, bool keep = false) {
    const QSet<QWidget*> before = shownWindows();
    QSet<QWidget*> modals;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* m = QApplication::activeModalWidget();
      if (!m || modals.contains(m) || before.contains(m)) return;
      modals << m;
      survey(m, where);
      QPointer<QWidget> left(m);
      escapeFrom(m, where);
      if (!left || !left->isVisible()) return;
      if (auto* d = qobject_cast<QDialog*>(m))
        d->reject();
      else
        m->close();
      if (m->isVisible()) m->hide();
    });
    watch.start();
    act();
    watch.stop();
    if (qEnvironmentVariableIsSet("VELM_SURVEY_TRACE"))
      for (QWidget* w : shownWindows())
        std::cout << where.toStdString() << ": shows " << w->objectName().toStdString() << " "
                  << w->metaObject()->className() << "\n";
    QList<QWidget*> opened;
    for (QWidget* w : shownWindows())
      if (!before.contains(w) && !modals.contains(w)) opened << w;
    for (QWidget* w : opened) survey(w, where);
    if (!keep)
      for (QWidget* w : opened) leave(w, where);
    return opened;
  }

  // Escape with no control of `w` at work, as a person presses it before
  // clicking in a window that has just opened: it does what the window's
  // Close does (or the window's own Escape), and a window of the program
  // stays shown: the one it came from, or `w` itself.
  //
  // With `atWork`, Escape is pressed in the control the window has given the
  // focus (a person's first key in a window opened from another): it closes
  // that window alone, and the one it came from stays.
  void escapeFrom(QWidget* w, const QString& where, bool atWork = false) {
    const std::string name = w->objectName().toStdString();
    QApplication::setActiveWindow(w);
    QWidget* f = QApplication::focusWidget();
    if (atWork) {
      // Where the window system sends it: to the window it has given the
      // focus (a window blocked by a modal one never has it).
      QWindow* keys = QGuiApplication::focusWindow();
      QTest::keyClick(keys ? keys : w->windowHandle(), Qt::Key_Escape);
    } else {
      if (f) f->clearFocus();
      QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
    }
    QCoreApplication::processEvents();
    if (shownWindows().isEmpty())
      ADD_FAILURE() << where.toStdString() << ": Escape in " << name
                    << " with no control at work left no window";
  }

  // Leaves a window the survey opened by Escape; closed as by its close box
  // when Escape leaves it open (a question answered No, a card that must be
  // completed).
  void leave(QWidget* w, const QString& where, bool atWork = false) {
    QPointer<QWidget> p(w);
    escapeFrom(w, where, atWork);
    if (p && p->isVisible()) closeWindow(p);
  }

  // The buttons that open another window, by their caption: a person
  // trying the program presses them; nothing here deletes, sends or ends.
  static bool opensAWindow(const QAbstractButton* b) {
    static const QStringList words = {"New",
                                      "Modify",
                                      "Information",
                                      "Preview",
                                      "Print",
                                      "Detail",
                                      "Details",
                                      "Workplaces",
                                      "Workgroups",
                                      "Periodicity",
                                      "Schedule",
                                      "Client",
                                      "Clients",
                                      "Employee",
                                      "Supplier",
                                      "Suppliers",
                                      "Staff",
                                      "Mail",
                                      "Email",
                                      "Note",
                                      "Card",
                                      "Calendar",
                                      "Services",
                                      "Select the report",
                                      "Request",
                                      "Form",
                                      "Forms",
                                      "Requests",
                                      "Information on the supplier",
                                      "Send by e-mail",
                                      "To... ->",
                                      "Cc... ->",
                                      "Consult the model bank"};
    QString caption = b->text().remove(u'&').simplified();
    while (caption.endsWith(u'.') || caption.endsWith(u':')) caption.chop(1);
    if (caption.isEmpty()) caption = b->accessibleName();
    return words.contains(caption.trimmed(), Qt::CaseInsensitive);
  }

  // Presses, in a window the menu or another window opened, what opens
  // further windows (its opening buttons, a double click on its grids),
  // `depth` windows deep, each window once for each menu action.
  void explore(QWidget* window, const QString& where, int depth) {
    if (depth <= 0 || !explored_.insert(window->objectName()).second) return;
    // A window closed returns to the one that opened it; one the survey had
    // to hide (its Close declined by the cautious user) cannot, and the
    // survey shows its opener itself.
    QString last;
    const auto again = [&] {
      if (window->isVisible()) return;
      if (!hidden_)
        ADD_FAILURE() << where.toStdString() << ": " << window->objectName().toStdString()
                      << " did not come back after " << last.toStdString();
      window->show();
    };
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
      again();
      if (!b->isVisibleTo(window) || !b->isEnabled() || !opensAWindow(b)) continue;
      const QString here = where + " > " + window->objectName() + "." + b->objectName();
      last = b->objectName();
      hidden_ = false;
      for (QWidget* w : open(
               here, [&] { b->click(); }, true)) {
        explore(w, here, depth - 1);
        leave(w, here, true);
      }
    }
    for (QAbstractItemView* v : window->findChildren<QAbstractItemView*>()) {
      again();
      if (!v->isVisibleTo(window) || !v->model() || v->model()->rowCount() == 0 ||
          v->inherits("QHeaderView") || qobject_cast<QComboBox*>(v->parentWidget()))
        continue;
      const QString here = where + " > " + window->objectName() + "." + v->objectName() + " double click";
      last = v->objectName() + " double click";
      hidden_ = false;
      const QModelIndex first = v->model()->index(0, std::min(1, v->model()->columnCount() - 1));
      v->setCurrentIndex(first);
      for (QWidget* w : open(
               here, [&] { emit v->doubleClicked(first); }, true)) {
        explore(w, here, depth - 1);
        leave(w, here, true);
      }
    }
    again();
  }

  void closeWindow(QWidget* w) {
    QPointer<QWidget> p(w);
    p->close();
    if (!p || !p->isVisible()) return;
    p->hide();
    hidden_ = true;
  }

  // An installation whose administrator has set up the mail servers: the
  // on-line forms and their wizard open.
  static void installMailServers(const QString& folder) {
    ASSERT_TRUE(testing::writeCompleteMailSettings(folder));
  }

  // Logs `clientNum` in on a database of his own and clicks every action of
  // his menu, coming back to the menu after each one.
  void walkMenu(const QString& clientNum) {
    shell::destroyWindows();
    shell::appState() = shell::AppState{};
    platform::setDialogs(&dialogs);
    registerAll();
    const QString base = root() + clientNum + "/";
    ASSERT_TRUE(QDir().mkpath(base));
    ASSERT_TRUE(startPracticeAndLogInUnder(base, clientNum, nullptr, installMailServers))
        << clientNum.toStdString();
    platform::setDialogs(&user_);
    auto* menu = windows().get<shell::TMain>(windowName::Main);
    ASSERT_TRUE(menu);
    explored_.clear();
    const QChar role = shell::appState().role();
    const QString who = QString("role %1").arg(role);
    if (auto* login = windows().find(windowName::Login)) survey(static_cast<QWidget*>(login), who);
    survey(menu, who);
    if (auto* practice = windows().get<QWidget>(windowName::Pratique)) {
      practice->show();
      survey(practice, who);
      practice->hide();
    }
    for (const shell::MenuGroup& g : shell::visibleGroups(role)) {
      const auto click = [&](int action) {
        const int key = action ? shell::dispatchKey(g.group, action) : g.group * 11;
        const QString where = QString("%1, key %2").arg(who).arg(key);
        const QList<QWidget*> opened = open(
            where,
            [&] {
              if (action) {
                menu->GroupeMouseMove(g.group);
                menu->ActionClick(action);
              } else {
                menu->GroupeClick(g.group);
              }
            },
            true);
        explored_.clear();  // a window shows other buttons in another mode
        for (QWidget* w : opened) {
          explore(w, where, 3);
          leave(w, where);
        }
        if (!menu->isVisible()) {
          ADD_FAILURE() << where.toStdString() << ": closing its windows did not bring the menu back";
          menu->show();
        }
      };
      if (g.actions.empty()) click(0);
      for (const shell::MenuAction& a : g.actions) click(a.action);
    }
  }

  void report() {
    QStringList unopened;
    for (const QString& name : shell::WindowRegistry::creationOrder())
      if (windows().find(name) || !windowName::notBuiltYet().contains(name))
        if (!seen_.count(name)) unopened << name;
    std::cout << "Windows the survey cannot open:";
    for (const QString& name : unopened) std::cout << " " << name.toStdString();
    std::cout << "\n";
    for (const QString& name : unopened)
      EXPECT_TRUE(cannotOpen().count(name)) << name.toStdString() << " was never opened";
    for (const auto& [name, why] : cannotOpen())
      EXPECT_FALSE(seen_.count(name)) << name.toStdString() << " opens now: take it off the list";

    for (const auto& [name, visits] : seen_) {
      QStringList faults;
      for (const Seen& s : visits)
        for (const QString& f : s.faults) {
          const QString line = f + "  [" + s.where + "]";
          if (!faults.contains(line)) faults << line;
        }
      const bool known = notYetMended().contains(name);
      if (faults.isEmpty()) {
        EXPECT_FALSE(known) << name.toStdString() << " has no fault left: take it off the not-mended list";
        continue;
      }
      const std::string text = name.toStdString() + ":\n  " + faults.join("\n  ").toStdString();
      if (known)
        std::cout << "not mended yet, " << text << "\n";
      else
        ADD_FAILURE() << text;
    }
  }

  CautiousUser user_;
  bool hidden_ = false;  // a window left open by its Close was hidden
  std::set<QString> explored_;
  std::map<QString, QList<Seen>> seen_;
};

TEST_F(Survey, EveryWindowOfEveryRole) {
  for (const char* person : {"00000005", "00000006", "00000007", "00000008", "00000018"}) {
    SCOPED_TRACE(person);
    walkMenu(QString::fromLatin1(person));
    if (HasFatalFailure()) return;
  }
  report();
}

}  // namespace
}  // namespace velm
