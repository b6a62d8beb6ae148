#pragma once
// What a PDF says, through poppler's pdftotext and pdfinfo.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace velm::testing::pdf {

inline QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return "<" + program + " failed: " + p.errorString() + " " + QString::fromUtf8(p.readAllStandardError()) +
           ">";
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of every page; pages are separated by form feeds.
inline QString text(const QString& pdf) { return run("pdftotext", {"-layout", "-enc", "UTF-8", pdf, "-"}); }

inline QStringList pages(const QString& pdf) {
  QStringList p = text(pdf).split('\f');
  if (!p.isEmpty() && p.last().trimmed().isEmpty()) p.removeLast();
  return p;
}

// pdfinfo's "Page size:" value, e.g. "612 x 792 pts (letter)".
inline QString pageSize(const QString& pdf) {
  for (const QString& line : run("pdfinfo", {pdf}).split('\n'))
    if (line.startsWith("Page size:")) return line.mid(10).trimmed();
  return {};
}

}  // namespace velm::testing::pdf
