#pragma once
#include <QLabel>

namespace velm::shell {

// A label that answers a click, as the login's list-order labels do. The
// keyboard reaches it too (Tab), and Enter or Space clicks it.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickLabel(QWidget* parent = nullptr);
  explicit ClickLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace velm::shell
