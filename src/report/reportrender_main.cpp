// Renders a report template to PDF from the command line:
//   velm_reportrender --template ListClient.frf --data-folder DATA53 --out list.pdf [NAME=value ...]
//   velm_reportrender --template ListClient.frf --data sources.json --out list.pdf [NAME=value ...]
// Sources come from the tables of a data folder (each source's table, in
// physical order) and/or a JSON description (see datasource.h), which wins
// for the sources it names; NAME=value pairs answer the template's variables
// (names compared in upper case).
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

#include "platform/cp1252.h"
#include "report/engine.h"
#include "report/tablesource.h"

using namespace velm::report;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QCommandLineParser cli;
  cli.setApplicationDescription("Renders a report template to PDF.");
  cli.addHelpOption();
  cli.addOption({"template", "Report template (.frf).", "file"});
  cli.addOption({"data", "JSON description of the data sources.", "file"});
  cli.addOption({"data-folder", "Data folder whose tables are the sources.", "folder"});
  cli.addOption({"out", "PDF file to write.", "file"});
  cli.addOption({"date-format", "Default date format (Delphi style).", "format"});
  cli.addPositionalArgument("NAME=value", "Report variables.");
  cli.process(app);

  auto fail = [](const QString& message, int code) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return code;
  };
  if (!cli.isSet("template") || !cli.isSet("out")) return fail("--template and --out are required", 2);

  QHash<QString, QString> variables;
  for (const QString& arg : cli.positionalArguments()) {
    const int eq = arg.indexOf('=');
    if (eq <= 0) return fail("a variable is written NAME=value: " + arg, 2);
    variables.insert(velm::cp1252::upperText(arg.left(eq).trimmed()), arg.mid(eq + 1));
  }

  Report report;
  const QFileInfo tpl(cli.value("template"));
  QString message;
  if (!loadTemplate(report, tpl.absolutePath(), tpl.fileName(), [&](const QString& m) { message = m; }))
    return fail(message, 1);

  std::map<QString, std::unique_ptr<MemoryDataSource>> sources;
  if (cli.isSet("data")) {
    QFile f(cli.value("data"));
    if (!f.open(QIODevice::ReadOnly)) return fail("cannot read " + f.fileName(), 1);
    QString err;
    sources = sourcesFromJson(f.readAll(), &err);
    if (!err.isEmpty()) return fail(err, 1);
  }
  if (cli.isSet("data-folder")) report.setSourceResolver(dataFolderResolver(cli.value("data-folder")));
  for (auto& [name, src] : sources) report.bind(name, src.get(), Range::All);
  // A source the template reads over its current row only takes the row the
  // description marks current.
  for (const SourceDecl& d : report.spec()->sources) {
    auto it = sources.find(d.name);
    if (it != sources.end() && d.currentOnly) report.bind(d.name, it->second.get(), Range::CurrentOnly);
  }
  report.setVariables([&](const QString& name) -> QVariant {
    const auto it = variables.constFind(name);
    return it == variables.constEnd() ? QVariant() : QVariant(*it);
  });
  FormatDefaults defaults = report.formatDefaults();
  if (cli.isSet("date-format")) defaults.shortDate = cli.value("date-format");
  report.setFormatDefaults(defaults);

  QString err;
  if (!report.exportPdf(cli.value("out"), &err)) return fail(err, 1);
  return 0;
}
