#pragma once
// Outgoing mail as bytes on the wire: the headers a work-order mail carries
// and one text/html part in UTF-8, quoted-printable, lines ended by CR LF.
//
// Nothing a person typed can add a header: names and the subject lose their
// CR and LF and travel as RFC 2047 words, and an address must be one plain
// address or the message is not made at all.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace velm::net {

struct MailAddress {
  QString name;  // display name, may be empty
  QString address;
};

struct OutgoingMail {
  MailAddress from;
  MailAddress to;
  std::optional<MailAddress> cc;
  QString subject;
  QString organization;
  QString html;
  QDateTime date;     // the Date header, with its offset from UTC
  QString messageId;  // without the angle brackets; made from the date and the sender's domain when empty
};

// True for one address the envelope can carry as is: a local part, one "@"
// and a domain, with no blank, control character, comma, angle or square
// bracket, parenthesis, quote, colon or semicolon.
bool isPlainAddress(const QString& address);

// CR and LF removed.
QString singleLine(const QString& text);

// The text as one or more RFC 2047 encoded words (UTF-8, base64) when it
// holds anything but printable ASCII, else the text itself; CR and LF are
// removed first. Encoded words are folded with CR LF and a blank.
QByteArray encodeWord(const QString& text);
// The same, always as encoded words (display names that are not plain atoms).
QByteArray encodedWords(const QString& text);

// Quoted-printable (RFC 2045) of the bytes: lines of at most 76 characters,
// hard line breaks kept as CR LF, soft breaks as "=" CR LF, blanks before a
// line break encoded, a lone "." at a line start encoded.
QByteArray quotedPrintable(const QByteArray& bytes);

// The RFC 5322 date: "Sun, 13 Dec 2026 20:33:09 +0100".
QByteArray rfc5322Date(const QDateTime& when);

// A unique Message-ID (without brackets) for a mail of `from` sent at `when`.
QString makeMessageId(const QDateTime& when, const QString& from);

struct ComposedMail {
  QByteArray bytes;  // empty when refused
  QString error;     // why it was refused
};

// The message, or the reason it cannot be made (an address that is not one
// plain address).
ComposedMail composeMail(const OutgoingMail& mail);

}  // namespace velm::net
