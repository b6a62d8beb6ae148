// The delivered templates of data/report: generated from their descriptions,
// loadable, and printing every field and variable they read.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <functional>

#include "report/engine.h"
#include "testing/testpdf.h"
#include "schema/schema.h"
#include "testing/testutil.h"

namespace velm::report {
namespace {

QString reportRoot() { return testing::sourceDir() + "/data/report"; }

const QStringList kReports = {
    "ListClient", "FicheClient", "FicheClientMain", "ListComp", "FicheCompClient", "ListLocat", "ListDepart",
    "ListStatus", "ListStatusAdmin", "ListServices", "ListSupplier", "FicheSupplier", "FicheSupplierDet",
    "ResolveReq2", "ClientReq", "ClientReqInt",
    // The work order, internal and external.
    "ClientEmailExPrint", "ClientReqEmailExBB",
    // The compose window's previews: after a new request and from the staff detail.
    "ClientReqEmail", "ClientReqEmailFournExt", "ClientEmailEx_0", "ClientEmailEx_1", "ClientEmailFourEx_0",
    "ClientReqEmailFourEx",
    // The staff request list's, per selection mode.
    "RapReqAbr1", "RapReqAll", "ReqClientAbr", "ReqClientAll", "ReqCompAbr", "ReqCompAll", "ReqDepAbr",
    "ReqDepAll", "ReqlocAbr", "ReqlocAll", "ReqFourExtAbr", "ReqFourExtAll", "ReqEmployAbr", "ReqEmployAll"};

TEST(ReportTemplates, CommittedFilesAreTheGeneratorsOutput) {
  QTemporaryDir dir;
  QProcess p;
  p.start("/usr/bin/python3", {reportRoot() + "/generate.py", dir.path()});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  int compared = 0;
  QDirIterator it(dir.path(), {"*.frf"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString generated = it.next();
    const QString rel = QDir(dir.path()).relativeFilePath(generated);
    EXPECT_TRUE(testing::readFile(reportRoot() + "/" + rel) == testing::readFile(generated))
        << rel.toStdString() << " differs: run data/report/generate.py";
    ++compared;
  }
  EXPECT_EQ(compared, kReports.size() * 4);
}

// Fields printed as they are (not only tested in a condition or a yes/no).
QSet<QString> printedFields(QString xml) {
  static const QRegularExpression conditions(R"re(\s(expr|if)=('[^']*'|"[^"]*"))re");
  xml.remove(conditions);
  QSet<QString> out;
  static const QRegularExpression plain(R"re(\[\s*(\w+)\."(\w+)"\s*(\|(?!bool:)[^\]]*)?\])re");
  static const QRegularExpression trimmed(R"re(TRIM\((\w+)\."(\w+)"\))re");
  static const QRegularExpression concat(R"re(\+\s*(\w+)\."(\w+)"\s*\])re");
  for (const auto* re : {&plain, &trimmed, &concat}) {
    auto m = re->globalMatch(xml);
    while (m.hasNext()) {
      const auto hit = m.next();
      out.insert(hit.captured(1).toUpper() + "." + hit.captured(2).toUpper());
    }
  }
  return out;
}

struct Rendered {
  QString text;
  QString pageSize;
  QStringList missing;
  QStringList fixedTexts;  // of the objects printed, as collectFixedTexts gives them
};

// What the renderer answers: the "Q00" tokens of the fields and the
// variables' answers.
class TokenScope : public Scope {
 public:
  TokenScope(const std::map<QString, QString>& fields, const QHash<QString, QVariant>& vars)
      : fields_(fields), vars_(vars) {}
  QVariant field(const QString& source, const QString& field) const override {
    const auto it = fields_.find(source.toUpper() + "." + field.toUpper());
    return it == fields_.end() ? QVariant() : QVariant(it->second);
  }
  QVariant variable(const QString& name) const override { return vars_.value(name); }

 private:
  const std::map<QString, QString>& fields_;
  const QHash<QString, QVariant>& vars_;
};

// Spaces as pdftotext writes them (as the layout places them). Letters are
// compared as they are: a ligature ("ﬁ" for "fi") would be a letter cut.
QString normalised(const QString& s) { return s.simplified(); }

bool holds(const Expression& condition, const Scope& scope) {
  return condition.isNull() || isTrue(condition.evaluate(scope));
}

// The fixed texts (the parts between expressions) of the text objects the
// scope prints once.
void collectFixedTexts(const BandSpec& band, const Scope& scope, QStringList* out) {
  if (!band.present || !holds(band.condition, scope)) return;
  for (const ObjectSpec& o : band.objects) {
    if (o.kind != ObjectSpec::Kind::Text || !holds(o.condition, scope)) continue;
    for (const QString& literal : o.text.literals())
      if (const QString t = normalised(literal); !t.isEmpty()) *out << t;
  }
}

void collectFixedTexts(const BodyNode& node, const Scope& scope, QStringList* out) {
  if (!node.isGroup) return collectFixedTexts(node.band, scope, out);
  if (holds(node.groupCondition, scope)) {
    collectFixedTexts(node.header, scope, out);
    collectFixedTexts(node.footer, scope, out);
  }
  for (const BodyNode& c : node.children) collectFixedTexts(c, scope, out);
}

enum class Variables { Tokens, True };

// Renders a template with one row per source whose every field holds its own
// short token ("Q00", "Q01"...) and every variable answered by a token "V00"...
// (false in a condition) or by true.
Rendered render(const QString& path, const QString& pdf, Variables answer = Variables::Tokens) {
  Rendered r;
  Report report;
  QString err;
  if (!report.load(path, &err)) {
    r.missing << "load: " + err;
    return r;
  }
  std::map<QString, QStringList> fieldsBySource;
  for (const QString& f : report.referencedFields()) {
    const int dot = f.indexOf('.');
    fieldsBySource[f.left(dot).toUpper()] << f.mid(dot + 1).toUpper();
  }
  for (const SourceDecl& d : report.spec()->sources) fieldsBySource[d.name.toUpper()];
  std::map<QString, QString> tokens;  // "SOURCE.FIELD" or variable -> token
  std::vector<std::unique_ptr<MemoryDataSource>> sources;
  int n = 0;
  for (auto& [name, fields] : fieldsBySource) {
    fields.removeDuplicates();
    QVariantList row;
    for (const QString& f : fields) {
      const QString token = QString("Q%1").arg(n++, 2, 10, QChar('0'));
      tokens[name + "." + f] = token;
      row << token;
    }
    auto s = std::make_unique<MemoryDataSource>(fields);
    s->append(row);
    bool current = false;
    for (const SourceDecl& d : report.spec()->sources)
      if (d.name.toUpper() == name) current = d.currentOnly;
    report.bind(name, s.get(), current ? Range::CurrentOnly : Range::All);
    sources.push_back(std::move(s));
  }
  QHash<QString, QVariant> vars;
  int v = 0;
  for (const QString& name : report.referencedVariables())
    vars[name] =
        answer == Variables::True ? QVariant(true) : QVariant(QString("V%1").arg(v++, 2, 10, QChar('0')));
  report.setVariables([&](const QString& name) { return vars.value(name); });
  if (!report.exportPdf(pdf, &err)) {
    r.missing << "render: " + err;
    return r;
  }
  const TemplateSpec& spec = *report.spec();
  const TokenScope scope(tokens, vars);
  for (const BandSpec* b : {&spec.title, &spec.pageHeader, &spec.summary, &spec.pageFooter})
    collectFixedTexts(*b, scope, &r.fixedTexts);
  for (const BodyNode& n : spec.body) collectFixedTexts(n, scope, &r.fixedTexts);
  r.text = testing::pdf::text(pdf);
  r.pageSize = testing::pdf::pageSize(pdf);
  const QSet<QString> printed = printedFields(QString::fromUtf8(testing::readFile(path)));
  for (const auto& [key, token] : tokens)
    if (printed.contains(key) && !r.text.contains(token)) r.missing << key + " (" + token + ")";
  QStringList printedVars;
  report.spec()->collect(nullptr, &printedVars, false);
  static const QStringList kBuiltIn = {"PAGE#", "TOTALPAGES", "COUNT", "LINE#", "DATE", "TIME"};
  for (const QString& name : printedVars)
    if (answer == Variables::Tokens && !kBuiltIn.contains(name) && !r.text.contains(vars[name].toString()))
      r.missing << name + " (" + vars[name].toString() + ")";
  return r;
}

TEST(ReportTemplates, EveryTemplatePrintsItsFieldsAndVariablesInItsLanguageAndPaper) {
  QTemporaryDir dir;
  for (const QString lang : {"FR", "EN"}) {
    for (const QString paper : {"Letter", "A4"}) {
      const QString folder = reportRoot() + "/" + lang + "/" + paper;
      for (const QString& name : kReports) {
        SCOPED_TRACE((lang + "/" + paper + "/" + name).toStdString());
        const QString path = findFileNoCase(folder, name + ".frf");
        ASSERT_FALSE(path.isEmpty());
        const Rendered r = render(path, dir.filePath(lang + paper + name + ".pdf"));
        EXPECT_TRUE(r.missing.isEmpty()) << r.missing.join(", ").toStdString();
        EXPECT_EQ(r.pageSize.toStdString(), paper == "A4" ? "595 x 842 pts (A4)" : "612 x 792 pts (letter)");
        EXPECT_TRUE(r.text.contains(lang == "FR" ? "Page 1 de 1" : "Page 1 of 1"));
      }
    }
  }
}

// A fixed text cut short by its box prints fewer whole copies than the
// template holds. Each is counted wherever it appears, inside longer fixed
// texts too ("Adresse" in "Adresse :"), since the PDF's text finds it there.
TEST(ReportTemplates, EveryFixedTextPrintsWhole) {
  QTemporaryDir dir;
  for (const QString lang : {"FR", "EN"}) {
    for (const QString paper : {"Letter", "A4"}) {
      for (const QString& name : kReports) {
        // Variables false and then true print both sides of every condition.
        for (const Variables answer : {Variables::Tokens, Variables::True}) {
          const QString where =
              lang + "/" + paper + "/" + name + (answer == Variables::True ? " (true)" : "");
          SCOPED_TRACE(where.toStdString());
          const Rendered r = render(reportRoot() + "/" + where.section(' ', 0, 0) + ".frf",
                                    dir.filePath(lang + paper + name + ".pdf"), answer);
          ASSERT_TRUE(r.missing.isEmpty()) << r.missing.join(", ").toStdString();
          ASSERT_FALSE(r.fixedTexts.isEmpty());
          const QString printed = normalised(r.text);
          QStringList cut;
          for (const QString& fixed : QSet<QString>(r.fixedTexts.begin(), r.fixedTexts.end())) {
            qsizetype held = 0;
            for (const QString& t : r.fixedTexts) held += t.count(fixed);
            const qsizetype found = printed.count(fixed);
            if (found < held) cut << QString("\"%1\" (%2 of %3)").arg(fixed).arg(found).arg(held);
          }
          cut.sort();
          EXPECT_TRUE(cut.isEmpty()) << "cut short: " << cut.join(", ").toStdString();
        }
      }
    }
  }
}

// ---------------------------------------------------------------- widest values

// The widest value a field can hold. Numbers, codes, telephones and postal
// codes are digits (all as wide as each other); other texts are words of
// wide letters filling the field, each word its own so a cut one is missed.
// Number fields take, row by row, the codes the reports turn into words
// (states, priorities), then their widest value. Each field's value is its
// own (digits, dates and times differ by field), so a value cut in one
// column is not found whole in another.
QVariant widestValue(const QString& table, const QString& field, int fieldNo, int row) {
  const schema::TableDef* def = schema::findTable(table.toStdString());
  const schema::FieldDef* f = def ? def->field(field.toStdString()) : nullptr;
  const char type = f ? f->type : 'C';
  const int width = f ? f->width : 10;
  static const int kCodes[] = {3, 0, 1, 5, 7};
  switch (type) {
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
      if (row < 5) return kCodes[row];
      {
        const int digits = std::min(9, std::max(1, width - (f->decimals ? f->decimals + 1 : 0)));
        return std::pow(10.0, digits) - 1 - (fieldNo % 9) * std::pow(10.0, digits - 1);
      }
    case 'D':
      return QDate(2026, 9, 28 - fieldNo % 19);
    case 'T':
      return QDateTime(QDate(2026, 9, 28 - fieldNo % 19), QTime(22, 58 - fieldNo % 19));
    case 'L':
      return true;
    case 'M':
    case 'G':
      return QStringLiteral("Memo");
    default:
      break;
  }
  static const QRegularExpression digits(QStringLiteral("^(NO|PHONE|CODE_)|NUM|^CP$"));
  if (digits.match(field).hasMatch()) return QString(width, QChar(u'1' + fieldNo % 9));
  QString out;
  for (int j = 0; out.size() < width; ++j) {
    QString word = QStringLiteral("W") + QChar(u'A' + fieldNo % 26) + QChar(u'A' + fieldNo / 26 % 26) +
                   QChar(u'a' + j % 26);
    word += QString(7 - word.size(), u'm');
    out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + word;
  }
  return out.left(width).trimmed();
}

class RowScope : public Scope {
 public:
  RowScope(const std::map<QString, std::vector<QVariantList>>& rows,
           const std::map<QString, QStringList>& fields, const QHash<QString, QVariant>& vars, int row)
      : rows_(rows), fields_(fields), vars_(vars), row_(row) {}
  QVariant field(const QString& source, const QString& field) const override {
    const auto r = rows_.find(source.toUpper());
    const auto f = fields_.find(source.toUpper());
    if (r == rows_.end() || f == fields_.end()) return {};
    const qsizetype i = f->second.indexOf(field.toUpper());
    return i < 0 ? QVariant() : r->second.at(static_cast<std::size_t>(row_)).at(i);
  }
  QVariant variable(const QString& name) const override { return vars_.value(name); }

 private:
  const std::map<QString, std::vector<QVariantList>>& rows_;
  const std::map<QString, QStringList>& fields_;
  const QHash<QString, QVariant>& vars_;
  int row_;
};

// The texts the template prints for one row.
void expectedTexts(const BandSpec& band, const Scope& scope, const FormatDefaults& defaults,
                   QStringList* out) {
  if (!band.present || !holds(band.condition, scope)) return;
  for (const ObjectSpec& o : band.objects)
    if (o.kind == ObjectSpec::Kind::Text && holds(o.condition, scope)) *out << o.text.render(scope, defaults);
}

// Renders a template with the widest value of every field (six rows to a
// list) and gives the words of its printed values that pdftotext does not
// find whole.
QStringList wordsNotPrintedWhole(const QString& path, const QString& pdf) {
  constexpr int kRows = 6;
  Report report;
  QString err;
  if (!report.load(path, &err)) return {"load: " + err};
  std::map<QString, QStringList> fields;
  for (const QString& f : report.referencedFields()) {
    const int dot = f.indexOf('.');
    fields[f.left(dot).toUpper()] << f.mid(dot + 1).toUpper();
  }
  std::map<QString, std::vector<QVariantList>> rows;
  std::vector<std::unique_ptr<MemoryDataSource>> sources;
  int fieldNo = 0;
  for (auto& [name, names] : fields) {
    names.removeDuplicates();
    QString table = name;
    bool current = false;
    for (const SourceDecl& d : report.spec()->sources)
      if (d.name.toUpper() == name) {
        table = d.table.isEmpty() ? d.name : d.table;
        current = d.currentOnly;
      }
    auto s = std::make_unique<MemoryDataSource>(names);
    for (int r = 0; r < kRows; ++r) {
      QVariantList row;
      for (int i = 0; i < names.size(); ++i) row << widestValue(table, names[i], fieldNo + i, r);
      rows[name].push_back(row);
      s->append(row);
    }
    fieldNo += static_cast<int>(names.size());
    report.bind(name, s.get(), current ? Range::CurrentOnly : Range::All);
    sources.push_back(std::move(s));
  }
  // The program's variables answer tokens; the engine's own (page numbers,
  // counts) are left out of what is looked for.
  static const QStringList kBuiltIn = {"PAGE#", "PAGE", "TOTALPAGES", "COUNT", "LINE#", "DATE", "TIME"};
  QHash<QString, QVariant> vars;
  int v = 0;
  for (const QString& name : report.referencedVariables())
    if (!kBuiltIn.contains(name)) vars[name] = QString("V%1").arg(v++, 2, 10, QChar('0'));
  report.setVariables([&](const QString& name) { return vars.value(name); });
  if (!report.exportPdf(pdf, &err)) return {"render: " + err};

  const TemplateSpec& spec = *report.spec();
  FormatDefaults defaults = report.formatDefaults();
  defaults.lang = spec.lang;
  QStringList texts;
  const RowScope first(rows, fields, vars, 0);
  for (const BandSpec* b : {&spec.title, &spec.pageHeader, &spec.summary, &spec.pageFooter})
    expectedTexts(*b, first, defaults, &texts);
  // A group's rows hold one value of its expression: one header, one footer.
  std::function<void(const BodyNode&)> walk = [&](const BodyNode& n) {
    if (n.isGroup) {
      if (holds(n.groupCondition, first)) {
        expectedTexts(n.header, first, defaults, &texts);
        expectedTexts(n.footer, first, defaults, &texts);
      }
      for (const BodyNode& c : n.children) walk(c);
      return;
    }
    bool current = false;
    for (const SourceDecl& d : spec.sources)
      current = current || (d.name.toUpper() == n.source.toUpper() && d.currentOnly);
    for (int r = 0; r < (current ? 1 : kRows); ++r)
      expectedTexts(n.band, RowScope(rows, fields, vars, r), defaults, &texts);
  };
  for (const BodyNode& n : spec.body) walk(n);
  const QStringList printed = normalised(testing::pdf::text(pdf)).split(u' ', Qt::SkipEmptyParts);
  const QSet<QString> words(printed.begin(), printed.end());
  QStringList missing;
  for (const QString& t : texts)
    for (const QString& w : normalised(t).split(u' ', Qt::SkipEmptyParts))
      if (!words.contains(w)) missing << QString("\"%1\" of \"%2\"").arg(w, normalised(t));
  missing.removeDuplicates();
  return missing;
}

// What a report prints is printed whole: the widest value of each field
// wraps or prints smaller, never cut, never run into its neighbour.
TEST(ReportTemplates, EveryValuePrintsWholeAtItsWidest) {
  QTemporaryDir dir;
  for (const QString lang : {"FR", "EN"})
    for (const QString paper : {"Letter", "A4"})
      for (const QString& name : kReports) {
        const QString where = lang + "/" + paper + "/" + name;
        const QStringList missing = wordsNotPrintedWhole(reportRoot() + "/" + where + ".frf",
                                                         dir.filePath(lang + paper + name + ".pdf"));
        EXPECT_TRUE(missing.isEmpty()) << where.toStdString() << ": " << missing.join(", ").toStdString();
      }
}

// The mail log shows this page when no mail is listed: nothing in it runs or
// loads anything.
TEST(ReportTemplates, EveryReportFolderHasTheEmptyPage) {
  for (const QString lang : {"FR", "EN"})
    for (const QString paper : {"Letter", "A4"}) {
      const QByteArray page = testing::readFile(reportRoot() + "/" + lang + "/" + paper + "/EmptyPage.HTML");
      EXPECT_TRUE(page.contains("<body></body>")) << (lang + paper).toStdString();
      EXPECT_FALSE(page.contains("script") || page.contains("http")) << (lang + paper).toStdString();
    }
}

TEST(ReportTemplates, FrenchAndEnglishDiffer) {
  QTemporaryDir dir;
  for (const QString name : {"ListClient", "FicheSupplier", "ClientReq"}) {
    const QString fr = render(reportRoot() + "/FR/A4/" + name + ".frf", dir.filePath("fr.pdf")).text;
    const QString en = render(reportRoot() + "/EN/A4/" + name + ".frf", dir.filePath("en.pdf")).text;
    EXPECT_NE(fr, en);
    EXPECT_TRUE(fr.contains("Imprimé le")) << name.toStdString();
    EXPECT_TRUE(en.contains("Printed on")) << name.toStdString();
  }
}

}  // namespace
}  // namespace velm::report
