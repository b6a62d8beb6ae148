/*
 * Turns a QTextDocument into RTF that the reader takes back, and derives plain text from documents
 * and memos. Writer makes one pass over every fragment to collect fonts and colours into lookup
 * tables, writes the header and those tables, then writes each block as a paragraph. In that
 * paragraph the fragments carry their formatting inside braces. appendRtfEscaped is used for both
 * text and font names, and it is the only place characters are encoded.
 */
#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

#include "platform/cp1252.h"
#include "rtf/rtf.h"

namespace velm::rtf {
namespace {

QString family(const QTextCharFormat& f) {
  const QStringList families = f.fontFamilies().toStringList();
  // Only the first family is kept; an empty result means the fragment names no font.
  return families.isEmpty() ? QString() : families.first();
}

QColor brushColor(const QTextCharFormat& f, int property) {
  // Returns an invalid QColor for an unset property or an empty brush, which colorIndex maps to
  // -1.
  if (!f.hasProperty(property)) return {};
  const QBrush b = f.brushProperty(property);
  return b.style() == Qt::NoBrush ? QColor() : b.color();
}

// 20 twips a point: 36.0 → 720, and 0.02 rounds to 0, so it is never written.
int twips(qreal points) { return static_cast<int>(std::lround(points * 20)); }

// A document's text: a line break inside a paragraph is \line, and there is
// no CR or LF to meet (paragraphs are blocks). platform::rtfText is for
// outside text, whose line ends are the paragraphs.
void appendRtfEscaped(QByteArray& out, const QString& text) {
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
      out.append('\\').append(static_cast<char>(c));
    } else if (c == u'\t') {
      out.append("\\tab ");
    } else if (c == QChar::LineSeparator) {
      out.append("\\line ");
    } else if (c >= 0x20 && c < 0x7F) {
      out.append(static_cast<char>(c));
    } else {
      unsigned char byte = 0;
      if (cp1252::fromChar(ch, &byte)) {
        // Two lowercase hex digits, zero-padded: 0x09 would be \'09 and é is \'e9.
        out.append("\\'").append(QByteArray::number(byte, 16).rightJustified(2, '0'));
      } else {
        // Signed 16 bits, as the format has it; '?' is the fallback for
        // readers without \u.
        out.append("\\u").append(QByteArray::number(static_cast<qint16>(c))).append('?');
      }
    }
  }
}

class Writer {
 public:
  explicit Writer(const QTextDocument& doc) : doc_(doc) {}

  // Tables first, so the indices charProps gets later already exist and match the header.
  QByteArray run() {
    // Tables first: the body refers to them by index.
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        fontIndex(family(f));
        colorIndex(brushColor(f, QTextFormat::ForegroundBrush));
        colorIndex(brushColor(f, QTextFormat::BackgroundBrush));
      }
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\uc1");
    if (!fonts_.isEmpty()) {
      out.append("\\deff0{\\fonttbl");
      for (qsizetype i = 0; i < fonts_.size(); ++i) {
        out.append("{\\f").append(QByteArray::number(i)).append("\\fnil\\fcharset0 ");
        // A literal ';' would end the name early.
        QString name = fonts_[i];
        name.replace(QLatin1Char(';'), QLatin1Char(','));
        appendRtfEscaped(out, name);
        out.append(";}");
      }
      out.append('}');
    }
    if (!colors_.isEmpty()) {
      // The leading ';' is the empty default entry, which is why colorIndex counts from 1.
      out.append("{\\colortbl;");
      for (const QColor& c : colors_)
        out.append("\\red")
            .append(QByteArray::number(c.red()))
            .append("\\green")
            .append(QByteArray::number(c.green()))
            .append("\\blue")
            .append(QByteArray::number(c.blue()))
            .append(';');
      out.append('}');
    }
    // Ends the header; the CR LF between paragraphs is raw line ends, which RTF readers skip.
    out.append("\r\n");
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next()) {
      block(out, b);
      // Every block, the last included, ends with \par, so the block count is kept on reading.
      out.append("\\par\r\n");
    }
    out.append('}');
    return out;
  }

 private:
  int fontIndex(const QString& name) {
    // Unnamed fonts get no entry; -1 makes charProps write no \f.
    if (name.isEmpty()) return -1;
    qsizetype i = fonts_.indexOf(name);
    if (i < 0) {
      fonts_.append(name);
      i = fonts_.size() - 1;
    }
    return static_cast<int>(i);
  }

  // Index 0 of the colour table is the default colour.
  int colorIndex(const QColor& c) {
    if (!c.isValid()) return -1;
    const QColor rgb = c.toRgb();
    for (qsizetype i = 0; i < colors_.size(); ++i)
      if (colors_[i].rgb() == rgb.rgb()) return static_cast<int>(i) + 1;
    colors_.append(rgb);
    return static_cast<int>(colors_.size());
  }

  void block(QByteArray& out, const QTextBlock& b) {
    const QTextBlockFormat bf = b.blockFormat();
    // \pard\plain resets paragraph and character state, so each paragraph stands on its own and
    // fragments without props get the defaults.
    out.append("\\pard\\plain");
    const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Left alignment writes nothing, as it is the default after \pard.
    if (h & Qt::AlignHCenter)
      out.append("\\qc");
    else if (h & Qt::AlignRight)
      out.append("\\qr");
    else if (h & Qt::AlignJustify)
      out.append("\\qj");
    if (const int v = twips(bf.leftMargin())) out.append("\\li").append(QByteArray::number(v));
    if (const int v = twips(bf.rightMargin())) out.append("\\ri").append(QByteArray::number(v));
    if (const int v = twips(bf.textIndent())) out.append("\\fi").append(QByteArray::number(v));
    // The space ends the last control word so it can't join with the text that follows.
    out.append(' ');
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const QByteArray props = charProps(frag.charFormat());
      if (props.isEmpty()) {
        appendRtfEscaped(out, frag.text());
      } else {
        // The group closes after the fragment, so its formatting does not reach the next one.
        out.append('{').append(props).append(' ');
        appendRtfEscaped(out, frag.text());
        out.append('}');
      }
    }
  }

  QByteArray charProps(const QTextCharFormat& f) {
    QByteArray p;
    if (f.fontWeight() >= QFont::DemiBold) p.append("\\b");
    if (f.fontItalic()) p.append("\\i");
    if (f.fontUnderline()) p.append("\\ul");
    if (f.fontStrikeOut()) p.append("\\strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) p.append("\\super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) p.append("\\sub");
    if (const int i = fontIndex(family(f)); i >= 0) p.append("\\f").append(QByteArray::number(i));
    // \fs counts half-points: 10 pt → \fs20, 10.5 pt → \fs21.
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
      p.append("\\fs").append(QByteArray::number(std::lround(f.fontPointSize() * 2)));
    // i > 0 skips -1 (no colour); index 0 is never returned.
    if (const int i = colorIndex(brushColor(f, QTextFormat::ForegroundBrush)); i > 0)
      p.append("\\cf").append(QByteArray::number(i));
    if (const int i = colorIndex(brushColor(f, QTextFormat::BackgroundBrush)); i > 0)
      p.append("\\highlight").append(QByteArray::number(i));
    return p;
  }

  const QTextDocument& doc_;
  QStringList fonts_;
  QList<QColor> colors_;
};

}  // namespace

QByteArray write(const QTextDocument& doc) { return Writer(doc).run(); }

QByteArray fromPlainText(const QString& text) {
  QTextDocument doc;
  QString normal = text;
  // CR LF first, then lone CR, so "a\r\nb" makes two paragraphs, not three; setPlainText then
  // makes one block per '\n'.
  normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  doc.setPlainText(normal);
  return write(doc);
}

QString documentText(const QTextDocument& doc) {
  QString out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    // Blocks are joined by '\n', so nothing follows the last paragraph.
    if (b != doc.begin()) out.append(QLatin1Char('\n'));
    out.append(b.text());
  }
  // Line breaks inside a paragraph are Unicode line separators in the document and become '\n'
  // here too.
  out.replace(QChar::LineSeparator, QLatin1Char('\n'));
  return out;
}

QString toText(QByteArrayView memo) {
  QTextDocument doc;
  read(memo, &doc);
  return documentText(doc);
}

}  // namespace velm::rtf
