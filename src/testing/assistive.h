#pragma once
// Controls driven the way assistive tools (screen readers, dictation, paste
// tools) drive them: through the accessibility interfaces, without a key.
#include <QString>

class QWidget;

namespace velm::testing {

// Replaces the whole text of an editable control through its editable-text
// interface; false when it has none.
bool setTextAsAssistiveTool(QWidget* control, const QString& text);
// Runs the control's toggle action (its press action when it has no toggle);
// false when it has neither.
bool toggleAsAssistiveTool(QWidget* control);

}  // namespace velm::testing
