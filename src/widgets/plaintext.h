#pragma once
// Labels show the characters they are given. Left to themselves, Qt's labels
// guess: a text that looks like markup ("ACME <b>bold", a name that begins
// with "<script>") is drawn as rich text, so a value typed on the web would
// change what a window shows, or blank it. Installed on the application,
// this makes every label still left to that guess plain text when it is
// first polished, whichever window made it; a label that asks for rich text
// itself keeps it. Tooltips keep their own choice.
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

namespace velm::widgets {

class PlainTextLabels : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Polish) {
      auto* label = qobject_cast<QLabel*>(watched);
      if (label && label->textFormat() == Qt::AutoText && !label->inherits("QTipLabel"))
        label->setTextFormat(Qt::PlainText);
    }
    return false;
  }
};

// Once per program, after the application object is made.
inline void showLabelsAsPlainText() {
  static const QString name = QStringLiteral("velmPlainTextLabels");
  auto* app = QCoreApplication::instance();
  if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new PlainTextLabels(app);
  filter->setObjectName(name);
  app->installEventFilter(filter);
}

}  // namespace velm::widgets
