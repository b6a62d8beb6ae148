#include "widgets/wheelguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace velm::widgets {

namespace {

bool guarded(QObject* o) { return qobject_cast<QComboBox*>(o) || qobject_cast<QAbstractSpinBox*>(o); }

class WheelGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Polish: {
        // Qt gives these boxes the wheel focus: a wheel turned over one on
        // its way down the page would take the focus and then the value.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && guarded(o) && w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        return false;
      }
      case QEvent::Wheel: {
        // The open list of a combo box is a window of its own and never
        // comes here; over the closed box the wheel would only change it.
        const auto* spin = qobject_cast<QAbstractSpinBox*>(o);
        if (!qobject_cast<QComboBox*>(o) && !(spin && !spin->hasFocus())) return false;
        // Handled here but not accepted: the application hands the event on
        // to the box's parent, so the page still scrolls.
        e->ignore();
        return true;
      }
      default:
        return false;
    }
  }
};

}  // namespace

void installWheelGuard() {
  // Once per application object: a test program may make a new one, and the
  // filter goes with the one it was installed on.
  static QPointer<QCoreApplication> installedOn;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || installedOn == app) return;
  installedOn = app;
  app->installEventFilter(new WheelGuard(app));
}

}  // namespace velm::widgets
