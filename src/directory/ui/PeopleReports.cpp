/*
 * Prints, or exports as PDF, a report template over a people dataset exposed as "clients".
 * printPeople loads the template and wraps the dataset, then bindPeople attaches it with a
 * data-folder resolver and named variables. Load or output errors are thrown inside
 * schema::attempt.
 */
#include "directory/ui/PeopleReports.h"

#include <stdexcept>

#include "report/engine.h"
#include "report/tablesource.h"

namespace velm::directory {

bool bindPeople(report::Report& r, report::DatasetSource& source, const shell::AppState& state) {
  bool currentOnly = false;
  // Matched case-insensitively; if several declarations match, the last one decides the range.
  for (const report::SourceDecl& d : r.spec()->sources)
    if (d.name.compare(QLatin1String("clients"), Qt::CaseInsensitive) == 0) currentOnly = d.currentOnly;
  r.bind(QStringLiteral("clients"), &source, currentOnly ? report::Range::CurrentOnly : report::Range::All);
  r.setSourceResolver(report::dataFolderResolver(state.CheminData));
  // Captures state by reference, so state must outlive r; unknown names return an empty QVariant.
  r.setVariables([&state](const QString& name) -> QVariant {
    if (name == u"USER_TYPEC") return state.StatutUsager.left(1);
    if (name == u"TFTELFORMAT") return state.FormatTel;
    if (name == u"FICCLIENT") return false;
    return {};
  });
  return currentOnly;
}

schema::Outcome printPeople(xbase::Dataset& clients, const shell::AppState& state,
                            const QString& reportFolder, const QString& templateName, const QString& pdfPath,
                            QPrinter* printer) {
  return schema::attempt([&] {
    report::Report r;
    QString error;
    if (!report::loadTemplate(r, reportFolder, templateName, [&](const QString& text) { error = text; }))
      throw std::runtime_error(error.toStdString());
    // Saved before output so a current-only report returns the cursor here; otherwise the dataset
    // ends on its first record.
    const xbase::Dataset::Bookmark at = clients.bookmark();
    report::DatasetSource source(clients);
    const bool currentOnly = bindPeople(r, source, state);
    // pdfPath is used only when printer is null.
    const bool ok = printer ? r.print(printer, &error) : r.exportPdf(pdfPath, &error);
    if (currentOnly)
      clients.gotoBookmark(at);
    else
      clients.first();
    if (!ok) throw std::runtime_error(error.toStdString());
  });
}

}  // namespace velm::directory
