/*
 * Paints laid-out pages. Fonts and a fixed 720-dpi image let text be measured in the same
 * 1/720-inch units whatever the target. Page::paint scales those units to the target's pixels and
 * draws each item by its kind. A memo running over several pages is drawn one piece per page, each
 * piece sharing the document and starting at its own offset. Page::text gathers the plain texts
 * that search and screen readers use.
 */
#include "report/page.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace velm::report {

QFont layoutFont(const QString& family, double pointSize, bool bold, bool italic, bool underline) {
  QFont f(family);
  // On a 720-dpi device one pixel is a tenth of a point, so 10 pt becomes 100 pixels. The floor of
  // 1 keeps a tiny size a valid font.
  f.setPixelSize(qMax(1, qRound(pointSize * 10)));
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  // Hinting and kerning are turned off so glyph widths do not depend on the device grid the text
  // is measured against.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  // One glyph per letter: a PDF's text then extracts as the values, never
  // with a ligature ("ffi" as one character) in place of letters.
  f.setStyleStrategy(QFont::PreferNoShaping);
  return f;
}

QPaintDevice* layoutDevice() {
  // Built on first use and kept for the program's run. 720 dots per inch is 720 / 0.0254 ≈ 28346
  // dots per metre.
  static QImage* device = [] {
    auto* image = new QImage(1, 1, QImage::Format_RGB32);
    const int dotsPerMeter = qRound(720 / 0.0254);
    image->setDotsPerMeterX(dotsPerMeter);
    image->setDotsPerMeterY(dotsPerMeter);
    return image;
  }();
  return device;
}

namespace {

// Millimetres to layout units: 25.4 mm, one inch, becomes 720.
QRectF units(const QRectF& mm) {
  return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                mm.height() * kUnitsPerMm);
}

QPen pen(const PageItem& it) {
  QPen p(it.penColor);
  p.setWidthF(it.penWidth * kUnitsPerMm);
  // Flat caps end a line at its end points instead of half a pen width beyond them.
  p.setCapStyle(Qt::FlatCap);
  return p;
}

// Draws the whole lines of a document that lie in this piece of it. Lines are
// drawn one by one rather than clipped, so a line that belongs to the piece
// on the next page is not in this page's text at all.
void paintDocumentPiece(QPainter& painter, const PageItem& it, const QRectF& r) {
  painter.save();
  painter.translate(r.left(), r.top() - it.docOffset);
  painter.setPen(it.color);
  // One unit of slack on each side lets a line lying exactly on the piece's edge still count as
  // inside despite rounding.
  const double top = it.docOffset - 1, bottom = it.docOffset + r.height() + 1;
  for (QTextBlock b = it.document->begin(); b.isValid(); b = b.next()) {
    const QTextLayout* layout = b.layout();
    const QPointF at = layout->position();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const double lineTop = at.y() + line.y();
      // A line counts only when its whole height fits, so a line cut by the bottom edge is left to
      // the next piece.
      if (lineTop < top || lineTop + line.height() > bottom) continue;
      line.draw(&painter, at);
    }
  }
  painter.restore();
}

}  // namespace

void Page::paint(QPainter& painter, double pixelsPerMm) const {
  painter.save();
  // Layout units to device pixels: at 4 pixels per mm the factor is 4 / 28.35 ≈ 0.141.
  painter.scale(pixelsPerMm / kUnitsPerMm, pixelsPerMm / kUnitsPerMm);
  for (const PageItem& it : items) {
    const QRectF r = units(it.rect);
    switch (it.kind) {
      case PageItem::Kind::Line:
        painter.setPen(pen(it));
        painter.drawLine(r.topLeft(), r.bottomRight());
        break;
      case PageItem::Kind::Rect:
        painter.setPen(it.penWidth > 0 ? pen(it) : QPen(Qt::NoPen));
        painter.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
        painter.drawRect(r);
        // The brush is cleared so it applies only to this rectangle.
        painter.setBrush(Qt::NoBrush);
        break;
      case PageItem::Kind::Image: {
        if (it.image.isNull()) break;
        // Fitted inside the rectangle at its top-left corner, keeping the image's proportions: a
        // 200x100 image in a 50x50 box is drawn 50x25.
        const QSizeF s = QSizeF(it.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(r.topLeft(), s), it.image);
        break;
      }
      case PageItem::Kind::Text: {
        if (it.fill.isValid()) painter.fillRect(r, it.fill);
        // Borders are bit flags: 1 left, 2 top, 4 right, 8 bottom. A value of 5 draws the left and
        // right sides.
        if (it.borders) {
          painter.setPen(pen(it));
          if (it.borders & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
          if (it.borders & 2) painter.drawLine(r.topLeft(), r.topRight());
          if (it.borders & 4) painter.drawLine(r.topRight(), r.bottomRight());
          if (it.borders & 8) painter.drawLine(r.bottomLeft(), r.bottomRight());
        }
        // Padding narrows the text area on the left and right only.
        const double pad = it.padding * kUnitsPerMm;
        // A rich-text piece is drawn from its document; text then only serves search and screen
        // readers.
        if (it.document) {
          paintDocumentPiece(painter, it, r.adjusted(pad, 0, -pad, 0));
          break;
        }
        if (it.text.isEmpty()) break;
        painter.setFont(it.font);
        painter.setPen(it.color);
        painter.drawText(r.adjusted(pad, 0, -pad, 0), it.flags, it.text);
        break;
      }
    }
  }
  painter.restore();
}

QString Page::text() const {
  QString out;
  for (const PageItem& it : items) {
    // Lines, rectangles, images and empty texts add nothing.
    if (it.kind != PageItem::Kind::Text || it.text.isEmpty()) continue;
    out += it.text;
    out += '\n';
  }
  return out;
}

}  // namespace velm::report
