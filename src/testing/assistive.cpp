/*
 * Drives widgets through Qt's accessibility interfaces instead of key or mouse events, as an
 * assistive tool would; each function returns false when the interface it needs is missing.
 */
#include "testing/assistive.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QWidget>

namespace velm::testing {

bool setTextAsAssistiveTool(QWidget* control, const QString& text) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  if (!a) return false;
  QAccessibleEditableTextInterface* editable = a->editableTextInterface();
  QAccessibleTextInterface* shown = a->textInterface();
  if (!editable || !shown) return false;
  // Replacing from 0 over characterCount characters swaps the whole text; for a 5-character field,
  // the range 0 to 5 is replaced.
  editable->replaceText(0, shown->characterCount(), text);
  return true;
}

bool toggleAsAssistiveTool(QWidget* control) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  QAccessibleActionInterface* actions = a ? a->actionInterface() : nullptr;
  if (!actions) return false;
  // Toggle is tried before press, and only the first action found is run.
  for (const QString& name :
       {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
    if (actions->actionNames().contains(name)) {
      actions->doAction(name);
      return true;
    }
  }
  return false;
}

}  // namespace velm::testing
