/*
 * Paints the title picture: the program's name in bold white, centred on a gradient from dark to
 * light blue.
 */
#include "shell/ui/Look.h"

#include <QLinearGradient>
#include <QPainter>

namespace velm::shell {

QPixmap titlePicture(QSize size, int pointSize, bool vertical) {
  QPixmap p(size);
  QPainter g(&p);
  // Horizontal runs from the left edge to the right, vertical from top to bottom. For example,
  // 200x50 horizontal goes from (0,0) to (200,0).
  QLinearGradient sky(0, 0, vertical ? 0 : size.width(), vertical ? size.height() : 0);
  sky.setColorAt(0, QColor(40, 80, 150));
  sky.setColorAt(1, QColor(170, 200, 230));
  g.fillRect(p.rect(), sky);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setPointSize(pointSize);
  f.setBold(true);
  g.setFont(f);
  g.drawText(p.rect(), Qt::AlignCenter, QStringLiteral("Velmorant"));
  return p;
}

}  // namespace velm::shell
