#pragma once
// Reading a received mail: headers (folded lines joined, encoded words
// decoded), the sender, the date, and the text of the body found through
// nested multiparts with its transfer encoding and charset undone. Lines may
// end with CR LF or LF alone. Nothing here throws: a broken message gives
// what could be read of it.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <utility>

namespace velm::net {

struct MimeHeader {
  QByteArray name;   // as written
  QByteArray value;  // unfolded, raw bytes, surrounding blanks removed
};

struct MimeHeaders {
  QList<MimeHeader> fields;
  // The first value of a field, the name compared without regard to case.
  QByteArray value(QByteArrayView name) const;
};

// The header block of a message or part, up to the first empty line; *bodyStart
// receives the offset of the body (the size of the input when there is none).
MimeHeaders parseHeaders(QByteArrayView message, qsizetype* bodyStart);

// RFC 2047 encoded words ("=?charset?Q|B?text?=") decoded; blanks between two
// encoded words dropped; raw bytes outside them read as UTF-8 when valid,
// else Windows-1252.
QString decodeHeaderText(QByteArrayView value);

// The bytes of a transfer encoding undone ("quoted-printable", "base64";
// anything else as it is). Both decoders skip what they cannot read.
QByteArray decodeQuotedPrintable(QByteArrayView data);
QByteArray decodeBase64(QByteArrayView data);

// Text in a named charset. Windows-1252 and its aliases go through the
// system's own table; an unknown or missing charset reads as UTF-8 when the
// bytes are valid UTF-8, else Windows-1252.
QString decodeCharset(QByteArrayView bytes, QByteArrayView charset);

// A parameter of a structured field ("boundary" of Content-Type), quotes removed.
QByteArray headerParameter(QByteArrayView value, QByteArrayView parameter);

// "Name <address>", "<address>", "address (Name)" or a bare address.
std::pair<QString, QString> parseMailbox(const QString& from);

struct MailMessage {
  // The subject and the sender as one clean line each (platform::cleanLine).
  QString subject;
  QDateTime date;  // invalid when missing or unreadable
  QString senderName;
  QString senderAddress;
  QByteArray messageId;
  // The text of the first text/plain part (depth first, attachments left
  // out); a message without parts whose type is text or missing is that part.
  QString bodyText;
  int partCount = 0;  // leaf parts found
};

// How deep multiparts are followed, so a hostile message cannot exhaust the stack.
inline constexpr int kMaxMimeDepth = 16;

MailMessage readMessage(QByteArrayView message);

}  // namespace velm::net
