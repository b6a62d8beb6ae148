// The writers of text formats: text (fixed width or delimited), HTML, XML,
// SQL, SYLK, DIF and Word's RTF. Values are written as text everywhere;
// nothing in a value can become markup, a formula or a statement.
#include <QFile>
#include <QXmlStreamWriter>

#include "exchange/Export.h"
#include "platform/cp1252.h"
#include "platform/richtext.h"

namespace velm::exchange {

namespace {

using detail::oneLine;
using detail::OutFile;
using detail::tick;
using detail::titlesThenRows;

// The width of each column in a fixed-width file: its field, or its title
// when that is longer.
std::vector<int> fixedWidths(const std::vector<ExportColumn>& columns) {
  std::vector<int> w;
  for (const ExportColumn& c : columns) w.push_back(std::max<int>(c.width, static_cast<int>(c.title.size())));
  return w;
}

class TextWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    OutFile out(path);
    const auto& columns = source.columns();
    const std::vector<int> widths = fixedWidths(columns);
    auto line = [&](const std::vector<QString>& values) {
      QString text;
      for (std::size_t i = 0; i < values.size(); ++i) {
        const QString v = oneLine(values[i]);
        if (o.delimited) {
          if (i) text += o.delimiter;
          text += u'"' + QString(v).replace(u'"', QLatin1String("\"\"")) + u'"';
        } else {
          if (i) text += u' ';
          text += v.leftJustified(widths[i], u' ', true);
        }
      }
      out.put(cp1252::fromUnicode(text) + "\r\n");
    };
    // The list's header line above it and its footer below, each a line
    // of its own, as the page formats put them at the top and the foot.
    if (!o.header.isEmpty()) out.put(cp1252::fromUnicode(oneLine(o.header)) + "\r\n");
    titlesThenRows(source, o, [&](const std::vector<QString>& v, qint64) { line(v); });
    if (!o.footer.isEmpty()) out.put(cp1252::fromUnicode(oneLine(o.footer)) + "\r\n");
    out.close();
  }
};

QString escapeHtml(const QString& s) { return oneLine(s).toHtmlEscaped(); }

class HtmlWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    OutFile out(path);
    auto put = [&](const QString& s) { out.put(s.toUtf8()); };
    put(QStringLiteral(
            "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>%1</title>\r\n"
            "</head>\r\n<body>\r\n<h1>%1</h1>\r\n")
            .arg(escapeHtml(o.title)));
    if (!o.header.isEmpty()) put(QStringLiteral("<p class=\"header\">%1</p>\r\n").arg(escapeHtml(o.header)));
    put(QStringLiteral("<table border=\"1\">\r\n<tr>"));
    for (const ExportColumn& c : source.columns())
      put(QStringLiteral("<th>%1</th>").arg(escapeHtml(c.title)));
    put(QStringLiteral("</tr>\r\n"));
    std::vector<QString> values;
    for (qint64 n = 1; source.next(values); ++n) {
      QString row = QStringLiteral("<tr>");
      for (const QString& v : values) row += QStringLiteral("<td>") + escapeHtml(v) + QStringLiteral("</td>");
      put(row + QStringLiteral("</tr>\r\n"));
      tick(o, n);
    }
    put(QStringLiteral("</table>\r\n"));
    if (!o.footer.isEmpty()) put(QStringLiteral("<p class=\"footer\">%1</p>\r\n").arg(escapeHtml(o.footer)));
    put(QStringLiteral("</body>\r\n</html>\r\n"));
    out.close();
  }
};

// XML 1.0 allows tab, line feed and carriage return among the controls.
QString xmlText(const QString& s) {
  QString out;
  for (QChar c : s)
    if (c == u'\t' || c == u'\n' || c == u'\r' || c.category() != QChar::Other_Control) out += c;
  return out;
}

class XmlWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error(file.errorString().toStdString());
    // The writer fills a text that goes to the file in large UTF-8 pieces:
    // writing to the file directly encodes and writes every small token.
    QString text;
    QXmlStreamWriter x(&text);
    auto flush = [&] {
      if (file.write(text.toUtf8()) < 0) throw std::runtime_error(file.errorString().toStdString());
      text.clear();
    };
    text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    x.writeStartElement(QStringLiteral("export"));
    x.writeAttribute(QStringLiteral("title"), xmlText(o.title));
    x.writeAttribute(QStringLiteral("header"), xmlText(o.header));
    x.writeAttribute(QStringLiteral("footer"), xmlText(o.footer));
    x.writeStartElement(QStringLiteral("columns"));
    for (const ExportColumn& c : source.columns()) {
      x.writeEmptyElement(QStringLiteral("column"));
      x.writeAttribute(QStringLiteral("name"), c.field);
      x.writeAttribute(QStringLiteral("title"), c.title);
    }
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("rows"));
    // One row a line: readable, without the cost of indenting every field.
    std::vector<QString> values;
    for (qint64 n = 1; source.next(values); ++n) {
      x.writeCharacters(QStringLiteral("\n"));
      x.writeStartElement(QStringLiteral("row"));
      for (std::size_t i = 0; i < values.size(); ++i)
        x.writeTextElement(source.columns()[i].field, xmlText(values[i]));
      x.writeEndElement();
      tick(o, n);
      if (text.size() > 1 << 20) flush();
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndDocument();
    flush();
    if (x.hasError() || !file.flush()) throw std::runtime_error(file.errorString().toStdString());
  }
};

QString sqlName(const QString& s) { return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"'; }
QString sqlText(const QString& s) { return u'\'' + oneLine(s).replace(u'\'', QLatin1String("''")) + u'\''; }
QString sqlComment(const QString& s) {
  return QStringLiteral("-- ") + oneLine(s).replace(u'\t', u' ') + "\r\n";
}

class SqlWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    OutFile out(path);
    auto put = [&](const QString& s) { out.put(s.toUtf8()); };
    put(sqlComment(QStringLiteral("Encoding: UTF-8")));
    for (const QString& line : {o.title, o.header})
      if (!line.isEmpty()) put(sqlComment(line));
    const QString table = sqlName(o.tableName.isEmpty() ? QStringLiteral("export") : o.tableName);
    QString names;
    QString create = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (");
    for (std::size_t i = 0; i < source.columns().size(); ++i) {
      const ExportColumn& c = source.columns()[i];
      if (i) {
        names += QStringLiteral(", ");
        create += QStringLiteral(", ");
      }
      names += sqlName(c.field);
      create += sqlName(c.field) + QStringLiteral(" VARCHAR(%1)").arg(c.width);
    }
    put(create + QStringLiteral(");\r\n"));
    const QString insert =
        QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names + QStringLiteral(") VALUES (");
    std::vector<QString> values;
    for (qint64 n = 1; source.next(values); ++n) {
      QString row = insert;
      for (std::size_t i = 0; i < values.size(); ++i)
        row += (i ? QStringLiteral(", ") : QString()) + sqlText(values[i]);
      put(row + QStringLiteral(");\r\n"));
      tick(o, n);
    }
    if (!o.footer.isEmpty()) put(sqlComment(o.footer));
    out.close();
  }
};

// SYLK: Windows-1252 bytes (what spreadsheet programs read on Windows), a
// semicolon doubled; every value a quoted text, so "=1+1" stays text.
class SylkWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    OutFile out(path);
    const int cols = static_cast<int>(source.columns().size());
    out.put(QByteArray("ID;PVELMORANT;N;E\r\nP;PGeneral\r\n"));
    out.put(QStringLiteral("B;Y%1;X%2;D0 0 %3 %4\r\n")
                .arg(source.rowCount() + 1)
                .arg(cols)
                .arg(source.rowCount())
                .arg(cols - 1)
                .toLatin1());
    qint64 y = 1;
    auto row = [&](const std::vector<QString>& values) {
      bool first = true;
      QByteArray rec;
      for (int x = 0; x < static_cast<int>(values.size()); ++x) {
        const QString v = oneLine(values[static_cast<std::size_t>(x)]);
        if (v.isEmpty()) continue;
        rec += "C;";
        if (first) rec += 'Y' + QByteArray::number(y) + ';';
        rec += 'X' + QByteArray::number(x + 1) + ";K\"";
        rec += cp1252::fromUnicode(v).replace(";", ";;");
        rec += "\"\r\n";
        first = false;
      }
      out.put(rec);
      ++y;
    };
    titlesThenRows(source, o, [&](const std::vector<QString>& v, qint64) { row(v); });
    out.put(QByteArray("E\r\n"));
    out.close();
  }
};

// DIF: a header of TABLE, VECTORS, TUPLES and DATA, then one BOT tuple per
// row; strings as 1,0 and a quoted value (quotes doubled), Windows-1252.
class DifWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    OutFile out(path);
    auto str = [](const QString& v) {
      return "\"" + cp1252::fromUnicode(oneLine(v)).replace("\"", "\"\"") + "\"\r\n";
    };
    out.put("TABLE\r\n0,1\r\n" + str(o.title));
    out.put(QStringLiteral("VECTORS\r\n0,%1\r\n\"\"\r\n").arg(source.columns().size()).toLatin1());
    out.put(QStringLiteral("TUPLES\r\n0,%1\r\n\"\"\r\n").arg(source.rowCount() + 1).toLatin1());
    out.put("DATA\r\n0,0\r\n\"\"\r\n");
    auto row = [&](const std::vector<QString>& values) {
      QByteArray rec = "-1,0\r\nBOT\r\n";
      for (const QString& v : values) rec += "1,0\r\n" + str(v);
      out.put(rec);
    };
    titlesThenRows(source, o, [&](const std::vector<QString>& v, qint64) { row(v); });
    out.put("-1,0\r\nEOD\r\n");
    out.close();
  }
};

// RTF text on one line: what the code page holds as \'hh, anything else as \uN?.
QByteArray rtfText(const QString& s) { return platform::rtfText(oneLine(s), false); }

// Word: a table of the rows under the title and the header, the footer
// below, written straight as RTF so that a long list costs no more than
// its bytes.
class RtfWriter : public Writer {
 public:
  void write(ExportSource& source, const ExportOptions& o, const QString& path) override {
    OutFile out(path);
    out.put(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n"
        "\\landscape\\paperw15840\\paperh12240\\margl720\\margr720\\f0\\fs16\r\n");
    out.put("{\\pard\\b\\fs28 " + rtfText(o.title) + "\\par}\r\n");
    if (!o.header.isEmpty()) out.put("{\\pard " + rtfText(o.header) + "\\par}\r\n");
    QByteArray rowDef = "\\trowd\\trgaph40";
    int x = 0;
    for (const ExportColumn& c : source.columns()) {
      x += std::max(6, std::min(c.width, 30)) * 90;
      rowDef +=
          "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx" + QByteArray::number(x);
    }
    rowDef += "\r\n";
    auto row = [&](const std::vector<QString>& values, bool bold) {
      QByteArray rec = rowDef;
      for (const QString& v : values)
        rec += (bold ? "\\pard\\intbl\\b " : "\\pard\\intbl ") + rtfText(v) + "\\b0\\cell ";
      out.put(rec + "\\row\r\n");
    };
    titlesThenRows(source, o, [&](const std::vector<QString>& v, qint64 n) { row(v, n == 0); });
    out.put("\\pard\\par\r\n");
    if (!o.footer.isEmpty()) out.put("{\\pard " + rtfText(o.footer) + "\\par}\r\n");
    out.put("}\r\n");
    out.close();
  }
};

}  // namespace

std::unique_ptr<Writer> makeTextWriter() { return std::make_unique<TextWriter>(); }
std::unique_ptr<Writer> makeHtmlWriter() { return std::make_unique<HtmlWriter>(); }
std::unique_ptr<Writer> makeXmlWriter() { return std::make_unique<XmlWriter>(); }
std::unique_ptr<Writer> makeSqlWriter() { return std::make_unique<SqlWriter>(); }
std::unique_ptr<Writer> makeSylkWriter() { return std::make_unique<SylkWriter>(); }
std::unique_ptr<Writer> makeDifWriter() { return std::make_unique<DifWriter>(); }
std::unique_ptr<Writer> makeRtfWriter() { return std::make_unique<RtfWriter>(); }

}  // namespace velm::exchange
