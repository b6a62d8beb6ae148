// The delivered templates of data/report: generated from their descriptions,
// loadable, and printing every field and variable they read.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "report/engine.h"
#include "report/testpdf.h"
#include "testing/testutil.h"

namespace velm::report {
namespace {

QString reportRoot() { return testing::sourceDir() + "/data/report"; }

const QStringList kReports = {"ListClient",       "FicheClient",  "FicheClientMain", "ListComp",
                              "FicheCompClient",  "ListLocat",    "ListDepart",      "ListStatus",
                              "ListStatusAdmin",  "ListServices", "ListSupplier",    "FicheSupplier",
                              "FicheSupplierDet", "ResolveReq2",  "ClientReq"};

TEST(ReportTemplates, CommittedFilesAreTheGeneratorsOutput) {
  QTemporaryDir dir;
  QProcess p;
  p.start("/usr/bin/python3", {reportRoot() + "/generate.py", dir.path()});
  ASSERT_TRUE(p.waitForFinished(60000));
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
};

// Renders a template with one row per source whose every field holds its own
// short token ("Q00", "Q01"...) and every variable answered by a token "V00"...
Rendered render(const QString& path, const QString& pdf) {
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
  QHash<QString, QString> vars;
  int v = 0;
  for (const QString& name : report.referencedVariables())
    vars[name] = QString("V%1").arg(v++, 2, 10, QChar('0'));
  report.setVariables(
      [&](const QString& name) { return vars.contains(name) ? QVariant(vars[name]) : QVariant(); });
  if (!report.exportPdf(pdf, &err)) {
    r.missing << "render: " + err;
    return r;
  }
  r.text = testpdf::text(pdf);
  r.pageSize = testpdf::pageSize(pdf);
  const QSet<QString> printed = printedFields(QString::fromUtf8(testing::readFile(path)));
  for (const auto& [key, token] : tokens)
    if (printed.contains(key) && !r.text.contains(token)) r.missing << key + " (" + token + ")";
  QStringList printedVars;
  report.spec()->collect(nullptr, &printedVars, false);
  static const QStringList kBuiltIn = {"PAGE#", "TOTALPAGES", "COUNT", "LINE#", "DATE", "TIME"};
  for (const QString& name : printedVars)
    if (!kBuiltIn.contains(name) && !r.text.contains(vars[name])) r.missing << name + " (" + vars[name] + ")";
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
