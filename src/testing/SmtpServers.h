#pragma once
// The SMTP test servers of tests/smtp_server.py as the tests see them: the
// port of each mode, the throw-away CA, the messages each mode accepted, and
// a message read back by Python's email package.
//
// Under ctest the fixture smtp_server has started them; a test binary run by
// hand starts them itself on first use and stops them when it ends.
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velm::testing {

class SmtpServers {
 public:
  // Empty error() when the servers run.
  static SmtpServers& get();
  const QString& error() const { return error_; }

  int port(const char* mode) const;
  QString caFile() const { return ca_; }
  QString user() const { return user_; }
  QString password() const { return password_; }
  // The saved message (.eml) of `mode` whose envelope names `recipient`;
  // empty when there is none. Recipients are unique per test.
  QStringList messagesTo(const char* mode, const QString& recipient) const;
  // The AUTH mechanisms `mode` was asked for, one a line.
  QByteArray authLog(const char* mode) const;

 private:
  SmtpServers();
  QString folder_, ca_, user_, password_, error_;
  QJsonObject ports_;
};

// The message parsed by Python's email package (policy default): "from",
// "to", "cc" as lists of [name, address]; "subject", "organization", "date",
// "message_id", "content_type", "charset", "body" (the decoded text part);
// "headers": every header name; "defects": the parser's complaints.
QJsonObject parseMailWithPython(const QString& emlPath);

}  // namespace velm::testing
