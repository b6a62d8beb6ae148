#pragma once
// Where the data lives: the shared data folder found on the drive table, the
// local installation, the folders start-up creates, and the first
// installation's copy of the delivered database to a chosen root.
//
// On this platform the "drives" are the roots of the drive table
// (platform/drives.h): the shared data folder is root + "Velmor/DATA53/"
// (found from the last root to the first), the local installation is the
// first root holding the report folder's "ClientReq.frf".
//
// Nothing here shows anything: every step returns the notices the windows
// show, in order, and whether the program goes on.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/drives.h"
#include "shell/core/AppState.h"

namespace velm::shell {

enum class NoticeKind { Information, Warning, Error };

struct Notice {
  NoticeKind kind;
  QString text;
  bool operator==(const Notice&) const = default;
};

// The marks searched on the roots.
inline constexpr char16_t kSharedDataMark[] = u"Velmor\\DATA53\\REQUEST.DBF";
inline constexpr char16_t kDeliveredMark[] = u"Velmor\\ZodeR\\enregist.dbf";
inline constexpr char16_t kDeliveredSourceMark[] = u"Velmor\\ZODER\\REQUEST.DBF";
inline constexpr char16_t kLocalInstallationMark[] = u"ClientReq.frf";

// Splash creation: finds the shared data folder (backwards) and reads the
// installation's language and version from its shared settings. Without a
// data folder the language is English (USA), "EN", "A". Returns the
// newer-version warning when the stored version sorts after this program's.
std::optional<Notice> locateSharedData(AppState& state, const platform::DriveTable& drives);

// "The database is not accessible..." naming `folder` and the first seven
// roots of the table.
QString databaseNotAccessibleText(const QString& folder, const platform::DriveTable& drives);

// "The flowing folders are not found or incomplete..." naming `folder` as
// the local data to keep.
QString missingFoldersText(const QString& folder);

// The data-location steps run while the main menu window is created.
struct LocationResult {
  enum class Next {
    Proceed,    // go on with start-up
    OfferCopy,  // run the first-installation copy, then afterCopy()
    End,        // show the notices and end the program
  };
  Next next = Next::Proceed;
  std::vector<Notice> notices;
  QString networkDrive;  // the root recorded for this user in USERS.INI
};

// UsagerWindows, NomOrdinateur and CheminProgramme must be set. The local
// installation is checked before the copy is offered: a machine without it
// gets the missing-folders warning and never a copy it could not use.
LocationResult locateData(AppState& state, const platform::DriveTable& drives);

// After the copy window: the shared data folder searched again. End (with
// the database-not-accessible notice) when it is still not there.
LocationResult afterCopy(AppState& state, const platform::DriveTable& drives);

// The first-installation copy of the delivered database (root +
// "Velmor/ZodeR") to a chosen root's "Velmor/DATA53".
class FirstInstallCopy {
 public:
  explicit FirstInstallCopy(const platform::DriveTable& drives);

  // The delivered database's folder, or empty when no root holds it.
  const QString& source() const { return source_; }
  // The chosen root's data folder (not yet resolved on disk).
  static QString targetFor(const QString& root);
  // Windows-style text of a folder for the messages, upper-cased.
  static QString shown(const QString& path);

  struct Prepared {
    std::vector<Notice> notices;
    bool endProgram = false;  // the local scratch folder could not be made
    QString target;
  };
  // Creates the target, its INI folder and the root's Velmor/Temp.
  Prepared prepare(const QString& root) const;

  struct Counts {
    int files = 0;
    int folders = 0;  // the source folder itself included
  };
  Counts count() const;

  struct Result {
    int copied = 0;
    int kept = 0;                 // already in the target: left as they were
    QStringList failed;           // files that could not be copied
    std::vector<Notice> notices;  // folders that could not be created
    bool succeeded = false;       // request.DBF is there and nothing failed
  };
  // Copies every file that the target does not hold yet and leaves every
  // target file writable. `progress` is called once per file.
  Result copy(const QString& target, const std::function<void()>& progress = {}) const;

  // The texts of the window.
  static QString copyingText(const QString& target);
  static QString countText(const Counts& c);
  static QString doneText(const QString& target);
  static QString notDoneText();
  static QString failedFilesText(const QString& target, const QStringList& failed);

 private:
  QString source_;
};

}  // namespace velm::shell
