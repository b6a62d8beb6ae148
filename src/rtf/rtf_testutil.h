/*
 * Test helpers that read a memo into a heap-allocated document and print a document as one line
 * per paragraph. The block's alignment and indents come first, then each fragment's formatting and
 * text. Two documents are compared by comparing their dumps, so anything the reader keeps but
 * dump() omits never shows in a comparison.
 */
#pragma once
// Helpers for the RTF tests: a document read from a memo, and a dump of what
// the reader keeps (text, paragraph and character formatting) to compare.
#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <memory>
#include <ostream>

#include "rtf/rtf.h"

// Readable failures for QString comparisons.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace velm::rtf {

// The pointer keeps the document alive for cursors and fragments taken from it after the call
// returns.
inline std::unique_ptr<QTextDocument> document(QByteArrayView memo) {
  auto doc = std::make_unique<QTextDocument>();
  read(memo, doc.get());
  return doc;
}

// One line a paragraph: "[c li720]{b i f=Arial pt=10 fg=#ff0000:text}...".
inline std::string dump(const QTextDocument& doc, bool fontsAndSizes = true) {
  QString out;
  // Points to twips, rounded as writer.cpp does, so 36 pt shows as li720 and matches the \li720
  // that was read.
  const auto twips = [](qreal v) { return QString::number(std::lround(v * 20)); };
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Center is tested before right and justify, and anything else, including no alignment set,
    // prints as "l".
    QStringList para{h & Qt::AlignHCenter   ? QStringLiteral("c")
                     : h & Qt::AlignRight   ? QStringLiteral("r")
                     : h & Qt::AlignJustify ? QStringLiteral("j")
                                            : QStringLiteral("l")};
    // Zero margins and indents are left out, so the default paragraph shows as "[l]".
    if (bf.leftMargin() != 0) para << QStringLiteral("li") + twips(bf.leftMargin());
    if (bf.rightMargin() != 0) para << QStringLiteral("ri") + twips(bf.rightMargin());
    if (bf.textIndent() != 0) para << QStringLiteral("fi") + twips(bf.textIndent());
    out += QLatin1Char('[') + para.join(QLatin1Char(' ')) + QLatin1Char(']');
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      QStringList props;
      // Weight DemiBold or above counts as bold, the same threshold the writer uses for \b.
      if (f.fontWeight() >= QFont::DemiBold) props << QStringLiteral("b");
      if (f.fontItalic()) props << QStringLiteral("i");
      if (f.fontUnderline()) props << QStringLiteral("u");
      if (f.fontStrikeOut()) props << QStringLiteral("s");
      if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) props << QStringLiteral("^");
      if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) props << QStringLiteral("_");
      const QStringList families = f.fontFamilies().toStringList();
      // Only the first font family is shown, and fonts and sizes are skipped when the flag is
      // false.
      if (fontsAndSizes && !families.isEmpty()) props << QStringLiteral("f=") + families.first();
      if (fontsAndSizes && f.hasProperty(QTextFormat::FontPointSize))
        props << QStringLiteral("pt=") + QString::number(f.fontPointSize());
      // A colour is shown only when the brush is set and has a style, so a NoBrush property is the
      // same as no colour.
      if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        props << QStringLiteral("fg=") + f.foreground().color().name();
      if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        props << QStringLiteral("bg=") + f.background().color().name();
      out += QLatin1Char('{') + props.join(QLatin1Char(' ')) + QLatin1Char(':') + it.fragment().text() +
             QLatin1Char('}');
    }
    out += QLatin1Char('\n');
  }
  return out.toStdString();
}

}  // namespace velm::rtf
