// velmgen: writes the data folders made from the schema.
//
//   velmgen delivered DIR                    the delivered empty database
//   velmgen demo DIR 1|2 EN|FR [YYYY-MM-DD]  a practice database, requests dated up to the day given (today)
//   velmgen seeded DIR                       a first-run data folder with service A01 (for trying things out)
//   velmgen stru DIR [FILE]                  the structure file of the tables found in DIR (default
//   DIR/STRU.TXT): the program's definition of the tables it knows, the others as found
//
// A folder is written beside its final place and renamed into it, so an
// interrupted run never leaves half a database where a program looks for one.
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <cstdio>

#include "schema/datafolder.h"
#include "schema/dictionary.h"
#include "schema/stru.h"

using namespace velm::schema;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: velmgen delivered DIR\n"
               "       velmgen demo DIR 1|2 EN|FR [YYYY-MM-DD]\n"
               "       velmgen seeded DIR\n"
               "       velmgen stru DIR [FILE]\n");
  return 2;
}

template <typename Write>
void writeFolder(const QString& dir, Write write) {
  const QString target = QDir::cleanPath(QDir::current().absoluteFilePath(dir));
  const QString temp = target + ".new";
  QDir(temp).removeRecursively();
  write(temp);
  QDir(target).removeRecursively();
  if (!QDir().rename(temp, target))
    throw velm::xbase::Error(velm::xbase::ErrorCode::Io,
                             "cannot rename " + temp.toStdString() + " to " + target.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return usage();
  const QString cmd = args[0], dir = args[1];
  try {
    if (cmd == "delivered" && args.size() == 2) {
      writeFolder(dir, [](const QString& d) { writeDeliveredDatabase(d); });
    } else if (cmd == "seeded" && args.size() == 2) {
      writeFolder(dir, [](const QString& d) { buildDataFolder(d); });
    } else if (cmd == "demo" && (args.size() == 4 || args.size() == 5)) {
      const int number = args[2].toInt();
      const QString lang = args[3].toUpper();
      const QDate today = args.size() == 5 ? QDate::fromString(args[4], Qt::ISODate) : QDate::currentDate();
      if ((number != 1 && number != 2) || (lang != "EN" && lang != "FR") || !today.isValid()) return usage();
      writeFolder(dir, [&](const QString& d) {
        writeDemoDatabase(d, number, lang == "FR", std::int32_t(today.toJulianDay()));
      });
    } else if (cmd == "stru" && (args.size() == 2 || args.size() == 3)) {
      const QString file =
          args.size() == 3 ? args[2] : QDir(dir).filePath(QString::fromLatin1(kStruFileName.data()));
      saveStructureFile(file, describeFolder(dir));
    } else {
      return usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
