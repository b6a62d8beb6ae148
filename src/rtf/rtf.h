#pragma once
// Rich text as the memo fields store it: RTF in the dialect rich-edit controls
// write, read into and written from a QTextDocument, and turned into HTML for
// mail bodies. A memo that does not start with "{\rtf" is plain Windows-1252
// text and is read as such.
//
// The reader takes any bytes: nesting is bounded, every byte is looked at a
// bounded number of times, and nothing it is given can make it crash.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QTextDocument;

namespace velm::rtf {

// True when the memo holds RTF (leading blanks and line ends allowed).
bool isRtf(QByteArrayView memo);

// Replaces the content of doc with the memo: RTF when isRtf(), otherwise plain
// cp1252 text whose line ends (CR LF, CR or LF) separate paragraphs.
void read(QByteArrayView memo, QTextDocument* doc);

// RTF that read() turns back into the same text, paragraphs and formatting
// (bold, italic, underline, strike, super/subscript, font family and size,
// colour, highlight, alignment, indents). Text the code page holds is written
// as \'hh, anything else as \uN?. ASCII only, so it can go into any memo.
QByteArray write(const QTextDocument& doc);

// The visible text: paragraphs and line breaks as '\n', tabs kept, no '\n'
// after the last paragraph.
QString toText(QByteArrayView memo);
QString documentText(const QTextDocument& doc);

// An HTML fragment (no <html> or <body>) for a mail body: one <p> a paragraph,
// with its formatting; '<', '>', '&' and quotes in the text are escaped.
QString toHtml(QByteArrayView memo);
QString documentToHtml(const QTextDocument& doc);

// Outside text (web forms, imported mails) stored as RTF with every brace,
// backslash and non-ASCII character escaped, so it reads back as exactly that
// text and is never taken for RTF control words. Line ends become paragraphs.
QByteArray fromPlainText(const QString& text);

}  // namespace velm::rtf
