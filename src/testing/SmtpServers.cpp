/*
 * Gives tests the SMTP servers run by a Python script. The first get() reads state.json in the
 * fixture folder; when that gives nothing, it runs the script with "start", arranges a stop at
 * exit and reads the file again. Ports, CA file and credentials come from that file, and error_ is
 * set when the start fails or no ports are listed. The other members read the per-mode folders the
 * servers write, and parseMailWithPython runs an inline Python parser and returns its JSON.
 */
#include "testing/SmtpServers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <cstdlib>

namespace velm::testing {

namespace {

const QString kScript = QStringLiteral(VELM_SOURCE_DIR "/tests/smtp_server.py");
const QString kFolder = QStringLiteral(VELM_BINARY_DIR "/smtp-fixture");

QJsonObject readJson(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

// False on a failed start, a run past 90 seconds or a nonzero exit.
bool runScript(const char* command) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {kScript, QString::fromLatin1(command), kFolder});
  return p.waitForFinished(90000) && p.exitCode() == 0;
}

// Registered only when this process started the servers, so servers started by the fixture are
// left running.
void stopOwnServers() { runScript("stop"); }

}  // namespace

SmtpServers& SmtpServers::get() {
  static SmtpServers servers;
  return servers;
}

SmtpServers::SmtpServers() : folder_(kFolder) {
  QJsonObject state = readJson(folder_ + "/state.json");
  // Empty covers a missing or unreadable file and text that is not a JSON object.
  if (state.isEmpty()) {
    if (!runScript("start")) {
      error_ = "the SMTP test servers did not start (" + kScript + ")";
      return;
    }
    std::atexit(&stopOwnServers);
    state = readJson(folder_ + "/state.json");
  }
  ports_ = state.value("ports").toObject();
  ca_ = state.value("ca").toString();
  user_ = state.value("user").toString();
  password_ = state.value("password").toString();
  // Set even after a successful start when the state lists no ports.
  if (ports_.isEmpty()) error_ = "no SMTP test server state in " + folder_;
}

// 0 for a mode the state does not list.
int SmtpServers::port(const char* mode) const { return ports_.value(QLatin1String(mode)).toInt(); }

QStringList SmtpServers::messagesTo(const char* mode, const QString& recipient) const {
  QStringList out;
  const QDir dir(folder_ + "/" + mode);
  for (const QString& name : dir.entryList({"*.json"}, QDir::Files, QDir::Name)) {
    const QJsonArray to = readJson(dir.filePath(name)).value("to").toArray();
    for (const QJsonValue& v : to)
      if (v.toString().compare(recipient, Qt::CaseInsensitive) == 0) {
        // "m1.json" gives "m1.eml"; the break keeps each message to a single entry even if the
        // recipient appears twice.
        out.append(dir.filePath(name.chopped(5) + ".eml"));
        break;
      }
  }
  return out;
}

QByteArray SmtpServers::authLog(const char* mode) const {
  QFile f(folder_ + "/" + mode + "/auth.log");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject parseMailWithPython(const QString& emlPath) {
  static const char* script = R"py(
import email, json, sys
from email import policy
from email.utils import getaddresses
with open(sys.argv[1], 'rb') as f:
    m = email.message_from_binary_file(f, policy=policy.default)
addrs = lambda h: [[n, a] for n, a in getaddresses([str(x) for x in m.get_all(h, [])])]
part = m.get_body(('html', 'plain'))
print(json.dumps({
    'from': addrs('From'), 'to': addrs('To'), 'cc': addrs('Cc'),
    'subject': str(m.get('Subject', '')), 'organization': str(m.get('Organization', '')),
    'date': str(m.get('Date', '')), 'message_id': str(m.get('Message-ID', '')),
    'content_type': m.get_content_type(), 'charset': part.get_content_charset() if part else '',
    'body': part.get_content() if part else '',
    'headers': list(m.keys()), 'defects': [str(d) for d in m.defects]}))
)py";
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), emlPath});
  // A failure returns stderr under "error"; output that is not a JSON object gives an empty
  // object.
  if (!p.waitForFinished(30000) || p.exitCode() != 0)
    return QJsonObject{{"error", QString::fromUtf8(p.readAllStandardError())}};
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace velm::testing
