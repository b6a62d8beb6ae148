#pragma once
// Prepared pages kept in a small file of ours, so a preview can be saved and
// shown again without its data: a QDataStream of the pages and their items
// behind a magic and a format number.
#include <QPageLayout>
#include <QString>
#include <vector>

#include "report/page.h"

namespace velm::report_sample {

bool savePages(const QString& path, const std::vector<report::Page>& pages, const QPageLayout& layout,
               QString* error);
// False (with *error) for a file that is not ours or is cut short.
bool loadPages(const QString& path, std::vector<report::Page>* pages, QPageLayout* layout, QString* error);

// Writes the pages as a PDF; on failure no file is left behind.
bool savePdf(const QString& path, const std::vector<report::Page>& pages, const QPageLayout& layout,
             QString* error);

}  // namespace velm::report_sample
