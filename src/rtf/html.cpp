/*
 * Converts a rich-text document to HTML. toHtml parses the memo into a temporary QTextDocument
 * with read, then documentToHtml walks it. Each block becomes one <p> whose inline style carries
 * margins, indents and alignment. Each fragment inside it gets b/i/u/s/sup/sub tags and a styled
 * span for font, size and colours. Its text is escaped, with line separators turned into <br>.
 */
#include <QColor>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextFragment>

#include "platform/html.h"
#include "rtf/rtf.h"

namespace velm::rtf {
namespace {

// A line break inside a paragraph is <br>; the rest is escaped text.
void appendHtmlEscaped(QString& out, const QString& text) {
  // QTextDocument stores a line break inside a paragraph as QChar::LineSeparator, so "a",
  // separator, "b" becomes "a<br>b".
  const QList<QStringView> lines = QStringView(text).split(QChar::LineSeparator);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) out.append(QLatin1String("<br>"));
    out.append(platform::htmlEscaped(lines[i]));
  }
}

// Six significant digits, trailing zeros dropped: 10.5 gives "10.5", 12.0 gives "12".
QString number(qreal v) { return QString::number(v, 'g', 6); }

// A font name goes into a quoted CSS string inside an attribute: keep only
// what cannot end either.
QString cssFamily(const QString& name) {
  QString out;
  // Characters below space are dropped too: "Times;New" becomes "TimesNew". A name made only of
  // dropped characters becomes empty and is left out.
  for (const QChar c : name)
    if (c != u'\'' && c != u'"' && c != u'\\' && c != u';' && c != u'<' && c != u'>' && c != u'&' &&
        c >= u' ')
      out.append(c);
  return out;
}

QString spanStyle(const QTextCharFormat& f) {
  QString s;
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty() && !cssFamily(families.first()).isEmpty())
    s += QStringLiteral("font-family:'%1';").arg(cssFamily(families.first()));
  // Sizes never set on the fragment produce nothing, so the paragraph's size applies.
  if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
    s += QStringLiteral("font-size:%1pt;").arg(number(f.fontPointSize()));
  if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
    s += QStringLiteral("color:%1;").arg(f.foreground().color().name());
  if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
    s += QStringLiteral("background-color:%1;").arg(f.background().color().name());
  return s;
}

QString paragraphStyle(const QTextBlockFormat& f) {
  // pre-wrap keeps tabs and runs of blanks as the rich-edit control showed them.
  QString s = QStringLiteral("margin-top:0;margin-bottom:0;white-space:pre-wrap;");
  // Only the horizontal bits are tested, centre before right before justify; left alignment adds
  // nothing.
  const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
  if (h & Qt::AlignHCenter)
    s += QStringLiteral("text-align:center;");
  else if (h & Qt::AlignRight)
    s += QStringLiteral("text-align:right;");
  else if (h & Qt::AlignJustify)
    s += QStringLiteral("text-align:justify;");
  if (f.leftMargin() != 0) s += QStringLiteral("margin-left:%1pt;").arg(number(f.leftMargin()));
  if (f.rightMargin() != 0) s += QStringLiteral("margin-right:%1pt;").arg(number(f.rightMargin()));
  if (f.textIndent() != 0) s += QStringLiteral("text-indent:%1pt;").arg(number(f.textIndent()));
  return s;
}

}  // namespace

QString documentToHtml(const QTextDocument& doc) {
  QString out;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    // An empty paragraph keeps its height through <br>; the Qt property keeps
    // QTextBrowser from seeing a line break in it.
    const bool empty = b.length() <= 1;
    out += QStringLiteral("<p style=\"%1%2\">")
               .arg(empty ? QLatin1String("-qt-paragraph-type:empty;") : QLatin1String(),
                    paragraphStyle(b.blockFormat()));
    if (empty) out += QLatin1String("<br>");
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      const QTextCharFormat f = frag.charFormat();
      QString open, close;
      // Opens are appended and closes prepended, so tags nest in reverse: bold italic gives
      // <b><i>text</i></b>.
      const auto tag = [&](const char* name, bool on) {
        if (!on) return;
        open += QStringLiteral("<%1>").arg(QLatin1String(name));
        close.prepend(QStringLiteral("</%1>").arg(QLatin1String(name)));
      };
      // Weights from DemiBold up are written as bold.
      tag("b", f.fontWeight() >= QFont::DemiBold);
      tag("i", f.fontItalic());
      tag("u", f.fontUnderline());
      tag("s", f.fontStrikeOut());
      // The vertical alignment holds one value, so at most one of sup and sub is written.
      tag("sup", f.verticalAlignment() == QTextCharFormat::AlignSuperScript);
      tag("sub", f.verticalAlignment() == QTextCharFormat::AlignSubScript);
      const QString style = spanStyle(f);
      if (!style.isEmpty()) {
        // The span goes inside the tags, so its closing tag comes first in `close`.
        open += QStringLiteral("<span style=\"%1\">").arg(style);
        close.prepend(QLatin1String("</span>"));
      }
      out += open;
      appendHtmlEscaped(out, frag.text());
      out += close;
    }
    // Nothing between paragraphs: with pre-wrap a line end would show.
    out += QLatin1String("</p>");
  }
  return out;
}

QString toHtml(QByteArrayView memo) {
  QTextDocument doc;
  read(memo, &doc);
  return documentToHtml(doc);
}

}  // namespace velm::rtf
