#pragma once
// Stand-ins for the system's mail client and help: the send items open the
// desktop's empty mail compose window, and help shows the HTML help file of
// the working language.
#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace velm::widgets {

inline const QString kErrorSendingMail = QStringLiteral("Error sending mail");

// Opens the desktop's compose window on an empty message (a mailto: link);
// when the desktop cannot, tells "Error sending mail" (error). Returns whether
// the compose window opened.
bool sendMail();

// The help file of a language code ("EN", "FR"): "VELMORANT-EN.html".
QString helpFileName(const QString& codeLangue);
// That file in the program folder, matched without regard to case.
QString helpFilePath(const QString& programFolder, const QString& codeLangue);

// The application's help file. A name ending in ".HLP" stands for the HTML
// file of the same name beside it.
void setHelpFile(const QString& path);
QString helpFile();

// The page of help module `module` ("requests", "planned"...) beside the
// help file: "VELMORANT-EN-requests.html" for "VELMORANT-EN.HLP". With no
// module, or when the module has no page, the contents page (the help
// file's own HTML). Empty when neither exists.
QString helpPage(const QString& module = {});

// Where help pages open: the desktop's browser, or the program's own help
// window when the desktop cannot open them. Tests record the address instead.
using HelpOpener = std::function<bool(const QUrl& page)>;
void setHelpOpener(HelpOpener opener);  // an empty one restores the desktop's

// Opens helpPage(module). Returns false when there is no page to open.
bool showHelp(const QString& module = {});
// The program's own help window, or null before it was first needed.
QWidget* helpWindow();

// F1 anywhere in `window` shows the page of `module` (the contents when empty).
void installHelpKey(QWidget* window, const QString& module = {});

}  // namespace velm::widgets
