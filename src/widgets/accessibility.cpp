/*
 * Gives combo boxes an accessibility interface that reports their value, open or closed state,
 * editability and parts, and opens or closes the list on request. It also names the text field and
 * list of combo and spin boxes after the box itself when the box first shows.
 * installAccessibleNames sets up both once per process: the interface factory always, and the
 * filter on the application only if one exists.
 */
#include "widgets/accessibility.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <algorithm>
#include <iterator>

namespace velm::widgets {

namespace {

class ComboAccessible : public QAccessibleWidget {
 public:
  explicit ComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

  QString text(QAccessible::Text t) const override {
    // An editable box reports what is typed in its field; otherwise it reports the chosen item's
    // text.
    if (t == QAccessible::Value) return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    // The name as any widget has it: its accessible name, else its label's text.
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.expandable = true;
    // Expanded follows whether the popup list is on screen, so the state is read afresh on each
    // query.
    s.expanded = box()->view()->isVisible();
    s.collapsed = !s.expanded;
    // An editable box whose field is read-only is reported as not editable.
    s.editable = box()->isEditable() && !box()->lineEdit()->isReadOnly();
    return s;
  }

  // Child 0 is always the list view; child 1, the line edit, exists only while the box is
  // editable. indexOfChild keeps the same numbering.
  int childCount() const override { return box()->isEditable() ? 2 : 1; }
  QAccessibleInterface* child(int index) const override {
    if (index == 0) return QAccessible::queryAccessibleInterface(box()->view());
    if (index == 1 && box()->isEditable()) return QAccessible::queryAccessibleInterface(box()->lineEdit());
    return nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!child) return -1;
    if (child->object() == box()->view()) return 0;
    if (box()->isEditable() && child->object() == box()->lineEdit()) return 1;
    return -1;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    // Both actions toggle the list: an open list closes, a closed one opens.
    if (name == showMenuAction() || name == pressAction()) {
      if (box()->view()->isVisible())
        box()->hidePopup();
      else
        box()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* factory(const QString& className, QObject* object) {
  Q_UNUSED(className);
  // Any object that is not a combo box gets nullptr, which leaves it to Qt's other factories.
  if (auto* box = qobject_cast<QComboBox*>(object)) return new ComboAccessible(box);
  return nullptr;
}

// The text field of an editable combo box and its open list, and the text
// field of a spin box (a time, a date), take the box's name once the box
// shows, when its window has named it and they have no name of their own:
// assistive tools reach the field itself.
class ComboEditNames : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Show || !o->isWidgetType()) return false;
    auto* box = qobject_cast<QComboBox*>(o);
    auto* spin = qobject_cast<QAbstractSpinBox*>(o);
    if (!box && !spin) return false;
    QWidget* parts[] = {box ? static_cast<QWidget*>(box->lineEdit())
                            : spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly),
                        box ? box->view() : nullptr};
    // Parts that already have a name keep it; the box is queried only if at least one part lacks a
    // name.
    const bool unnamed = std::any_of(std::begin(parts), std::end(parts),
                                     [](QWidget* w) { return w && w->accessibleName().isEmpty(); });
    if (!unnamed) return false;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
    const QString name = a ? a->text(QAccessible::Name) : QString();
    // An empty name means the window never named the box, so the parts are left unnamed.
    if (name.isEmpty()) return false;
    for (QWidget* w : parts)
      if (w && w->accessibleName().isEmpty()) w->setAccessibleName(name);
    // Always returns false, so the Show event still reaches the box.
    return false;
  }
};

}  // namespace

void installAccessibleNames() {
  static bool installed = false;
  if (installed) return;
  // Set before installing, so a second call installs neither the factory nor the filter again.
  installed = true;
  QAccessible::installFactory(factory);
  // With no application yet, only the factory is installed, and later calls return early without
  // adding the filter.
  if (QCoreApplication::instance())
    QCoreApplication::instance()->installEventFilter(new ComboEditNames(QCoreApplication::instance()));
}

}  // namespace velm::widgets
