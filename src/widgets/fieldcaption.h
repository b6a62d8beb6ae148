#pragma once
// What a window calls a field: the caption of the control bound to it.
#include <QString>
#include <string>

class QWidget;

namespace velm::widgets {

// The caption a person reads for the control of `window` bound to `field`
// (its accessible name, else the text of the label that names it, without
// accelerator marks and the trailing colon); empty when no control of the
// window shows it.
QString boundCaption(const QWidget* window, const std::string& field);

}  // namespace velm::widgets
