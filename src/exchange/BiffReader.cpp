// .xls workbooks read record by record, for those FreeXL refuses: it gives no
// sheet at all for a workbook whose shared strings hold an empty text, which
// LibreOffice and gnumeric write for any cell emptied as text. Values come
// out as FreeXL gives them (booleans as 1 and 0, dates as YYYY-MM-DD), so a
// workbook reads the same whichever reader took it; formulas give their
// stored results, which FreeXL drops, and a formula whose result is an
// error, or whose text result is missing, is marked unreadable.
#include <QDate>
#include <QHash>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <optional>

#include "exchange/Workbook.h"
#include "platform/cp1252.h"

namespace velm::exchange {

namespace {

// Every byte reader below calls this, so any out-of-range read ends the whole readBiff8 call with
// a WorkbookError instead of reading past the buffer.
[[noreturn]] void damaged(const QString& what) {
  throw WorkbookError{QStringLiteral("the workbook is damaged (%1).").arg(what)};
}

// Each reader checks that all its bytes lie inside `b` before decoding them as little-endian, the
// byte order of both compound files and BIFF records.
std::uint16_t u16(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 2 > b.size()) damaged(QStringLiteral("a record is cut short"));
  return qFromLittleEndian<quint16>(b.constData() + at);
}
unsigned char u8(const QByteArray& b, qsizetype at) {
  if (at < 0 || at >= b.size()) damaged(QStringLiteral("a record is cut short"));
  return static_cast<unsigned char>(b[at]);
}
std::uint32_t u32(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 4 > b.size()) damaged(QStringLiteral("a record is cut short"));
  return qFromLittleEndian<quint32>(b.constData() + at);
}
double f64(const QByteArray& b, qsizetype at) {
  if (at < 0 || at + 8 > b.size()) damaged(QStringLiteral("a record is cut short"));
  return qFromLittleEndian<double>(b.constData() + at);
}

// ---------------------------------------------------------------- compound file

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

// Reads a compound file's header, gathers its allocation table from the 109 header slots and any
// chained DIFAT sectors, then reads the directory, the mini stream and the mini allocation table.
// After that, streams can be fetched by name. The class keeps a reference to `file`, which must
// outlive it.
class CompoundFile {
 public:
  explicit CompoundFile(const QByteArray& file) : file_(file) {
    if (file.size() < 512 || !file.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)))
      damaged(QStringLiteral("no compound file header"));
    // A sector shift of 9 gives 512-byte sectors and 12 gives 4096. The mini shift must be 6
    // because chain() assumes 64-byte mini sectors.
    const int shift = u16(file, 0x1E), miniShift = u16(file, 0x20);
    if (shift != 9 && shift != 12) damaged(QStringLiteral("sector size"));
    if (miniShift != 6) damaged(QStringLiteral("mini sector size"));
    sector_ = 1 << shift;
    // Streams smaller than this cutoff are stored in the mini stream rather than in regular
    // sectors.
    miniCutoff_ = u32(file, 0x38);
    // The allocation table's sectors: 109 in the header, the rest in a chain.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatCount = u32(file, 0x2C);
    for (int i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
      fatSectors.push_back(u32(file, 0x4C + 4 * i));
    std::uint32_t difat = u32(file, 0x44);
    // The guard stops the DIFAT walk after more steps than the file has sectors, so a looping
    // chain ends in damaged. Each DIFAT sector holds sector_/4 - 1 entries, followed by the next
    // DIFAT sector's number; with 512-byte sectors that is 127 entries and one link.
    for (std::uint32_t guard = 0; fatSectors.size() < fatCount && difat < kEndOfChain; ++guard) {
      if (guard > static_cast<std::uint32_t>(file.size() / sector_))
        damaged(QStringLiteral("allocation chain"));
      const qsizetype at = offset(difat);
      const int per = sector_ / 4 - 1;
      for (int i = 0; i < per && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(file, at + 4 * i));
      difat = u32(file, at + 4 * per);
    }
    for (std::uint32_t s : fatSectors) {
      const qsizetype at = offset(s);
      // Each allocation-table sector adds sector_/4 entries to fat_, which is 128 entries for
      // 512-byte sectors.
      for (int i = 0; i < sector_ / 4; ++i) fat_.push_back(u32(file, at + 4 * i));
    }
    // The directory chain starts at the sector given at 0x30. It is read whole (size -1) and split
    // into 128-byte entries.
    const QByteArray dir = chain(fat_, u32(file, 0x30), -1, false);
    for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
      Entry e;
      // The name length at 0x40 is in bytes and includes the terminator. It is capped at 64 bytes
      // (32 UTF-16 units), and reading also stops at the first NUL.
      const int nameBytes = std::min<int>(u16(dir, at + 0x40), 64);
      for (int i = 0; i + 1 < nameBytes; i += 2) {
        const char16_t c = u16(dir, at + i);
        if (!c) break;
        e.name += QChar(c);
      }
      e.type = static_cast<unsigned char>(dir[at + 0x42]);
      e.start = u32(dir, at + 0x74);
      e.size = u32(dir, at + 0x78);
      entries_.push_back(e);
    }
    // Entry 0 must be the root (type 5). Its start and size locate the mini stream in regular
    // sectors, which must be read before any small stream.
    if (entries_.empty() || entries_[0].type != 5) damaged(QStringLiteral("no root entry"));
    miniStream_ = chain(fat_, entries_[0].start, entries_[0].size, false);
    const std::uint32_t miniFatStart = u32(file, 0x3C);
    if (miniFatStart < kEndOfChain) {
      const QByteArray mf = chain(fat_, miniFatStart, -1, false);
      for (qsizetype at = 0; at + 4 <= mf.size(); at += 4) miniFat_.push_back(u32(mf, at));
    }
  }

  // The stream named `name` (any letter case); nullopt when there is none.
  std::optional<QByteArray> stream(const QString& name) const {
    // Type 2 marks a stream entry. A stream below the cutoff is followed through the mini table
    // inside miniStream_; any other stream is followed through fat_ over the file.
    for (const Entry& e : entries_)
      if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
        return e.size < miniCutoff_ ? chain(miniFat_, e.start, e.size, true)
                                    : chain(fat_, e.start, e.size, false);
    return std::nullopt;
  }

 private:
  struct Entry {
    QString name;
    int type = 0;
    std::uint32_t start = 0, size = 0;
  };

  qsizetype offset(std::uint32_t sector) const {
    // Sector n lies at (n+1)*sector_ because the header fills the first sector-sized block. With
    // 512-byte sectors, sector 0 starts at byte 512. The whole sector must lie inside the file.
    const qsizetype at = (static_cast<qsizetype>(sector) + 1) * sector_;
    if (at + sector_ > file_.size()) damaged(QStringLiteral("a sector lies past the end of the file"));
    return at;
  }

  // The bytes of a chain, cut to `size` when given.
  QByteArray chain(const std::vector<std::uint32_t>& table, std::uint32_t first, qint64 size,
                   bool mini) const {
    QByteArray out;
    const int unit = mini ? 64 : sector_;
    std::uint32_t s = first;
    for (std::size_t steps = 0; s < kEndOfChain; ++steps) {
      // A chain cannot visit more sectors than the table has entries, so a cycle is caught by the
      // step count. A sector number outside the table is caught by the second test.
      if (steps > table.size() || s >= table.size()) damaged(QStringLiteral("a broken sector chain"));
      if (mini) {
        const qsizetype at = static_cast<qsizetype>(s) * 64;
        if (at + 64 > miniStream_.size()) damaged(QStringLiteral("a mini sector lies past its stream"));
        out += miniStream_.mid(at, 64);
      } else {
        out += file_.mid(offset(s), unit);
      }
      // Once enough bytes are gathered the walk stops, so a chain whose end marker is missing
      // after the last needed sector is still read.
      if (size >= 0 && out.size() >= size) break;
      s = table[s];
    }
    if (size >= 0) {
      // A chain that ends too early is damaged. Otherwise the last sector's padding is cut off:
      // 1000 bytes in 512-byte sectors reads 1024 bytes and keeps 1000.
      if (out.size() < size) damaged(QStringLiteral("a stream is cut short"));
      out.truncate(static_cast<qsizetype>(size));
    }
    return out;
  }

  const QByteArray& file_;
  int sector_ = 512;
  std::uint32_t miniCutoff_ = 4096;
  std::vector<std::uint32_t> fat_, miniFat_;
  std::vector<Entry> entries_;
  QByteArray miniStream_;
};

// ---------------------------------------------------------------- records

struct Record {
  std::uint16_t type = 0;
  QByteArray data;
  std::vector<qsizetype> breaks;  // where CONTINUE records joined the data
};

// Walks the BIFF records of a stream, each a 2-byte type, a 2-byte length and the body. Every
// CONTINUE record that follows is joined onto the preceding record's data, and the offset where
// each joined body begins is noted in breaks.
class Records {
 public:
  explicit Records(const QByteArray& stream, qsizetype from = 0) : s_(stream), at_(from) {}
  bool next(Record* r) {
    if (at_ + 4 > s_.size()) return false;
    r->type = u16(s_, at_);
    r->data = body();
    r->breaks.clear();
    // The shared strings and long texts go on in CONTINUE records.
    while (at_ + 4 <= s_.size() && u16(s_, at_) == 0x003C) {
      // Each break is the data offset where a CONTINUE body begins. unicodeString looks for these
      // offsets to find the fresh width byte placed there.
      r->breaks.push_back(r->data.size());
      r->data += body();
    }
    return true;
  }

 private:
  QByteArray body() {
    const std::uint16_t len = u16(s_, at_ + 2);
    // The length is read from the record's 2-byte field, so a body never exceeds 65535 bytes, and
    // it must still fit inside the stream.
    if (at_ + 4 + len > s_.size()) damaged(QStringLiteral("a record runs past the end of the workbook"));
    QByteArray b = s_.mid(at_ + 4, len);
    at_ += 4 + len;
    return b;
  }
  const QByteArray& s_;
  qsizetype at_;
};

// A BIFF8 string at `*at` of a record's data (two-byte length when `wide`),
// its characters allowed to go on past a CONTINUE break, where a new byte
// says whether they are one or two bytes each.
QString unicodeString(const Record& r, qsizetype* at, bool wideLength) {
  const QByteArray& d = r.data;
  int count = wideLength ? u16(d, *at) : u8(d, *at);
  *at += wideLength ? 2 : 1;
  if (*at >= d.size()) damaged(QStringLiteral("a text is cut short"));
  unsigned char flags = static_cast<unsigned char>(d[*at]);
  ++*at;
  int runs = 0;
  std::uint32_t extra = 0;
  if (flags & 0x08) {
    runs = u16(d, *at);
    *at += 2;
  }
  if (flags & 0x04) {
    extra = u32(d, *at);
    *at += 4;
  }
  QString out;
  out.reserve(count);
  while (count > 0) {
    // Characters are read only up to the first break after the current position, since a character
    // may not straddle a break.
    qsizetype end = d.size();
    for (qsizetype b : r.breaks)
      if (b > *at) {
        end = b;
        break;
      }
    const int size = (flags & 0x01) ? 2 : 1;
    while (count > 0 && *at + size <= end) {
      out += size == 2 ? QChar(u16(d, *at)) : QChar(static_cast<unsigned char>(d[*at]));
      *at += size;
      --count;
    }
    if (count == 0) break;
    // A string may resume only exactly at a break, where a new flags byte sets the width of the
    // remaining characters.
    if (*at != end || *at >= d.size()) damaged(QStringLiteral("a text is cut short"));
    flags = static_cast<unsigned char>(d[*at]);  // the continued characters' own width
    ++*at;
  }
  *at += 4 * static_cast<qsizetype>(runs) + extra;
  return out;
}

// If bit 1 is set, the upper 30 bits hold a signed integer. Otherwise they are the top of a double
// whose low 34 bits are zero. Bit 0 divides the result by 100: for 0x19B, 0x19B >> 2 = 102, giving
// 1.02.
double rkValue(std::uint32_t rk) {
  double v;
  if (rk & 0x02) {
    v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&v, &bits, sizeof v);
  }
  if (rk & 0x01) v /= 100;
  return v;
}

enum class NumberKind { Plain, Date, Time, DateTime };

// A number format's kind, as FreeXL tells dates from numbers: by the
// built-in date and time formats, or by the letters of a format of the
// workbook outside quotes, brackets and escapes.
NumberKind formatKind(int ifmt, const QHash<int, QString>& formats) {
  // Formats that are built in are recognised by their id alone. Only ids that are not in these
  // lists are looked up in the workbook's own FORMAT records.
  if ((ifmt >= 14 && ifmt <= 17) || ifmt == 30 || ifmt == 31 || ifmt == 57 || ifmt == 58)
    return NumberKind::Date;
  if ((ifmt >= 18 && ifmt <= 21) || (ifmt >= 45 && ifmt <= 47) || ifmt == 32 || ifmt == 33)
    return NumberKind::Time;
  if (ifmt == 22) return NumberKind::DateTime;
  const auto it = formats.constFind(ifmt);
  if (it == formats.constEnd()) return NumberKind::Plain;
  // An m counts as a month unless an h or s has come before it, in which case it is minutes. So
  // "yyyy-mm-dd hh:mm" is DateTime, "hh:mm" is Time and "mm/dd/yy" is Date.
  bool date = false, time = false, quoted = false, bracket = false;
  const QString f = it->toLower();
  for (qsizetype i = 0; i < f.size(); ++i) {
    const QChar c = f[i];
    if (quoted) {
      quoted = c != u'"';
    } else if (bracket) {
      bracket = c != u']';
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u'[') {
      bracket = true;
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
    } else if (c == u'y' || c == u'd') {
      date = true;
    } else if (c == u'h' || c == u's') {
      time = true;
    } else if (c == u'm' && !time) {
      date = true;
    }
  }
  if (date && time) return NumberKind::DateTime;
  if (time) return NumberKind::Time;
  return date ? NumberKind::Date : NumberKind::Plain;
}

QString numberText(double v, NumberKind kind, bool base1904) {
  // Plain kinds, infinities, NaN, negative values and values above 2958465 are printed by
  // plainNumber instead of as dates.
  if (kind == NumberKind::Plain || !std::isfinite(v) || v < 0 || v > 2958465.0) return plainNumber(v);
  const qint64 day = static_cast<qint64>(std::floor(v));
  // The fraction of a day is rounded to whole seconds, and a result of 86400 rolls into the next
  // day. A serial of 0.99999999 thus gives day 1 at 00:00:00.
  qint64 seconds = std::llround((v - static_cast<double>(day)) * 86400.0);
  qint64 days = day;
  if (seconds >= 86400) {
    ++days;
    seconds -= 86400;
  }
  // Day 60 of the 1900 system is a 29 February that never was.
  const QDate origin = base1904 ? QDate(1904, 1, 1) : QDate(1899, 12, days < 61 ? 31 : 30);
  const QDate date = origin.addDays(days);
  const QString time = QStringLiteral("%1:%2:%3")
                           .arg(seconds / 3600, 2, 10, QChar(u'0'))
                           .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                           .arg(seconds % 60, 2, 10, QChar(u'0'));
  if (kind == NumberKind::Time) return time;
  const QString d = date.toString(QStringLiteral("yyyy-MM-dd"));
  return kind == NumberKind::Date ? d : d + u' ' + time;
}

QString errorName(unsigned char code) {
  switch (code) {
    case 0x00:
      return QStringLiteral("#NULL!");
    case 0x07:
      return QStringLiteral("#DIV/0!");
    case 0x0F:
      return QStringLiteral("#VALUE!");
    case 0x17:
      return QStringLiteral("#REF!");
    case 0x1D:
      return QStringLiteral("#NAME?");
    case 0x24:
      return QStringLiteral("#NUM!");
    case 0x2A:
      return QStringLiteral("#N/A");
    default:
      return QStringLiteral("error %1").arg(code);
  }
}

struct SheetEntry {
  QString name;
  std::uint32_t position = 0;
};

}  // namespace

// Reads the workbook in two passes. The globals substream, up to its EOF record, gives the sheet
// list, the date system, the formats, each XF's format id and the shared strings. Then each
// worksheet's substream is read from its BOUNDSHEET position into a Sheet of cell texts.
Workbook readBiff8(const QByteArray& file) {
  const CompoundFile cf(file);
  const std::optional<QByteArray> found = cf.stream(QStringLiteral("Workbook"));
  if (!found) {
    // A compound file that has a "Book" stream but no "Workbook" stream gets the older-Excel
    // message rather than the generic one.
    if (cf.stream(QStringLiteral("Book")))
      throw WorkbookError{QStringLiteral("it is a workbook of an older Excel; save it as Excel 97-2003.")};
    throw WorkbookError{QStringLiteral("it holds no Excel workbook.")};
  }
  const QByteArray& stream = *found;
  std::vector<SheetEntry> sheets;
  std::vector<QString> shared;
  std::vector<int> xfFormat;
  QHash<int, QString> formats;
  bool base1904 = false;
  {
    Records records(stream);
    Record r;
    bool first = true;
    while (records.next(&r)) {
      if (first) {
        if (r.type != 0x0809) damaged(QStringLiteral("no beginning record"));
        // The first record must be BOF with version 0x0600. Any other version is refused with the
        // older-Excel message.
        if (u16(r.data, 0) != 0x0600)
          throw WorkbookError{
              QStringLiteral("it is a workbook of an older Excel; save it as Excel 97-2003.")};
        first = false;
        continue;
      }
      qsizetype at = 0;
      switch (r.type) {
        case 0x002F:  // FILEPASS
          throw WorkbookError{QStringLiteral("it is protected by a password.")};
        case 0x0022:  // DATEMODE
          base1904 = u16(r.data, 0) == 1;
          break;
        case 0x0085: {  // BOUNDSHEET
          SheetEntry e;
          e.position = u32(r.data, 0);
          // A type byte other than 0 marks a sheet that is not a worksheet. Its name is still read
          // but the sheet itself is skipped.
          const bool worksheet = u8(r.data, 5) == 0;
          at = 6;
          e.name = unicodeString(r, &at, false);
          if (worksheet) sheets.push_back(e);
          break;
        }
        case 0x041E: {  // FORMAT
          const int ifmt = u16(r.data, 0);
          at = 2;
          formats.insert(ifmt, unicodeString(r, &at, true));
          break;
        }
        case 0x00E0:  // XF
          // XF records are numbered by their order, so a cell's xf index selects this vector's
          // entry. Each entry is the XF's format id.
          xfFormat.push_back(u16(r.data, 2));
          break;
        case 0x00FC: {  // SST
          const std::uint32_t unique = u32(r.data, 4);
          at = 8;
          // The reservation is capped at 2^20 so a bogus count cannot force a huge allocation. The
          // loop also stops when the SST data runs out.
          shared.reserve(std::min<std::uint32_t>(unique, 1u << 20));
          for (std::uint32_t i = 0; i < unique && at < r.data.size(); ++i)
            shared.push_back(unicodeString(r, &at, true));
          break;
        }
        default:
          break;
      }
      // The EOF record is tested after the switch, so the globals pass ends there and the
      // worksheet substreams that follow are not read in this pass.
      if (r.type == 0x000A) break;  // EOF of the globals
    }
  }
  // An xf index outside the XF list is treated as a plain number.
  auto kindOf = [&](int xf) {
    return xf >= 0 && xf < static_cast<int>(xfFormat.size())
               ? formatKind(xfFormat[static_cast<std::size_t>(xf)], formats)
               : NumberKind::Plain;
  };
  Workbook book;
  for (const SheetEntry& e : sheets) {
    if (e.position >= static_cast<std::uint32_t>(stream.size()))
      damaged(QStringLiteral("sheet \"%1\" lies past the end").arg(e.name));
    Sheet sheet;
    sheet.name = e.name;
    Records records(stream, e.position);
    Record r;
    int rows = 0, columns = 0;
    auto put = [&](int row, int col, const QString& text) {
      // Cells past row 1048575 or column 16383 are refused as damage. An empty text still widens
      // rows and columns without storing a cell.
      if (row > 1048575 || col > 16383) damaged(QStringLiteral("a cell beyond the sheet"));
      if (!text.isEmpty()) sheet.set(row, col, text);
      rows = std::max(rows, row + 1);
      columns = std::max(columns, col + 1);
    };
    auto number = [&](int row, int col, int xf, double v) {
      put(row, col, numberText(v, kindOf(xf), base1904));
    };
    // A formula whose text result is in the STRING record that follows it.
    int textRow = -1, textCol = -1;  // none when negative
    auto unreadable = [&](int row, int col, const QString& why) {
      put(row, col, {});
      sheet.unreadable[{row, col}] = why;
    };
    while (records.next(&r) && r.type != 0x000A) {
      // Between a formula and its STRING record only STRING, SHRFMLA, ARRAY and TABLE may appear.
      // Any other record means the text never came, so the cell is marked unreadable.
      if (textRow >= 0 && r.type != 0x0207 && r.type != 0x04BC && r.type != 0x0221 && r.type != 0x0236) {
        unreadable(textRow, textCol, QStringLiteral("a formula without a stored result"));
        textRow = -1;
      }
      switch (r.type) {
        case 0x0200:  // DIMENSIONS: rows and columns past the last are exclusive
          // The row bound is a 4-byte value at offset 4 and the column bound a 2-byte value at
          // offset 10. Both are exclusive and capped at the sheet's limits; they only ever enlarge
          // the extent.
          rows = std::max<int>(rows, static_cast<int>(std::min<std::uint32_t>(u32(r.data, 4), 1048576)));
          columns = std::max<int>(columns, std::min<int>(u16(r.data, 10), 16384));
          break;
        case 0x00FD: {  // LABELSST
          const std::uint32_t i = u32(r.data, 6);
          if (i >= shared.size()) damaged(QStringLiteral("a cell names a text that is not there"));
          put(u16(r.data, 0), u16(r.data, 2), shared[i]);
          break;
        }
        case 0x0204:    // LABEL
        case 0x00D6: {  // RSTRING
          qsizetype at = 6;
          put(u16(r.data, 0), u16(r.data, 2), unicodeString(r, &at, true));
          break;
        }
        case 0x0203:  // NUMBER
          number(u16(r.data, 0), u16(r.data, 2), u16(r.data, 4), f64(r.data, 6));
          break;
        case 0x027E:  // RK
          number(u16(r.data, 0), u16(r.data, 2), u16(r.data, 4), rkValue(u32(r.data, 6)));
          break;
        case 0x00BD: {  // MULRK
          const int row = u16(r.data, 0), firstCol = u16(r.data, 2);
          // After the 4-byte row and first column come 6-byte (xf, rk) pairs and a 2-byte last
          // column. Integer division gives the pair count: 24 bytes give (24-6)/6 = 3 cells.
          const int count = static_cast<int>((r.data.size() - 6) / 6);
          for (int i = 0; i < count; ++i)
            number(row, firstCol + i, u16(r.data, 4 + 6 * i), rkValue(u32(r.data, 6 + 6 * i)));
          break;
        }
        case 0x0205:  // BOOLERR: a boolean as 1 or 0; an error as nothing
          // Byte 7 is 0 for a boolean, whose value is byte 6. Error values store nothing.
          if (u8(r.data, 7) == 0) put(u16(r.data, 0), u16(r.data, 2), QString::number(u8(r.data, 6)));
          break;
        case 0x0006: {  // FORMULA: its result as it was stored when last calculated
          const int row = u16(r.data, 0), col = u16(r.data, 2);
          sheet.formulas.emplace_back(row, col);
          // If bytes 12 and 13 are not 0xFFFF, the 8 bytes at offset 6 are a numeric result.
          // Otherwise byte 6 gives the kind of result.
          if (u16(r.data, 12) != 0xFFFF) {
            number(row, col, u16(r.data, 4), f64(r.data, 6));
            break;
          }
          switch (u8(r.data, 6)) {
            case 0:  // text, in the STRING record that follows
              textRow = row;
              textCol = col;
              break;
            case 1:
              put(row, col, QString::number(u8(r.data, 8)));
              break;
            case 2:
              unreadable(
                  row, col,
                  QStringLiteral("a formula whose result is an error (%1)").arg(errorName(u8(r.data, 8))));
              break;
            case 3:  // an empty text
              // An empty text result stores nothing but still widens the sheet's extent.
              put(row, col, {});
              break;
            default:
              unreadable(row, col, QStringLiteral("a formula without a stored result"));
              break;
          }
          break;
        }
        case 0x0207: {  // STRING: the text result of the formula before it
          // A STRING record without a pending formula is ignored.
          if (textRow < 0) break;
          qsizetype at = 0;
          put(textRow, textCol, unicodeString(r, &at, true));
          textRow = -1;
          break;
        }
        default:
          break;
      }
    }
    // A text formula at the end of the sheet whose STRING record never came is marked unreadable
    // here.
    if (textRow >= 0) unreadable(textRow, textCol, QStringLiteral("a formula without a stored result"));
    // Rows are padded up to the extent seen, so trailing empty rows and DIMENSIONS bounds still
    // count toward the sheet's size.
    if (static_cast<int>(sheet.rows.size()) < rows) sheet.rows.resize(static_cast<std::size_t>(rows));
    sheet.columns = std::max(sheet.columns, columns);
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}

}  // namespace velm::exchange
