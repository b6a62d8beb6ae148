#pragma once
// Stand-ins for the system's mail client and help: the send items open the
// desktop's empty mail compose window, and help shows the HTML help file of
// the working language.
#include <QString>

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

// Shows the help file in the help window (one for the application, raised on
// each call). Returns false when the file does not exist.
bool showHelp();
// The window that showHelp() uses, or null before the first call.
QWidget* helpWindow();

// F1 anywhere in `window` shows the help.
void installHelpKey(QWidget* window);

}  // namespace velm::widgets
