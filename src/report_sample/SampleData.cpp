/*
 * Finds the folders the sample reads from and supplies its report template. libraryFolder asks
 * dladdr which loaded module holds its own code, so the answer is the shared library's folder
 * rather than the executable's; when that fails, it returns the current directory. aliasFolder
 * reads the alias from Quillrep.ini beside that folder. reportTemplate returns the XML that
 * TfrmDLL loads and binds to the customer table under the name Table1.
 */
#include "report_sample/SampleData.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

#include "platform/ini.h"
#include "platform/paths.h"

namespace velm::report_sample {

QString libraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname)
    return QDir::currentPath();
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

QString aliasFolder(const QString& libraryFolder, const QString& alias) {
  const QString ini = platform::childPath(libraryFolder, u"Quillrep.ini").value_or(QString());
  const QByteArray set = platform::IniFile::load(ini).readString("Aliases", alias.toLatin1(), "").trimmed();
  // QDir::absoluteFilePath keeps an absolute value as it is and resolves a relative one against
  // the library folder. A blank value falls through to the default folder.
  if (!set.isEmpty()) return QDir(libraryFolder).absoluteFilePath(QString::fromLocal8Bit(set));
  return QDir(libraryFolder).filePath(alias);
}

QByteArray reportTemplate() {
  // The source name Table1 must match the name TfrmDLL binds. The header captions and the data
  // band's fields share the same x and w, so each caption sits over its column.
  return R"(<report name="Quillrep" lang="EN" version="1">
  <page size="Letter" orientation="portrait" left="15" top="12" right="15" bottom="12"/>
  <source name="Table1" table="customer" range="all"/>
  <pageheader height="8">
    <text x="0" y="0" w="64" h="6" font="Arial" size="10" bold="1">Company</text>
    <text x="66" y="0" w="56" h="6" font="Arial" size="10" bold="1">Addr1</text>
    <text x="124" y="0" w="30" h="6" font="Arial" size="10" bold="1">Phone</text>
    <text x="156" y="0" w="30" h="6" font="Arial" size="10" bold="1">FAX</text>
    <line x1="0" y1="7" x2="185" y2="7" width="0.3"/>
  </pageheader>
  <data source="Table1" height="5">
    <text x="0" y="0" w="64" h="5" font="Arial">[Table1."Company"]</text>
    <text x="66" y="0" w="56" h="5" font="Arial">[Table1."Addr1"]</text>
    <text x="124" y="0" w="30" h="5" font="Arial">[Table1."Phone"]</text>
    <text x="156" y="0" w="30" h="5" font="Arial">[Table1."FAX"]</text>
  </data>
</report>
)";
}

}  // namespace velm::report_sample
