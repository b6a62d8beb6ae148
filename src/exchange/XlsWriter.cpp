// Excel 97 (.xls): a BIFF8 workbook stream in a compound file, written by
// us. Every cell is a LABEL (a string), so nothing becomes a formula; a sheet
// holds 65,536 rows and the export goes on in a next sheet, each sheet
// starting with the column titles.
#include <QFile>
#include <QtEndian>

#include "exchange/Writers.h"

namespace velm::exchange {

namespace {

using detail::oneLine;
using detail::tick;

class Biff {
 public:
  QByteArray data;

  void u8(int v) { data.append(static_cast<char>(v & 0xFF)); }
  void u16(int v) {
    u8(v);
    u8(v >> 8);
  }
  void u32(quint32 v) {
    u16(static_cast<int>(v & 0xFFFF));
    u16(static_cast<int>(v >> 16));
  }
  // Opens a record; end() writes its length.
  void begin(int type) {
    u16(type);
    at_ = data.size();
    u16(0);
  }
  void end() {
    const qsizetype len = data.size() - at_ - 2;
    data[at_] = static_cast<char>(len & 0xFF);
    data[at_ + 1] = static_cast<char>(len >> 8);
  }
  void record(int type, std::initializer_list<int> words) {
    begin(type);
    for (int w : words) u16(w);
    end();
  }
  // A BIFF8 string: 8 or 16-bit length, then one byte of flags and the
  // characters, Latin-1 compressed when they allow it.
  void string(const QString& s, bool longLength) {
    const QString t = s.left(255);
    if (longLength)
      u16(static_cast<int>(t.size()));
    else
      u8(static_cast<int>(t.size()));
    bool wide = false;
    for (QChar c : t) wide |= c.unicode() > 0xFF;
    u8(wide ? 1 : 0);
    for (QChar c : t) {
      if (wide)
        u16(c.unicode());
      else
        u8(c.unicode());
    }
  }

 private:
  qsizetype at_ = 0;
};

void bof(Biff& b, int type) {
  b.begin(0x0809);
  b.u16(0x0600);
  b.u16(type);
  b.u16(0x0DBB);
  b.u16(0x07CC);
  b.u32(0);
  b.u32(0x06);
  b.end();
}

void headerFooter(Biff& b, int type, const QString& text) {
  if (text.isEmpty()) return;
  b.begin(type);
  b.string(oneLine(text).replace(u'&', QLatin1String("&&")), true);
  b.end();
}

// The compound file around one stream named "Workbook" (512-byte sectors):
// the stream, one directory sector, the allocation table and, for a large
// stream, the sectors that list the table's own sectors.
QByteArray compoundFile(QByteArray stream) {
  constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
  // Below 4,096 bytes a stream is read from the mini stream: pad it, and
  // give its padded size (readers stop at the workbook's last EOF record).
  if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
  const quint32 size = static_cast<quint32>(stream.size());
  if (stream.size() % 512) stream.append(QByteArray(512 - stream.size() % 512, '\0'));
  const quint32 n = static_cast<quint32>(stream.size() / 512);
  quint32 fat = 1, difat = 0;
  for (;;) {
    difat = fat > 109 ? (fat - 109 + 126) / 127 : 0;
    if (n + 1 + fat + difat <= fat * 128) break;
    ++fat;
  }
  const quint32 dirSector = n, firstFat = n + 1, firstDifat = n + 1 + fat;
  std::vector<quint32> table(fat * 128, kFree);
  for (quint32 i = 0; i < n; ++i) table[i] = i + 1 < n ? i + 1 : kEnd;
  table[dirSector] = kEnd;
  for (quint32 i = 0; i < fat; ++i) table[firstFat + i] = kFat;
  for (quint32 i = 0; i < difat; ++i) table[firstDifat + i] = kDifat;

  Biff out;  // little-endian helpers
  // Header.
  out.data.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  out.data.append(QByteArray(16, '\0'));
  out.u16(0x003E);
  out.u16(0x0003);
  out.u16(0xFFFE);
  out.u16(9);
  out.u16(6);
  out.data.append(QByteArray(6, '\0'));
  out.u32(0);  // directory sectors (version 3: 0)
  out.u32(fat);
  out.u32(dirSector);
  out.u32(0);
  out.u32(4096);
  out.u32(kEnd);  // no mini table
  out.u32(0);
  out.u32(difat ? firstDifat : kEnd);
  out.u32(difat);
  for (quint32 i = 0; i < 109; ++i) out.u32(i < fat ? firstFat + i : kFree);
  out.data.append(stream);
  // Directory: the root, the stream, two unused entries.
  auto entry = [&](const QString& name, int type, quint32 child, quint32 start, quint32 length) {
    QByteArray e(128, '\0');
    for (int i = 0; i < name.size(); ++i) qToLittleEndian<quint16>(name.at(i).unicode(), e.data() + 2 * i);
    qToLittleEndian<quint16>(name.isEmpty() ? 0 : static_cast<quint16>((name.size() + 1) * 2), e.data() + 64);
    e[66] = static_cast<char>(type);
    e[67] = 1;  // black
    qToLittleEndian<quint32>(kFree, e.data() + 68);
    qToLittleEndian<quint32>(kFree, e.data() + 72);
    qToLittleEndian<quint32>(child, e.data() + 76);
    qToLittleEndian<quint32>(start, e.data() + 116);
    qToLittleEndian<quint32>(length, e.data() + 120);
    out.data.append(e);
  };
  entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
  entry(QStringLiteral("Workbook"), 2, kFree, 0, size);
  entry({}, 0, kFree, 0, 0);
  entry({}, 0, kFree, 0, 0);
  for (quint32 v : table) out.u32(v);
  for (quint32 d = 0; d < difat; ++d) {
    for (quint32 i = 0; i < 127; ++i) {
      const quint32 k = 109 + d * 127 + i;
      out.u32(k < fat ? firstFat + k : kFree);
    }
    out.u32(d + 1 < difat ? firstDifat + d + 1 : kEnd);
  }
  return out.data;
}

class XlsWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    const auto& columns = source.columns();
    const int cols = std::min<int>(static_cast<int>(columns.size()), 256);
    constexpr int dataRows = kXlsRowsPerSheet - 1;  // below the titles
    const qint64 rows = source.rowCount();
    const int sheets = std::max<int>(1, static_cast<int>((rows + dataRows - 1) / dataRows));

    Biff b;
    bof(b, 0x0005);
    b.record(0x0042, {1200});  // strings are Unicode
    b.record(0x003D, {0, 0, 0x3A5C, 0x23BE, 0x0038, 0, 0, 1, 0x0258});
    for (int f = 0; f < 4; ++f) {  // font 4 is never written
      b.begin(0x0031);
      for (int w : {200, 0, 0x7FFF, 400, 0}) b.u16(w);
      b.u32(0);
      b.string(QStringLiteral("Arial"), false);
      b.end();
    }
    auto xf = [&](bool style) {
      b.begin(0x00E0);
      b.u16(0);
      b.u16(0);
      b.u16(style ? 0xFFF5 : 0x0001);
      b.u8(0x20);
      b.u8(0);
      b.u8(0);
      b.u8(style ? 0 : 0xF8);
      b.u32(0);
      b.u32(0);
      b.u16(0x20C0);
      b.end();
    };
    for (int i = 0; i < 15; ++i) xf(true);
    xf(false);  // XF 15: every cell's
    b.record(0x0293, {0x8000, 0xFF00});
    std::vector<qsizetype> positions;
    const QString base = oneLine(o.tableName.isEmpty() ? QStringLiteral("Export") : o.tableName).left(25);
    for (int s = 0; s < sheets; ++s) {
      b.begin(0x0085);
      positions.push_back(b.data.size());
      b.u32(0);  // the sheet's position, known once it is written
      b.u16(0);
      b.string(s == 0 ? base : QStringLiteral("%1 (%2)").arg(base).arg(s + 1), false);
      b.end();
    }
    b.record(0x000A, {});

    std::vector<QString> values;
    qint64 written = 0;
    for (int s = 0; s < sheets; ++s) {
      const quint32 at = static_cast<quint32>(b.data.size());
      qToLittleEndian<quint32>(at, b.data.data() + positions[static_cast<std::size_t>(s)]);
      const qint64 here = std::min<qint64>(dataRows, rows - written);
      bof(b, 0x0010);
      headerFooter(b, 0x0014, o.header);
      headerFooter(b, 0x0015, o.footer);
      b.begin(0x0200);
      b.u32(0);
      b.u32(static_cast<quint32>(here + 1));
      b.u16(0);
      b.u16(cols);
      b.u16(0);
      b.end();
      b.record(0x023E, {0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0});
      auto row = [&](int r, const std::vector<QString>& v) {
        for (int c = 0; c < cols && c < static_cast<int>(v.size()); ++c) {
          const QString text = oneLine(v[static_cast<std::size_t>(c)]);
          if (text.isEmpty()) continue;
          b.begin(0x0204);
          b.u16(r);
          b.u16(c);
          b.u16(15);
          b.string(text, true);
          b.end();
        }
      };
      values.clear();
      for (const ExportColumn& c : columns) values.push_back(c.title);
      row(0, values);
      for (int r = 1; r <= here && source.next(values); ++r) {
        row(r, values);
        tick(o, ++written);
      }
      b.record(0x000A, {});
    }
    QFile f(path);
    const QByteArray file = compoundFile(std::move(b.data));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(file) != file.size() || !f.flush())
      throw std::runtime_error(f.errorString().toStdString());
  }
};

}  // namespace

std::unique_ptr<Writer> makeXlsWriter() { return std::make_unique<XlsWriter>(); }

}  // namespace velm::exchange
