/*
 * Saves prepared report pages to a binary file and reads them back, and writes them out as a PDF.
 * savePages writes a header (magic, format, page size in points, orientation, page count), then
 * each page's number, size and item count followed by every item's fields, and loadPages reads
 * them back in exactly that order. An item's rich-text document travels as HTML and is rebuilt on
 * load against report::layoutDevice(). Margins are not stored: a loaded layout has zero margins.
 * savePdf paints the pages through report::PagePainter into a side file and renames it over the
 * target.
 */
#include "report_sample/PageFile.h"

#include <QAbstractTextDocumentLayout>
#include <QDataStream>
#include <QFile>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include "report/engine.h"

namespace velm::report_sample {

namespace {

constexpr quint32 kMagic = 0x56515047;  // "VQPG"
constexpr quint16 kFormat = 1;

}  // namespace

bool savePages(const QString& path, const std::vector<report::Page>& pages, const QPageLayout& layout,
               QString* error) {
  // QSaveFile writes to a temporary file and replaces path only on commit(), so a failed save
  // leaves any earlier file in place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("Cannot write %1.").arg(path);
    return false;
  }
  QDataStream out(&f);
  // loadPages sets the same stream version; both sides must agree or fonts, images and sizes
  // decode differently.
  out.setVersion(QDataStream::Qt_6_4);
  out << kMagic << kFormat << layout.pageSize().sizePoints() << qint32(layout.orientation())
      << quint32(pages.size());
  for (const report::Page& p : pages) {
    out << qint32(p.number) << p.size << quint32(p.items.size());
    for (const report::PageItem& i : p.items) {
      // This field order is the item format. loadPages reads it in the same order, and older files
      // are only rejected cleanly if kFormat changes along with it. An item without a document
      // writes an empty string, which loadPages reads as "no document".
      out << qint32(i.kind) << i.rect << i.text << i.font.toString() << i.color << i.fill << qint32(i.flags)
          << qint32(i.borders) << i.penWidth << i.penColor << i.padding << i.image
          << (i.document ? i.document->toHtml() : QString()) << i.docOffset;
    }
  }
  // The stream status catches write errors that happened mid-way; commit() failing still leaves
  // the target untouched.
  if (out.status() != QDataStream::Ok || !f.commit()) {
    if (error) *error = QStringLiteral("Cannot write %1.").arg(path);
    return false;
  }
  return true;
}

bool loadPages(const QString& path, std::vector<report::Page>* pages, QPageLayout* layout, QString* error) {
  QFile f(path);
  const QString bad = QStringLiteral("%1 is not a saved report.").arg(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read %1.").arg(path);
    return false;
  }
  QDataStream in(&f);
  in.setVersion(QDataStream::Qt_6_4);
  quint32 magic = 0, count = 0;
  quint16 format = 0;
  QSize points;
  qint32 orientation = 0;
  in >> magic >> format;
  // The header is checked before anything else is read, so a file of another kind or format fails
  // at once with the "not a saved report" message.
  if (magic != kMagic || format != kFormat) {
    if (error) *error = bad;
    return false;
  }
  in >> points >> orientation >> count;
  std::vector<report::Page> read;
  // The loops stop as soon as the stream fails, as on a truncated file. The page count then falls
  // short of count, and the check below rejects the file.
  for (quint32 n = 0; n < count && in.status() == QDataStream::Ok; ++n) {
    report::Page p;
    qint32 number = 0;
    quint32 items = 0;
    in >> number >> p.size >> items;
    p.number = number;
    for (quint32 k = 0; k < items && in.status() == QDataStream::Ok; ++k) {
      report::PageItem i;
      qint32 kind = 0, flags = 0, borders = 0;
      QString font, html;
      in >> kind >> i.rect >> i.text >> font >> i.color >> i.fill >> flags >> borders >> i.penWidth >>
          i.penColor >> i.padding >> i.image >> html >> i.docOffset;
      i.kind = report::PageItem::Kind(kind);
      i.font.fromString(font);
      i.flags = flags;
      i.borders = borders;
      // An empty string means the saved item had no document.
      if (!html.isEmpty()) {
        i.document = std::make_shared<QTextDocument>();
        // The paint device is set before setHtml so the document is laid out with the report's
        // metrics, not the screen's.
        i.document->documentLayout()->setPaintDevice(report::layoutDevice());
        i.document->setHtml(html);
      }
      p.items.push_back(std::move(i));
    }
    read.push_back(std::move(p));
  }
  // The caller's pages and layout are replaced only on full success; on any failure they stay as
  // they were.
  if (in.status() != QDataStream::Ok || read.size() != count) {
    if (error) *error = bad;
    return false;
  }
  *pages = std::move(read);
  *layout = QPageLayout(QPageSize(points), QPageLayout::Orientation(orientation), QMarginsF());
  return true;
}

bool savePdf(const QString& path, const std::vector<report::Page>& pages, const QPageLayout& layout,
             QString* error) {
  const QString tmp = path + QStringLiteral(".part");
  bool ok = false;
  {
    // The enclosing block ends the writer and painter before the rename below touches the file.
    QPdfWriter writer(tmp);
    writer.setPageLayout(layout);
    // Device units are 300 per inch.
    writer.setResolution(300);
    report::PagePainter painter(&writer);
    ok = painter.begin();
    if (ok) {
      for (const report::Page& p : pages) painter.paint(p);
      ok = painter.end();
    }
  }
  if (ok) {
    // QFile::rename does not overwrite an existing file, so the old target is removed first.
    QFile::remove(path);
    ok = QFile::rename(tmp, path);
  }
  if (!ok) {
    // On any failure the partial .part file is deleted, so no half-written PDF remains.
    QFile::remove(tmp);
    if (error) *error = QStringLiteral("Cannot write %1.").arg(path);
  }
  return ok;
}

}  // namespace velm::report_sample
