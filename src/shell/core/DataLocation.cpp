/*
 * Finds where the program's data lives on the drive table and makes the folders start-up needs,
 * returning notices for the windows instead of showing them. locateSharedData runs first and fills
 * DisqueData, CheminData, ModeReseau and the language fields. locateData then finds the local
 * installation through DossierRapports, which must already be set from that language, makes the
 * start-up folders and chooses the next step. When that step is OfferCopy, the caller runs
 * FirstInstallCopy (prepare, count, copy) and then afterCopy, which searches for the data folder
 * again. All of these steps share their state through AppState.
 */
#include "shell/core/DataLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/vlmfonctions.h"
#include "xbase/table.h"
#include "shell/core/Language.h"

namespace velm::shell {

namespace st = platform::settings;
using platform::TrouveDisque;

namespace {

// Adds a trailing slash unless the text is empty or already ends with one: "/x/Velmor" gives
// "/x/Velmor/", "/x/Velmor/" stays as it is, and an empty folder stays empty rather than becoming
// "/".
QString withSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// A folder under a root, taking the case it already has on disk.
QString folderUnder(const QString& root, QStringView relative) {
  // Empty when the relative path cannot be resolved under the root; every caller treats an empty
  // result as a failure.
  auto p = platform::resolvePath(root, relative);
  return p ? *p : QString();
}

QString cannotCreateFolderText(const QString& path) {
  return QStringLiteral("Cannot create the folder,\r\n\r\n %1 \r\n").arg(path);
}

// The folder `name` inside `parent`, in whatever case it has on disk, or
// made when there is none; true when it is there afterwards. A folder found
// is not looked for again in this process (on a share, each look is a round
// trip at every start).
bool ensureFolder(const QString& parent, const QString& name) {
  // An empty parent, such as an unresolved local Velmor folder, counts as a failure. Without this
  // check, the bare name would be made relative to the working directory.
  if (parent.isEmpty()) return false;
  if (platform::findFolder(parent, name)) return true;
  // mkdir makes one level only, so the parent must already exist; a missing parent makes this
  // return false.
  return QDir().mkdir(withSlash(parent) + name);
}

}  // namespace

std::optional<Notice> locateSharedData(AppState& state, const platform::DriveTable& drives) {
  // In the tests, search mode 2 keeps the last of several roots that hold the mark.
  state.DisqueData = TrouveDisque(kSharedDataMark, 2, drives);
  // Cleared first so that a failed search leaves no data folder from an earlier call.
  state.CheminData.clear();
  if (state.DisqueData.isEmpty()) {
    // Without shared data there are no settings to read, so language 6 with "EN" and "A" is used
    // and ModeReseau is left as it was.
    state.NoLangue = 6;
    state.CodeLangue = QStringLiteral("EN");
    state.FormatTel = QStringLiteral("A");
    return std::nullopt;
  }
  // The tests expect root + "Velmor/DATA53/", with a trailing slash; the "INI", "Internet" and
  // "Rezuzezov" texts in createStartupFolders append to it directly.
  state.CheminData = AppState::dataFolderUnder(state.DisqueData);
  state.ModeReseau = true;

  // One reading of the shared settings on the share.
  const st::SharedSettings::InstallationValues installed = st::SharedSettings(state.CheminData).installation();
  // The sync default is set for files under CheminData only; the tests show that a file elsewhere
  // still waits for the disk.
  xbase::setSyncByDefault(state.CheminData, installed.syncWrites);
  const st::LanguageValues& lang = installed.language;
  state.NoLangue = lang.noLang;
  state.CodeLangue = lang.vlmLang;
  state.FormatTel = lang.telFormat;
  const QByteArray& stored = installed.version;
  // The versions are compared in byte order: "5.3.10" does not count as newer than "5.3.3", while
  // "5.4.0" does.
  if (st::isNewerVersion(stored)) {
    return Notice{
        NoticeKind::Warning,
        QStringLiteral("Your version of Velmorant is : %1,\r\nthe version %2 is now available.\r\n\r\n"
                       "Ask your network administrator to install\r\nthe new version.")
            .arg(QString::fromLatin1(st::kProgramVersion), QString::fromLatin1(stored))};
  }
  return std::nullopt;
}

QString databaseNotAccessibleText(const QString& folder, const platform::DriveTable& drives) {
  // At most the first seven roots, or fewer when the table is shorter.
  QStringList roots = drives.roots().mid(0, 7);
  return QStringLiteral(
             "The database is not accessible : \"\\%1\".\r\n\r\nVerify your network connections :\r\n\r\n %2 "
             "...")
      .arg(folder, roots.join(QStringLiteral("  ")));
}

QString missingFoldersText(const QString& folder) {
  return QStringLiteral(
             "The flowing folders are not found or incomplete :\r\n\r\n   \\Velmor\\Fr\\A4\\Report\r\n"
             "   \\Velmor\\Fr\\Letter\\Report\r\n   \\Velmor\\En\\A4\\Report\r\n   "
             "\\Velmor\\En\\Letter\\Report\r\n"
             "   \\Velmor\\DataDemo\r\n   \\Velmor\\Tools\r\n\r\nReinstall Velmorant and do not delete\r\n"
             "the local data in %1 \r\n")
      .arg(folder);
}

namespace {

QString missingLocalFoldersText(const AppState& state) {
  return missingFoldersText(state.DisqueLocal + state.DossierRapports);
}

QString networkDriveText(const QString& drive) {
  return QStringLiteral(
             "You are using the network drive  %1\r\nthis drive is not available !\r\n\r\n"
             "Check your network drives connection       \r\nor get assistance from your network "
             "administrator.\r\n")
      .arg(drive);
}

// The folders made at start-up, one level each; false (with the notice)
// when one cannot be made.
bool createStartupFolders(const AppState& state, std::vector<Notice>& notices) {
  // Resolved only when a local installation was found; when it stays empty, the local steps below
  // are switched off through `wanted`.
  const QString localVelmor =
      state.DisqueLocal.isEmpty() ? QString() : folderUnder(state.DisqueLocal, u"Velmor");
  struct Step {
    bool wanted;
    QString parent, name;
    QString failure;
  };
  // The steps run from top to bottom and stop at the first failure, so later folders are not
  // tried. Data-folder steps need ModeReseau, and Internet and Rezuzezov also need a local
  // installation. localVelmor goes through withSlash, while CheminData already ends with one.
  const std::vector<Step> steps = {
      {state.ModeReseau, state.CheminData, QStringLiteral("INI"), QStringLiteral("Cannot create %1INI").arg(state.CheminData)},
      {!state.DisqueLocal.isEmpty(), localVelmor, QStringLiteral("INI"),
       QStringLiteral("Cannot create %1INI").arg(withSlash(localVelmor))},
      {!state.DisqueLocal.isEmpty(), localVelmor, QStringLiteral("Temp"),
       cannotCreateFolderText(withSlash(localVelmor) + "Temp")},
      {!state.DisqueLocal.isEmpty(), localVelmor, QStringLiteral("Export"),
       cannotCreateFolderText(withSlash(localVelmor) + "Export")},
      {!state.DisqueLocal.isEmpty() && state.ModeReseau, state.CheminData, QStringLiteral("Internet"),
       cannotCreateFolderText(state.CheminData + "Internet")},
      {!state.DisqueLocal.isEmpty() && state.ModeReseau, state.CheminData, QStringLiteral("Rezuzezov"),
       cannotCreateFolderText(state.CheminData + "Rezuzezov")},
  };
  for (const Step& s : steps) {
    if (!s.wanted) continue;
    if (!ensureFolder(s.parent, s.name)) {
      // Only the notice of the first failing step is returned.
      notices.push_back({NoticeKind::Error, s.failure});
      return false;
    }
  }
  return true;
}

}  // namespace

LocationResult locateData(AppState& state, const platform::DriveTable& drives) {
  LocationResult r;
  // Mode 1 keeps the first root that holds the report folder's mark. DossierRapports must already
  // have been set from the language.
  state.DisqueLocal =
      TrouveDisque(state.DossierRapports + QString::fromUtf16(kLocalInstallationMark), 1, drives);

  if (!createStartupFolders(state, r.notices)) return r;  // start-up goes on without the rest

  // Cleared so that a machine without a local installation keeps no last client from an earlier
  // call.
  state.NoClientChoisi.clear();
  if (!state.DisqueLocal.isEmpty()) {
    const st::LocalUsers users(state.DisqueLocal);
    state.NoClientChoisi = users.lastClient(state.NomOrdinateur);
    // The recorded root stays in the result even when data is found and no notice uses it.
    r.networkDrive = users.networkDrive(state.UsagerWindows);
  }

  // When data is found, start-up goes on, though it still needs a local installation below.
  // Otherwise, a missing delivered database ends with the not-accessible error, and a root
  // recorded for this user ends with the unavailable-drive warning. A local installation plus the
  // delivered database offers the copy.
  if (!state.DisqueData.isEmpty()) {
    state.ModeReseau = true;
  } else if (TrouveDisque(kDeliveredMark, 1, drives).isEmpty()) {
    state.ModeReseau = false;
    r.next = LocationResult::Next::End;
    r.notices.push_back(
        {NoticeKind::Error, databaseNotAccessibleText(QStringLiteral("Velmor\\ZodeR"), drives)});
    return r;
  } else if (!state.DisqueLocal.isEmpty() && !r.networkDrive.isEmpty()) {
    r.next = LocationResult::Next::End;
    r.notices.push_back({NoticeKind::Warning, networkDriveText(r.networkDrive)});
    return r;
  } else if (!state.DisqueLocal.isEmpty()) {
    r.next = LocationResult::Next::OfferCopy;
    return r;
  }

  // Reached when there is data or a delivered database but no local installation. Example: data on
  // root 2 and no report mark anywhere ends here with End, while DisqueData stays set.
  if (state.DisqueLocal.isEmpty()) {
    r.next = LocationResult::Next::End;
    r.notices.push_back({NoticeKind::Warning, missingLocalFoldersText(state)});
  }
  return r;
}

LocationResult afterCopy(AppState& state, const platform::DriveTable& drives) {
  LocationResult r;
  state.DisqueData = TrouveDisque(kSharedDataMark, 2, drives);
  state.CheminData = AppState::dataFolderUnder(state.DisqueData);
  // ModeReseau follows this new search in both directions.
  state.ModeReseau = !state.DisqueData.isEmpty();
  if (!state.ModeReseau) {
    r.next = LocationResult::Next::End;
    r.notices.push_back(
        {NoticeKind::Error, databaseNotAccessibleText(QStringLiteral("Velmor\\DATA53"), drives)});
  } else {
    // The new data folder needs the folders the earlier pass could not make.
    createStartupFolders(state, r.notices);
  }
  return r;
}

// ---- first-installation copy

FirstInstallCopy::FirstInstallCopy(const platform::DriveTable& drives) {
  // The delivered source is resolved in the case it has on disk, so a root holding "ZodeR" gives
  // ".../Velmor/ZodeR", as the test expects.
  const QString root = TrouveDisque(kDeliveredSourceMark, 2, drives);
  if (!root.isEmpty()) source_ = folderUnder(root, u"Velmor\\ZODER");
}

QString FirstInstallCopy::targetFor(const QString& root) { return folderUnder(root, u"Velmor\\DATA53"); }

// As it is: on a file system that tells cases apart, the path upper-cased
// names another folder.
QString FirstInstallCopy::shown(const QString& path) { return path; }

FirstInstallCopy::Prepared FirstInstallCopy::prepare(const QString& root) const {
  Prepared p;
  p.target = targetFor(root);
  // The three folders are checked one after another without stopping, each failure adding a
  // notice. mkpath makes every missing level, unlike ensureFolder.
  if (p.target.isEmpty() || !QDir().mkpath(p.target))
    p.notices.push_back({NoticeKind::Error, cannotCreateFolderText(shown(p.target))});
  const QString ini = folderUnder(p.target, u"INI");
  if (ini.isEmpty() || !QDir().mkpath(ini))
    p.notices.push_back({NoticeKind::Error, cannotCreateFolderText(shown(p.target) + "/INI")});
  const QString temp = folderUnder(root, u"Velmor\\Temp");
  if (temp.isEmpty() || !QDir().mkpath(temp)) {
    p.notices.push_back(
        {NoticeKind::Error, cannotCreateFolderText(shown(folderUnder(root, u"Velmor")) + "/TEMP")});
    // Only a missing Temp folder ends the program; a failure on the target or INI folder only adds
    // a notice.
    p.endProgram = true;
  }
  return p;
}

FirstInstallCopy::Counts FirstInstallCopy::count() const {
  Counts c;
  // With no delivered database, both counts stay zero, not even counting the source folder.
  if (source_.isEmpty()) return c;
  platform::ParcourtDossiers(
      source_, QStringLiteral("*.*"), platform::faAnyFile, true, [&](const QString&) { ++c.files; },
      [&](const QString&) { ++c.folders; });
  ++c.folders;  // the source folder itself
  return c;
}

FirstInstallCopy::Result FirstInstallCopy::copy(const QString& target,
                                                const std::function<void()>& progress) const {
  Result r;
  if (source_.isEmpty()) return r;
  const QDir src(source_);
  // Maps a source path to the same relative path under the target: source/Sub/a.txt becomes
  // target/Sub/a.txt.
  auto below = [&](const QString& path) { return QDir(target).filePath(src.relativeFilePath(path)); };

  platform::ParcourtDossiers(
      source_, QStringLiteral("*.*"), platform::faAnyFile, true,
      [&](const QString& file) {
        const QString to = below(file);
        // An existing target file is never overwritten; it is counted as kept.
        if (QFileInfo::exists(to)) {
          ++r.kept;
        } else if (QFile::copy(file, to)) {
          ++r.copied;
        } else {
          // Failures are listed relative to the source, such as "Sub/inner.txt", which is the form
          // failedFilesText joins.
          r.failed << src.relativeFilePath(file);
        }
        // Delivered files may be read-only; the shared copies must be writable.
        if (QFileInfo::exists(to))
          QFile::setPermissions(to, QFile::permissions(to) | QFile::ReadOwner | QFile::WriteOwner);
        // Called for every file, whether copied, kept or failed, so the number of calls equals
        // count().files.
        if (progress) progress();
      },
      [&](const QString& folder) {
        const QString to = below(folder);
        // A folder that cannot be made gives a notice, and the files below it then fail one by one
        // into `failed`.
        if (!QDir().mkpath(to)) r.notices.push_back({NoticeKind::Error, cannotCreateFolderText(shown(to))});
      });
  // Folder notices alone do not clear succeeded. The test shows that a copied "REQUEST.DBF"
  // satisfies this lookup.
  r.succeeded = r.failed.isEmpty() && platform::fileExistsUnder(target, u"request.DBF");
  return r;
}

QString FirstInstallCopy::copyingText(const QString& target) {
  return QStringLiteral("Copy the shared files to %1").arg(shown(target));
}

QString FirstInstallCopy::countText(const Counts& c) {
  // Example: 3 files in 2 folders give "Copy 3 files contained in 2 folder(s)".
  return QStringLiteral("Copy %1 files contained in %2 folder(s)").arg(c.files).arg(c.folders);
}

QString FirstInstallCopy::doneText(const QString& target) {
  return QStringLiteral("The shared files have been copied to %1").arg(shown(target));
}

QString FirstInstallCopy::notDoneText() { return QStringLiteral("The shared files have not been copied!"); }

QString FirstInstallCopy::failedFilesText(const QString& target, const QStringList& failed) {
  return QStringLiteral("These files could not be copied to %1 :\r\n\r\n%2")
      .arg(shown(target), failed.join(QStringLiteral("\r\n")));
}

}  // namespace velm::shell
