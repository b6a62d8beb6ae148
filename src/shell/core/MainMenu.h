#pragma once
// What the main menu decides without a screen: the settings it leaves when
// it closes, and the checks in front of three of its actions (the Internet
// requests, the maintenance and the on-line forms).
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "schema/outcome.h"
#include "shell/core/AppState.h"

namespace velm::shell {

// ---- showing

// One edge of the menu when it shows: the stored top (or left) edge, or the
// centring position when it is below 2 (never stored) or more than the
// screen's extent minus 25 (off screen).
int menuEdge(int stored, int screenExtent, int windowExtent);

// ---- closing

struct MenuGeometry {
  bool maximized = false;
  int top = 0, left = 0, height = 0, width = 0;
};

struct ClosingWrites {
  bool userSettings = false;  // the per-user file was written
  bool version = false;       // the shared version key was checked and written when older
};

// The menu closes: the window's place, the list order, the all-workplaces
// check (`localisationAll` is the user card's check box when that card
// exists; LocalisationAll takes its state) and the language go to the
// per-user file of the data folder in use; then the shared settings get this
// program's version unless theirs is newer.
ClosingWrites writeClosingSettings(AppState& state, const MenuGeometry& geometry,
                                   std::optional<bool> localisationAll = std::nullopt);

// ---- Internet requests (key 17)

// The warning shown instead of the Internet requests while the messenger of
// this program's version has not been started on the data folder; nullopt
// once it has.
std::optional<QString> messengerVersionWarning(const QString& cheminData);

// A table the login needs cannot be used: nobody can log in to reach
// "System tools", so `fault`'s advice names the maintenance program that
// needs no login, where it is, and the data folder to give it.
schema::Fault loginFault(schema::Fault fault, const AppState& s);

// ---- maintenance (key 43)

// The structure tool of the local installation: `velmgen` in its TOOLS
// folder (it writes STRU.TXT with "stru" and the data folder). nullopt when
// it is not there.
std::optional<QString> structureToolPath(const QString& disqueLocal);
// The missing-folders warning, filled with the installation's TOOLS folder.
QString missingToolText(const QString& disqueLocal);
// Shown while the structure tool runs.
inline const QString kStructureToolRunning =
    QStringLiteral("The structure of the tables is being read, one moment please...");
// Shown before the structure tool runs. The tool writes STRU.TXT by itself,
// without a window: the text sends the user to the commands the
// maintenance window has.
inline const QString kMaintenanceWarning = QStringLiteral(
    " WARNING!\r\n\r\n 1)  Do a backup before doing management tasks\r\n     on the databases. \r\n\r\n 2)  "
    "Make "
    "sure there is no other user of\r\n     Velmorant before doing the management tasks\r\n     on the "
    "databases.\r\n     Otherwise, the management tasks will not be possible\r\n\r\n 3)  Do not shut down "
    "the "
    "computer or server during these tasks.\r\n\r\n     The file STRU.TXT is updated for you first.\r\n"
    "     Then, in the following window, tick the tables and press\r\n     Compress, Re-Index or "
    "Reconstruct.\r\n\r\n");
// The structure tool ran and left no STRU.TXT in the data folder.
QString noStructureFileText(const QString& cheminData);
// `CheminData` + "STRU.TXT" when it exists.
std::optional<QString> structureFile(const QString& cheminData);

// ---- on-line forms (key 46)

// The mail settings the on-line forms need that are empty, by their keys
// ("Smtp/ServerName " ...), in the order they are read.
QStringList missingOnlineFormSettings(const QString& cheminData);
inline const QString kOnlineFormsSetupQuestion = QStringLiteral(
    "You must complet the setup of POP3 and SMTP server\r\nbefore make Velmorant form for your web "
    "site.\r\n\r\nDo you want setting POP3 SMTP server now?\r\n");
// Asks (through the dialogs service) while settings are missing; Yes runs
// `openMailSetup` and reads them again, No gives up. True once all are set.
bool onlineFormsReady(const QString& cheminData, const std::function<void()>& openMailSetup);

}  // namespace velm::shell
