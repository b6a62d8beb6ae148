/*
 * Turns exceptions that reach a rule's catch point into the Fault a window shows. currentFault
 * rethrows the exception in flight and hands it to one of the two faultOf overloads. For an engine
 * error, faultOf takes the bare file name out of the engine's message and picks a text by error
 * code. For a lock, it asks lockedText what holds the table. The texts for damaged and unusable
 * tables end with the shared repair advice.
 */
#include "schema/outcome.h"

#include <QRegularExpression>

namespace velm::schema {

namespace {

// The engine names the file in its messages, sometimes with its folder: the
// user is told the file's own name.
QString fileNamed(const QString& message) {
  // Takes the first run of characters with no whitespace, slash, backslash, quote or colon that
  // ends in .dbf, .cdx or .fpt, in any case, so a path keeps only its last part: cannot read
  // "/mnt/share/REQUEST.DBF" gives REQUEST.DBF.
  static const QRegularExpression file(QStringLiteral(R"(([^\s/\\"':]+\.(?:dbf|cdx|fpt))\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = file.match(message);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Starts from the text for an unknown holder; each known holder replaces who holds the table, and
// only Maintenance also replaces when to try again.
QString lockedText(const QString& who, xbase::Work holder) {
  const char* by = "another workstation";
  const char* when = "in a moment";
  switch (holder) {
    case xbase::Work::Maintenance:
      by = "the database maintenance";
      when = "once it has ended";
      break;
    case xbase::Work::Transfer:
      by = "another workstation's transfer of Internet requests";
      break;
    case xbase::Work::Import:
      by = "another workstation's import";
      break;
    case xbase::Work::Generation:
      by = "another workstation's generation of planned requests";
      break;
    case xbase::Work::Unknown:
      break;
  }
  return QStringLiteral("%1 is in use by %2.\r\n\r\nTry again %3.")
      .arg(who, QString::fromLatin1(by), QString::fromLatin1(when));
}

// An empty name, from a message that named no file, gives the generic subject.
QString subject(const QString& file) {
  return file.isEmpty() ? QStringLiteral("A shared table") : QStringLiteral("The shared table %1").arg(file);
}

const QString kRepair = QStringLiteral(
    "Ask the Velmorant administrator to repair the shared files with the database maintenance: "
    "\"System tools\" in the main menu, or the maintenance program Tamberfix.");

}  // namespace

QString repairAdvice() { return kRepair; }

Fault faultOf(const xbase::Error& e) {
  Fault f;
  f.code = e.code();
  const QString detail = QString::fromLocal8Bit(e.what());
  f.file = fileNamed(detail);
  // Built before the switch; the Locked case builds its own after it has turned an index name into
  // its table's.
  const QString who = subject(f.file);
  switch (e.code()) {
    case xbase::ErrorCode::Locked:
      // One situation, one text: what holds the table, never the engine's
      // words or a path.
      if (f.file.endsWith(QStringLiteral(".cdx"), Qt::CaseInsensitive))
        f.file = f.file.chopped(4) + (f.file.endsWith(QStringLiteral(".CDX")) ? ".DBF" : ".dbf");
      // An index is reported as the table it belongs to: a01req.cdx becomes a01req.dbf and
      // CLIENTS.CDX becomes CLIENTS.DBF, while any other mix of case gets a lowercase .dbf.
      f.text = lockedText(subject(f.file), e.holder());
      break;
    case xbase::ErrorCode::Corrupt:
      f.text = QStringLiteral("%1 is damaged:\r\n%2\r\n\r\n%3").arg(who, detail, kRepair);
      break;
    case xbase::ErrorCode::NotFound:
    case xbase::ErrorCode::Io:
      f.text = QStringLiteral(
                   "%1 cannot be read or written:\r\n%2\r\n\r\nCheck that this workstation reaches the "
                   "shared data folder and may write in it.")
                   .arg(who, detail);
      break;
    case xbase::ErrorCode::Changed:
      // The fields named are the table's: the windows that know their
      // captions say it their way (schema::saveUnlessChanged).
      f.text = QStringLiteral(
                   "This record has been changed at another workstation since you opened it:\r\n%1\r\n\r\n"
                   "Your changes have not been saved. Close it and open it again to see the changes.")
                   .arg(detail);
      break;
    case xbase::ErrorCode::Invalid:
    case xbase::ErrorCode::Overflow:
      f.text = QStringLiteral("%1 cannot be used as it is:\r\n%2\r\n\r\n%3").arg(who, detail, kRepair);
      break;
  }
  return f;
}

Fault faultOf(const std::exception& e) {
  Fault f;
  f.text =
      QStringLiteral("The operation could not be completed:\r\n%1").arg(QString::fromLocal8Bit(e.what()));
  return f;
}

Fault currentFault() {
  try {
    // Rethrows the exception being handled, so this may only be called inside a catch block;
    // xbase::Error is tried first so that engine errors keep their code, file and holder.
    throw;
  } catch (const xbase::Error& e) {
    return faultOf(e);
  } catch (const std::exception& e) {
    return faultOf(e);
  } catch (...) {
    // Anything not derived from std::exception has no message to pass on, so the fault has no
    // code, no file and a fixed text.
    return Fault{std::nullopt, QString(), QStringLiteral("The operation could not be completed.")};
  }
}

}  // namespace velm::schema
