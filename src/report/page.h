#pragma once
// One laid-out page: a short list of drawing items in millimetres, cheap to
// keep for the preview and painted at any resolution (screen, PDF, printer).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextDocument;

namespace velm::report {

// Layout works in units of 1/720 inch so that font sizes (in tenths of a point)
// and text measurement do not depend on the device.
inline constexpr double kUnitsPerMm = 720.0 / 25.4;

QFont layoutFont(const QString& family, double pointSize, bool bold, bool italic, bool underline);

// A paint device of that resolution: rich text is laid out against it so its
// point sizes come out in layout units.
QPaintDevice* layoutDevice();

struct PageItem {
  enum class Kind { Text, Line, Rect, Image };
  Kind kind = Kind::Text;
  QRectF rect;  // mm on the page; lines run from its top-left to its bottom-right
  QString text;
  QFont font;
  QColor color = Qt::black;
  QColor fill;
  int flags = 0;  // Qt::Alignment | Qt::TextWordWrap
  int borders = 0;
  double penWidth = 0.2;  // mm
  QColor penColor = Qt::black;
  double padding = 0;
  QImage image;
  // Rich text (an RTF memo), laid out in layout units; text holds its plain
  // text for searching.
  std::shared_ptr<QTextDocument> document;
  double docOffset = 0;  // layout units of the document above this piece (a memo going on over pages)
};

struct Page {
  int number = 0;
  QSizeF size;  // mm
  std::vector<PageItem> items;

  // Paints the page with its top-left corner at the painter's origin.
  void paint(QPainter& painter, double pixelsPerMm) const;
  // The texts of the page in drawing order, one per line.
  QString text() const;
};

}  // namespace velm::report
