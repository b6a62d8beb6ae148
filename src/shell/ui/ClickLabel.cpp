/*
 * A focusable label (StrongFocus, so Tab reaches it) that emits clicked() on a left mouse press or
 * on Return, Enter or Space.
 */
#include "shell/ui/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velm::shell {

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { setFocusPolicy(Qt::StrongFocus); }

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void ClickLabel::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
    emit clicked();
    // The key is consumed here and is not passed on to QLabel.
    return;
  }
  QLabel::keyPressEvent(e);
}

void ClickLabel::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) emit clicked();
  // The press still goes on to QLabel after clicked() is emitted.
  QLabel::mousePressEvent(e);
}

}  // namespace velm::shell
