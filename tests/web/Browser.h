#pragma once
// Headless chromium for the web tests, through browser.py (selenium): one
// browser session for the life of the object. Every call waits for the
// browser's answer; a failed command fails the calling test.
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velm::web {

class Browser {
 public:
  Browser();
  ~Browser();
  bool ready() const { return ready_; }
  QString startError() const { return error_; }

  void get(const QString& url);
  void type(const QString& id, const QString& text);
  void select(const QString& id, const QString& value);
  // Clicks and waits for the page that the click loads.
  void click(const QString& id);
  QString text(const QString& id);
  QString value(const QString& id);
  QStringList ids(const QString& css);
  QString source();
  // True when a script opened an alert (it is dismissed).
  bool alertOpen();

 private:
  QJsonValue call(const QJsonArray& command);

  QProcess process_;
  bool ready_ = false;
  QString error_;
};

}  // namespace velm::web
