#pragma once
// The sample the dialog previews: the table `customer` of the folder the
// alias "DBDEMOS" names, and the report over it.
#include <QByteArray>
#include <QString>

namespace velm::report_sample {

// The folder holding this library.
QString libraryFolder();
// The folder of an alias: the key of that name in section "Aliases" of
// Quillrep.ini beside the library; by default the folder of that name
// beside the library.
QString aliasFolder(const QString& libraryFolder, const QString& alias);

inline constexpr char kAlias[] = "DBDEMOS";
inline constexpr char kTable[] = "customer";

// The report stored with the dialog: a page header with four captions and a
// data band over `Table1`.
QByteArray reportTemplate();

}  // namespace velm::report_sample
