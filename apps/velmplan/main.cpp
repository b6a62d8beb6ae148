// velmplan next: reads schedule rows as JSON lines on standard input and
// prints each one's next occurrence (see src/planning/README.md).
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "planning/ScheduleText.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2 || args[1] != QLatin1String("next")) {
    std::fprintf(stderr, "usage: velmplan next < rows.jsonl\n");
    return 2;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const QString out = velm::planning::nextOccurrenceLine(QByteArray::fromStdString(line));
    std::fputs(out.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return 0;
}
