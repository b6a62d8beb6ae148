/*
 * Opens the desktop's mail compose window and finds and opens the HTML help pages. The help file
 * path is kept in one shared static that setHelpFile writes and helpPage reads. helpPage turns
 * that path into the contents page (an .hlp name becomes the .html beside it) and prefers a
 * "<base>-<module>.html" page when one exists. showHelp passes the chosen page to an installed
 * opener if there is one, otherwise to the desktop, and only then to a single QTextBrowser that is
 * created when first needed. installHelpKey binds F1 in a window to showHelp for one module.
 */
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

// A bare "mailto:" address with no recipient, so the desktop's mail client opens an empty message;
// if no handler opens it, the error dialog is shown and the result is false.
bool sendMail() {
  if (QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:")))) return true;
  platform::dialogs().error(kErrorSendingMail);
  return false;
}

QString helpFileName(const QString& codeLangue) {
  return QStringLiteral("VELMORANT-") + codeLangue + QStringLiteral(".html");
}

QString helpFilePath(const QString& programFolder, const QString& codeLangue) {
  // childPath yields an optional; when it finds nothing, the result is an empty path.
  return platform::childPath(programFolder, helpFileName(codeLangue)).value_or(QString());
}

namespace {
// A function-local static is built on first use, and every call reads and writes the same string.
QString& currentHelpFile() {
  static QString file;
  return file;
}
// The QPointer becomes null once the window closes and deletes itself (WA_DeleteOnClose), so the
// next showInHelpWindow builds a fresh one.
QPointer<QTextBrowser>& browser() {
  static QPointer<QTextBrowser> window;
  return window;
}

// A path whose suffix is not "hlp" in any case comes back unchanged; ".../VELMORANT-FR.HLP"
// becomes the "VELMORANT-FR.html" found beside it, or empty when there is none.
QString htmlFor(const QString& path) {
  const QFileInfo info(path);
  if (info.suffix().compare(QLatin1String("hlp"), Qt::CaseInsensitive) != 0) return path;
  return platform::childPath(info.absolutePath(), info.completeBaseName() + QStringLiteral(".html"))
      .value_or(QString());
}
}  // namespace

void setHelpFile(const QString& path) { currentHelpFile() = path; }
QString helpFile() { return currentHelpFile(); }

QString helpPage(const QString& module) {
  const QString contents = htmlFor(currentHelpFile());
  if (contents.isEmpty()) return {};
  if (!module.isEmpty()) {
    const QFileInfo info(contents);
    // The module page must also exist as a file; "VELMORANT-FR.html" with module "requests" looks
    // for "VELMORANT-FR-requests.html" in the same folder.
    if (auto page = platform::childPath(info.absolutePath(),
                                        info.completeBaseName() + u'-' + module + QStringLiteral(".html"));
        page && QFileInfo(*page).isFile())
      return *page;
  }
  return QFileInfo(contents).isFile() ? contents : QString();
}

namespace {

HelpOpener& opener() {
  static HelpOpener open;
  return open;
}

// The program's own window, for a desktop that cannot show the page.
bool showInHelpWindow(const QUrl& page) {
  if (!browser()) {
    browser() = new QTextBrowser;
    browser()->setAttribute(Qt::WA_DeleteOnClose);
    browser()->setOpenExternalLinks(true);
    browser()->resize(800, 600);
  }
  browser()->setSource(page);
  // The title is read after setSource, so it is the loaded page's title.
  browser()->setWindowTitle(browser()->documentTitle());
  browser()->show();
  browser()->raise();
  browser()->activateWindow();
  return true;
}

}  // namespace

void setHelpOpener(HelpOpener open) { opener() = std::move(open); }

bool showHelp(const QString& module) {
  const QString path = helpPage(module);
  if (path.isEmpty()) return false;
  const QUrl page = QUrl::fromLocalFile(path);
  // An installed opener replaces both the desktop and the program's window, and its answer is the
  // result.
  if (opener()) return opener()(page);
  // The program's own window is used only when the desktop refuses, so showHelp is true whenever a
  // page exists.
  return QDesktopServices::openUrl(page) || showInHelpWindow(page);
}

QWidget* helpWindow() { return browser(); }

void installHelpKey(QWidget* window, const QString& module) {
  // The shortcut is a child of the window and is deleted with it; WindowShortcut makes F1 work
  // from any widget in that window.
  auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, [module] { showHelp(module); });
}

}  // namespace velm::widgets
