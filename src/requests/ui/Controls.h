#pragma once
// The request windows' controls made with their form names, and a button
// with the accessible name of its caption.
#include <QLabel>
#include <QPushButton>

namespace velm::requests {

inline QPushButton* namedButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setAccessibleName(QString(text).remove(u'&'));
  return b;
}

inline QLabel* namedLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

}  // namespace velm::requests
