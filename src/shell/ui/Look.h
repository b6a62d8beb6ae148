#pragma once
// What the shell's windows share in looks: the title picture and the
// "short|long" hints whose long part goes to the status bar.
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace velm::shell {

// The program's name on a blue gradient.
QPixmap titlePicture(QSize size, int pointSize, bool vertical);
void setHint(QWidget* widget, const QString& hint);

}  // namespace velm::shell
