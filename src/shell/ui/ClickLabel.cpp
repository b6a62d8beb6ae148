#include "shell/ui/ClickLabel.h"

#include <QMouseEvent>

namespace velm::shell {

void ClickLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked();
  QLabel::mousePressEvent(e);
}

}  // namespace velm::shell
