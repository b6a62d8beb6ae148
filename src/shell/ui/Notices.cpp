#include "shell/ui/Notices.h"

#include <QMetaMethod>
#include <QWidget>

#include "platform/dialogs.h"
#include "shell/core/WindowRegistry.h"

namespace velm::shell {

void showNotices(const std::vector<Notice>& notices) {
  for (const Notice& n : notices) {
    const platform::DialogKind kind = n.kind == NoticeKind::Information ? platform::DialogKind::Information
                                      : n.kind == NoticeKind::Warning   ? platform::DialogKind::Warning
                                                                        : platform::DialogKind::Error;
    platform::dialogs().message(kind, n.text, QString());
  }
}

void showFault(const schema::Fault& fault) {
  const bool passes = fault.code == xbase::ErrorCode::Locked;
  platform::dialogs().message(passes ? platform::DialogKind::Warning : platform::DialogKind::Error,
                              fault.text, QString());
}

namespace {

bool hasSlot(QObject* o, const char* slot, int args) {
  if (!o) return false;
  const QMetaObject* mo = o->metaObject();
  for (int i = 0; i < mo->methodCount(); ++i) {
    const QMetaMethod m = mo->method(i);
    if (m.name() == slot && m.parameterCount() == args) return true;
  }
  return false;
}

}  // namespace

bool callWindow(const QString& window, const char* slot) {
  QObject* o = windows().find(window);
  if (!hasSlot(o, slot, 0)) return false;
  return QMetaObject::invokeMethod(o, slot, Qt::DirectConnection);
}

bool callWindow(const QString& window, const char* slot, const QString& a) {
  QObject* o = windows().find(window);
  if (!hasSlot(o, slot, 1)) return false;
  return QMetaObject::invokeMethod(o, slot, Qt::DirectConnection, Q_ARG(QString, a));
}

bool callWindow(const QString& window, const char* slot, const QString& a, const QString& b) {
  QObject* o = windows().find(window);
  if (!hasSlot(o, slot, 2)) return false;
  return QMetaObject::invokeMethod(o, slot, Qt::DirectConnection, Q_ARG(QString, a), Q_ARG(QString, b));
}

bool showWindow(const QString& window) {
  auto* w = qobject_cast<QWidget*>(windows().find(window));
  if (!w) return false;
  w->show();
  return true;
}

void setDatabasePaths(const QString& folder) {
  for (const char* w : {"Main", "ClientRequestNew", "CustomerData"}) callWindow(w, "setDatabasePath", folder);
}

}  // namespace velm::shell
