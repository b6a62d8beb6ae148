#include "schema/outcome.h"

#include <QRegularExpression>

namespace velm::schema {

namespace {

// The engine names the file in its messages, sometimes with its folder: the
// user is told the file's own name.
QString fileNamed(const QString& message) {
  static const QRegularExpression file(QStringLiteral(R"(([^\s/\\"':]+\.(?:dbf|cdx|fpt))\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = file.match(message);
  return m.hasMatch() ? m.captured(1) : QString();
}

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
  const QString who = subject(f.file);
  switch (e.code()) {
    case xbase::ErrorCode::Locked:
      f.text = QStringLiteral(
                   "%1 is in use by another workstation:\r\n%2\r\n\r\nTry again in a moment. While the "
                   "database maintenance works on the shared files, wait until it has ended.")
                   .arg(who, detail);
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
    throw;
  } catch (const xbase::Error& e) {
    return faultOf(e);
  } catch (const std::exception& e) {
    return faultOf(e);
  } catch (...) {
    return Fault{std::nullopt, QString(), QStringLiteral("The operation could not be completed.")};
  }
}

}  // namespace velm::schema
