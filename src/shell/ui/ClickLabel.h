#pragma once
#include <QLabel>

namespace velm::shell {

// A label that answers a click, as the login's list-order labels do.
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

}  // namespace velm::shell
