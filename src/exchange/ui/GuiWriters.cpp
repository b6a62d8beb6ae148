#include "exchange/ui/GuiWriters.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QTextLayout>
#include <cmath>

#include "exchange/Writers.h"

namespace velm::exchange {

namespace {

// A list on landscape pages, every value whole: each column as wide as its
// widest value or title, so nothing is cut or runs into its neighbour. When
// the columns are wider than a page, those that do not fit go on in a next
// set of pages (each set repeating the first column, so that its rows can
// be told apart); a column wider than a whole page wraps its values.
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
    QFont body(QStringLiteral("DejaVu Sans"));
    body.setPointSizeF(7);
    // Letters drawn one glyph each: a ligature ("ffi" as one glyph) is
    // extracted as its own character, and searching or copying the text
    // would no longer find the values.
    body.setStyleStrategy(QFont::PreferNoShaping);
    QFont bold = body;
    bold.setBold(true);
    QFont big = bold;
    big.setPointSizeF(12);
    const QFontMetrics bodyMetrics(body, &pdf), boldMetrics(bold, &pdf);
    const int pad = bodyMetrics.averageCharWidth();
    const int line = bodyMetrics.height() * 13 / 10;
    const auto& cols = source.columns();
    const std::size_t n = cols.size();

    // Each column's width: its widest value or title, a page at most.
    std::vector<int> natural(n, 0);
    for (std::size_t i = 0; i < n; ++i) natural[i] = boldMetrics.horizontalAdvance(cols[i].title);
    std::vector<QString> values;
    source.rewind();
    for (qint64 r = 1; source.next(values); ++r) {
      for (std::size_t i = 0; i < n && i < values.size(); ++i)
        if (!values[i].isEmpty())
          natural[i] = std::max(natural[i], bodyMetrics.horizontalAdvance(detail::oneLine(values[i])));
      detail::tick(o, r);
    }
    for (int& w : natural) w = std::min(w + 2 * pad + 1, width);

    // Sets of columns that fit a page side by side.
    std::vector<std::vector<std::size_t>> sets;
    for (std::size_t i = 0; i < n;) {
      std::vector<std::size_t> set;
      int used = 0;
      // A later set starts with the first column again when it leaves room for one more.
      if (i > 0 && natural[0] + natural[i] <= width) {
        set.push_back(0);
        used = natural[0];
      }
      do {
        set.push_back(i);
        used += natural[i];
        ++i;
      } while (i < n && used + natural[i] <= width);
      sets.push_back(std::move(set));
    }

    // A value wider than a page wraps between its words, inside one only
    // when it is wider than the page by itself.
    QTextOption wrapped(Qt::AlignLeft | Qt::AlignTop);
    wrapped.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int y = 0;
    auto text = [&](const QFont& f, const QString& s) {
      p.setFont(f);
      y += QFontMetrics(f, &pdf).height() * 13 / 10;
      p.drawText(0, y, detail::oneLine(s));
    };
    std::vector<QString> titles;
    for (const ExportColumn& c : cols) titles.push_back(c.title);
    for (std::size_t s = 0; s < sets.size(); ++s) {
      const std::vector<std::size_t>& set = sets[s];
      std::vector<int> x{0};
      for (std::size_t i : set) x.push_back(x.back() + natural[i]);
      int gridTop = -1;
      // The grid's columns are drawn once per page rather than once per row:
      // painting and compressing the page's lines is most of a long list's cost.
      auto closeGrid = [&] {
        if (gridTop < 0) return;
        QVector<QLine> lines;
        for (int at : x) lines.append(QLine(at, gridTop, at, y));
        p.drawLines(lines);
        gridTop = -1;
      };
      auto rowHeight = [&](const std::vector<QString>& v, const QFont& font) {
        int h = line;
        for (std::size_t k = 0; k < set.size(); ++k) {
          const std::size_t i = set[k];
          if (i >= v.size() || v[i].isEmpty() || natural[i] < width) continue;
          QTextLayout layout(detail::oneLine(v[i]), font, &pdf);
          layout.setTextOption(wrapped);
          qreal need = 0;
          layout.beginLayout();
          for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(x[k + 1] - x[k] - 2 * pad);
            need += l.height();
          }
          layout.endLayout();
          h = std::max(h, static_cast<int>(std::ceil(need)) + line - bodyMetrics.height());
        }
        return h;
      };
      auto row = [&](const std::vector<QString>& v, bool isTitle, int h) {
        if (gridTop < 0) {
          gridTop = y;
          p.drawLine(0, y, x.back(), y);
        }
        p.setFont(isTitle ? bold : body);
        const int top = y + (line - p.fontMetrics().height()) / 2;
        for (std::size_t k = 0; k < set.size(); ++k) {
          const std::size_t i = set[k];
          if (i >= v.size() || v[i].isEmpty()) continue;
          const QRect cell(x[k] + pad, top, x[k + 1] - x[k] - 2 * pad, h);
          if (natural[i] < width)
            p.drawText(cell.left(), top + p.fontMetrics().ascent(), detail::oneLine(v[i]));
          else
            p.drawText(QRectF(cell), detail::oneLine(v[i]), wrapped);
        }
        y += h;
        p.drawLine(0, y, x.back(), y);
      };
      if (s == 0) {
        text(big, o.title);
        if (!o.header.isEmpty()) text(body, o.header);
        y += line / 2;
      } else {
        closeGrid();
        if (!pdf.newPage()) throw std::runtime_error("the PDF file cannot be written.");
        y = 0;
      }
      const int titleHeight = rowHeight(titles, bold);
      row(titles, true, titleHeight);
      source.rewind();
      for (qint64 r = 1; source.next(values); ++r) {
        const int h = rowHeight(values, body);
        if (y + h > height - 2 * line) {
          closeGrid();
          if (!pdf.newPage()) throw std::runtime_error("the PDF file cannot be written.");
          y = 0;
          row(titles, true, titleHeight);
        }
        row(values, false, h);
        detail::tick(o, r);
      }
      closeGrid();
    }
    if (!o.footer.isEmpty()) {
      if (y + 2 * line > height && !pdf.newPage())
        throw std::runtime_error("the PDF file cannot be written.");
      if (y + 2 * line > height) y = 0;
      text(body, o.footer);
    }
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
