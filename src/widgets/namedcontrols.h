#pragma once
// Controls made with their form names. Any control takes its form name and
// the name assistive tools read through namedControl. A button is named for
// the person by `accessible`, or else by its caption without its mnemonic: then
// no accessible name is set, so that the name follows a changed caption
// (assistive technology reads the caption of a button without one).
#include <QLabel>
#include <QPushButton>

namespace velm::widgets {

inline QPushButton* namedButton(QWidget* parent, const char* name, const QString& text,
                                const QString& accessible = {}) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  if (!accessible.isEmpty()) b->setAccessibleName(accessible);
  return b;
}

template <class W>
W* namedControl(W* w, const char* name, const QString& accessible) {
  w->setObjectName(QLatin1String(name));
  w->setAccessibleName(accessible);
  return w;
}

inline QLabel* namedLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}

}  // namespace velm::widgets
