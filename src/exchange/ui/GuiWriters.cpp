#include "exchange/ui/GuiWriters.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include "exchange/Writers.h"

namespace velm::exchange {

namespace {

class PdfWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageSize(QPageSize(QPageSize::Letter));
    pdf.setPageOrientation(QPageLayout::Landscape);
    pdf.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    pdf.setTitle(o.title);
    QPainter p;
    if (!p.begin(&pdf)) throw std::runtime_error("the PDF file cannot be written.");
    const QRect page = pdf.pageLayout().paintRectPixels(pdf.resolution());
    const int width = page.width(), height = page.height();
    QFont body(QStringLiteral("Arial"));
    body.setPointSizeF(7);
    QFont bold = body;
    bold.setBold(true);
    QFont big = bold;
    big.setPointSizeF(12);
    const auto& cols = source.columns();
    int total = 0;
    for (const ExportColumn& c : cols) total += std::clamp(c.width, 6, 30);
    std::vector<int> x{0};
    for (const ExportColumn& c : cols) x.push_back(x.back() + width * std::clamp(c.width, 6, 30) / total);
    p.setFont(body);
    const int line = p.fontMetrics().height() * 13 / 10;
    int y = 0;
    auto text = [&](const QFont& f, const QString& s) {
      p.setFont(f);
      y += p.fontMetrics().height() * 13 / 10;
      p.drawText(0, y, detail::oneLine(s));
    };
    // Each cell's text cut to what its width holds and drawn at a point; the
    // grid's columns drawn once per page rather than once per row: painting
    // and compressing the page's lines is most of a long list's cost.
    const int charWidth = std::max(1, p.fontMetrics().averageCharWidth());
    int gridTop = -1;
    auto closeGrid = [&] {
      if (gridTop < 0) return;
      QVector<QLine> columns;
      for (int at : x) columns.append(QLine(at, gridTop, at, y));
      p.drawLines(columns);
      gridTop = -1;
    };
    auto row = [&](const std::vector<QString>& values, bool titles) {
      if (gridTop < 0) {
        gridTop = y;
        p.drawLine(0, y, x.back(), y);
      }
      p.setFont(titles ? bold : body);
      const int baseline = y + line - line / 4;
      for (std::size_t i = 0; i < values.size() && i + 1 < x.size(); ++i) {
        const int fits = (x[i + 1] - x[i] - 8) / charWidth;
        if (!values[i].isEmpty()) p.drawText(x[i] + 4, baseline, detail::oneLine(values[i]).left(fits));
      }
      y += line;
      p.drawLine(0, y, x.back(), y);
    };
    std::vector<QString> titles;
    for (const ExportColumn& c : cols) titles.push_back(c.title);
    text(big, o.title);
    if (!o.header.isEmpty()) text(body, o.header);
    y += line / 2;
    row(titles, true);
    std::vector<QString> values;
    for (qint64 n = 1; source.next(values); ++n) {
      if (y + line > height - 2 * line) {
        closeGrid();
        if (!pdf.newPage()) throw std::runtime_error("the PDF file cannot be written.");
        y = 0;
        row(titles, true);
      }
      row(values, false);
      detail::tick(o, n);
    }
    closeGrid();
    if (!o.footer.isEmpty()) text(body, o.footer);
    if (!p.end()) throw std::runtime_error("the PDF file cannot be written.");
  }
};

}  // namespace

std::unique_ptr<Writer> makePdfWriter() { return std::make_unique<PdfWriter>(); }

std::unique_ptr<Writer> writerFor(Format format) {
  if (format == Format::Pdf) return makePdfWriter();
  return coreWriter(format);
}

qint64 copyToClipboard(ExportSource& source, const ExportOptions& options) {
  // The HTML as the HTML export writes it.
  QTemporaryFile html;
  if (!html.open()) throw std::runtime_error(html.errorString().toStdString());
  source.rewind();
  makeHtmlWriter()->write(source, options, html.fileName());
  QFile read(html.fileName());
  if (!read.open(QIODevice::ReadOnly)) throw std::runtime_error(read.errorString().toStdString());
  QString text;
  qint64 rows = 0;
  source.rewind();
  detail::titlesThenRows(source, options, [&](const std::vector<QString>& values, qint64 n) {
    QStringList cells;
    for (const QString& v : values) cells << detail::oneLine(v).replace(u'\t', u' ');
    text += cells.join(u'\t') + QStringLiteral("\r\n");
    rows = n;
  });
  auto* mime = new QMimeData;
  mime->setText(text);
  mime->setHtml(QString::fromUtf8(read.readAll()));
  QGuiApplication::clipboard()->setMimeData(mime);
  return rows;
}

}  // namespace velm::exchange
