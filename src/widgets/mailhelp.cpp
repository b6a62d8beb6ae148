#include "widgets/mailhelp.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include "platform/dialogs.h"
#include "platform/paths.h"

namespace velm::widgets {

bool sendMail() {
  if (QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:")))) return true;
  platform::dialogs().error(kErrorSendingMail);
  return false;
}

QString helpFileName(const QString& codeLangue) {
  return QStringLiteral("VELMORANT-") + codeLangue + QStringLiteral(".html");
}

QString helpFilePath(const QString& programFolder, const QString& codeLangue) {
  return platform::childPath(programFolder, helpFileName(codeLangue)).value_or(QString());
}

namespace {
QString& currentHelpFile() {
  static QString file;
  return file;
}
QPointer<QTextBrowser>& browser() {
  static QPointer<QTextBrowser> window;
  return window;
}

QString htmlFor(const QString& path) {
  const QFileInfo info(path);
  if (info.suffix().compare(QLatin1String("hlp"), Qt::CaseInsensitive) != 0) return path;
  return platform::childPath(info.absolutePath(), info.completeBaseName() + QStringLiteral(".html"))
      .value_or(QString());
}
}  // namespace

void setHelpFile(const QString& path) { currentHelpFile() = path; }
QString helpFile() { return currentHelpFile(); }

bool showHelp() {
  const QString path = htmlFor(currentHelpFile());
  if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
  if (!browser()) {
    browser() = new QTextBrowser;
    browser()->setAttribute(Qt::WA_DeleteOnClose);
    browser()->setOpenExternalLinks(true);
    browser()->resize(640, 480);
  }
  browser()->setSource(QUrl::fromLocalFile(path));
  browser()->setWindowTitle(browser()->documentTitle());
  browser()->show();
  browser()->raise();
  browser()->activateWindow();
  return true;
}

QWidget* helpWindow() { return browser(); }

void installHelpKey(QWidget* window) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, [] { showHelp(); });
}

}  // namespace velm::widgets
