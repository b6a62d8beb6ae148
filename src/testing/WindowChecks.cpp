/*
 * Drives Qt windows from gtest tests: acts on the next modal window once its exec() has started,
 * lists the shown windows, sends wheel turns and clicks the way the window system would, picks a
 * lookup row through its drop-down, and asks a forked child process which tables it cannot open
 * exclusively. The widget helpers process pending events before returning, so their effects are
 * visible to the next check.
 */
#include "testing/WindowChecks.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include "schema/datafolder.h"
#include "widgets/datagrid.h"
#include "xbase/table.h"

namespace velm::testing {

void onModal(std::function<void(QWidget*)> act) {
  // A zero timer runs once an event loop runs, which is the modal's own exec(), so the window is
  // already active; ASSERT_TRUE leaves only this lambda.
  QTimer::singleShot(0, [act = std::move(act)] {
    QWidget* w = QApplication::activeModalWidget();
    ASSERT_TRUE(w);
    act(w);
    if (QApplication::activeModalWidget() == w) {
      ADD_FAILURE() << "left open: " << w->objectName().toStdString();
      w->hide();
    }
  });
}

QStringList shownWindows() {
  QStringList names;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && !w->inherits("QMenu") && !w->inherits("QComboBoxPrivateContainer"))
      names << w->objectName();
  return names;
}

void turnWheel(QWidget* over, int notches, QPoint pos) {
  if (pos.isNull()) pos = over->rect().center();
  QWidget* window = over->window();
  const QPoint inWindow = over->mapTo(window, pos);
  QWidget* under = window->childAt(inWindow);
  if (!under) under = window;
  const QPointF local = under->mapFrom(window, inWindow);
  // One notch is 120 units of angle delta: 2 notches give 240, and a negative count turns the
  // other way.
  QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // From the window system: the event goes up from the control under the
  // pointer to the first that takes it, and gives the focus on its way to a
  // control whose policy takes it from the wheel.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::sendEvent(under, &wheel);
  QCoreApplication::processEvents();
}

void clickAsAPerson(QWidget* at, QPoint pos) {
  if (pos.isNull()) pos = at->rect().center();
  QWidget* window = at->window();
  // Through the window, so that an open drop-down sees the click first.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at->mapTo(window, pos));
  QCoreApplication::processEvents();
}

::testing::AssertionResult pick(widgets::LookupCombo* box, const char* field, const QString& value) {
  widgets::DatasetModel* m = box->lookupModel();
  // With no field the first row is taken, or none when the list is empty.
  const int r = field ? m->findValue(QString::fromLatin1(field), value) : (m->rowCount() > 0 ? 0 : -1);
  if (r >= 0) {
    box->setCurrentIndex(r);
    box->showPopup();
    // The rows around it may have been listed before it meanwhile.
    box->view()->setCurrentIndex(m->index(box->currentIndex(), 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTest::qWait(0);
    QCoreApplication::processEvents();
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << box->objectName().toStdString() << " lists no such row (" << m->rowCount() << " rows)";
}

QStringList tablesHeldFromAnotherProcess(const QString& folder, const QStringList& tables) {
  // The child reports one bit per table in its exit status, which holds 8 bits.
  if (tables.size() > 7) throw std::logic_error("at most 7 tables: the exit status tells them");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int refused = 0;
    for (int i = 0; i < tables.size(); ++i) {
      try {
        xbase::OpenOptions o;
        o.exclusive = true;
        o.locks = {.attempts = 1, .delay = 0};
        xbase::Table::open(schema::fileIn(folder, (tables[i] + ".dbf").toStdString()), o)->pack();
      } catch (const std::exception&) {
        refused |= 1 << i;
      }
    }
    // _exit skips the atexit handlers and static destructors copied from the parent, such as the
    // SMTP servers' stop. For three tables, exit status 5 (binary 101) means the first and third
    // are held.
    _exit(refused);
  }
  int status = 0;
  // A child that was killed or did not exit normally makes the answer unknown, so this throws.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) throw std::runtime_error("the process failed");
  QStringList held;
  for (int i = 0; i < tables.size(); ++i)
    if (WEXITSTATUS(status) & (1 << i)) held << tables[i];
  return held;
}

}  // namespace velm::testing
