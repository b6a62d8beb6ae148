#pragma once
// The title picture the shell's windows show.
#include <QPixmap>
#include <QSize>
#include <QString>

namespace velm::shell {

// The program's name on a blue gradient.
QPixmap titlePicture(QSize size, int pointSize, bool vertical);

}  // namespace velm::shell
