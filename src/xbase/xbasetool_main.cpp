// xbasetool: inspection and maintenance of tables from the command line.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "xbase/cdx_index.h"
#include "xbase/cdx_tool.h"
#include "xbase/copy.h"
#include "xbase/dump.h"
#include "xbase/table.h"

using namespace velm::xbase;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: xbasetool fields|dump|pack|tags|check|reindex T.dbf | copy SRC.dbf DST.dbf"
               " | order T.dbf TAG | seek T.dbf TAG KEY\n");
  return 2;
}

void writeOut(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// Reading the records needs no index; the copy takes its tags from one.
// Looking (fields, dump) changes nothing, not even what a writer that
// stopped left; a copy takes the table as the next writer would find it.
OpenOptions readOnly(bool index) {
  OpenOptions o;
  o.readOnly = true;
  o.inspect = !index;
  o.structuralIndex = index;
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return usage();
  const QString cmd = args[0];
  try {
    if (const int rc = runIndexCommand(args, writeOut); rc >= 0) return std::fflush(stdout) == 0 ? rc : 1;
    if (cmd == QLatin1String("fields") && args.size() == 2) {
      writeOut(fieldsText(*Table::open(args[1], readOnly(false))));
    } else if (cmd == QLatin1String("dump") && args.size() == 2) {
      auto t = Table::open(args[1], readOnly(false));
      dumpJsonl(*t, writeOut);
    } else if (cmd == QLatin1String("copy") && args.size() == 3) {
      auto src = Table::open(args[1], readOnly(true));
      auto dst = copyTable(*src, args[2]);
      copyStructuralIndex(*src, *dst);
      dst->close();
    } else if (cmd == QLatin1String("pack") && args.size() == 2) {
      OpenOptions o;
      o.exclusive = true;
      auto t = Table::open(args[1], o);
      t->pack();
      t->close();
    } else {
      return usage();
    }
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "xbasetool: %s\n", e.what());
    return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
