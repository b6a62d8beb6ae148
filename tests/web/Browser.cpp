/*
 * Runs browser.py under python3 as a child process and talks to it one line of JSON at a time.
 * Each command goes out as a compact JSON array ending in a newline, and each answer comes back as
 * one JSON object line with "ok", "value" and "error". The constructor reads a first line and is
 * ready only if that line says ok. call refuses to run while not ready, and stops being ready
 * after an answer times out. The typed methods just build the array for call and convert its
 * value.
 */
#include "Browser.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velm::web {

namespace {

// Chromium's start and a page loaded through PHP's server take seconds on
// a loaded machine; a hung browser must still end the test.
constexpr int kAnswerMs = 90000;

}  // namespace

Browser::Browser() {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VELM_WEB_SCRIPTS "/browser.py")});
  if (!process_.waitForStarted()) {
    error_ = process_.errorString();
    return;
  }
  // Waits until a whole line is buffered; on a timeout the loop ends with nothing, readLine gives
  // an empty line, and the error reports no answer.
  while (!process_.canReadLine() && process_.waitForReadyRead(kAnswerMs)) {
  }
  const QByteArray line = process_.readLine();
  const QJsonObject o = QJsonDocument::fromJson(line).object();
  ready_ = o.value("ok").toBool();
  if (!ready_)
    error_ = line.isEmpty() ? QStringLiteral("browser.py gave no answer") : QString::fromUtf8(line);
}

Browser::~Browser() {
  // Gives the script end of input, then waits up to 30 s before killing it.
  process_.closeWriteChannel();
  if (!process_.waitForFinished(30000)) {
    process_.kill();
    process_.waitForFinished();
  }
}

QJsonValue Browser::call(const QJsonArray& command) {
  if (!ready_) {
    ADD_FAILURE() << "no browser: " << error_.toStdString();
    return {};
  }
  process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + "\n");
  process_.waitForBytesWritten();
  while (!process_.canReadLine()) {
    if (!process_.waitForReadyRead(kAnswerMs)) {
      ADD_FAILURE() << "browser gave no answer to " << QJsonDocument(command).toJson().toStdString();
      // A late answer would be read as the reply to the next command, so every later call fails at
      // once.
      ready_ = false;
      return {};
    }
  }
  const QJsonObject o = QJsonDocument::fromJson(process_.readLine()).object();
  // A failed command fails the test, but its value is still returned to the caller.
  if (!o.value("ok").toBool())
    ADD_FAILURE() << QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString() << ": "
                  << o.value("error").toString().toStdString();
  return o.value("value");
}

void Browser::get(const QString& url) { call({"get", url}); }
void Browser::type(const QString& id, const QString& text) { call({"type", id, text}); }
void Browser::select(const QString& id, const QString& value) { call({"select", id, value}); }
void Browser::click(const QString& id) { call({"click", id}); }
QString Browser::text(const QString& id) { return call({"text", id}).toString(); }
QString Browser::value(const QString& id) { return call({"value", id}).toString(); }
QString Browser::source() { return call({"source"}).toString(); }
bool Browser::alertOpen() { return call({"alerts"}).toBool(); }

QStringList Browser::ids(const QString& css) {
  QStringList out;
  for (const QJsonValue& v : call({"ids", css}).toArray()) out << v.toString();
  return out;
}

}  // namespace velm::web
