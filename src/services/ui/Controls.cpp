/*
 * Small builders and painters shared by the service windows: edits carrying an object name and an
 * accessible name, a bold heading at 1.3 times the label's font size, a tiled background, and the
 * role bitmap path built from the program folder and the current role.
 */
#include "services/ui/Controls.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "shell/core/AppState.h"
#include "widgets/look.h"

namespace velm::services {

QLineEdit* namedEdit(QWidget* parent, const char* name, const QString& accessibleName) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setAccessibleName(accessibleName);
  return e;
}

QLabel* headingLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  QFont big = l->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.3);
  l->setFont(big);
  return l;
}

void tileBitmap(QWidget* window, const QString& bitmap) {
  const QPixmap tile(bitmap);
  // A bitmap file that is missing or cannot be read leaves the background unpainted.
  if (tile.isNull()) return;
  QPainter p(window);
  widgets::tileBackground(p, tile, window->rect());
}

QString roleBitmap() {
  const shell::AppState& s = shell::appState();
  return widgets::roleBitmapPath(s.CheminProgramme, s.role());
}

}  // namespace velm::services
