#pragma once
// Paths under a root folder, written the way the data and settings names are
// written everywhere in this system: relative, with backslashes, in any case
// ("Velmor\DATA53\REQUEST.DBF" finds Velmor/Data53/request.dbf).
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace velm::platform {

// One name inside a folder, as a service code, form number or user name
// becomes: not empty, not "." or "..", no "/", "\" or NUL. Nothing built from
// a safe name can leave its folder.
bool isSafeName(QStringView name);

// The parts of a relative path split at "\" and "/", empty parts dropped;
// nullopt when a part is not a safe name.
std::optional<QStringList> splitRelative(QStringView relative);

// `root` joined with `relative`, each part that exists taken with the case it
// has on disk (the exact spelling first, else the first case-insensitive
// match in name order) and the parts that do not exist yet appended as
// written. nullopt when a part is not a safe name.
std::optional<QString> resolvePath(const QString& root, QStringView relative);

// The entry of `folder` named `name` (a safe name) as found on disk, the
// exact spelling first, else without regard to case; nullopt when there is
// none. Unlike resolvePath it looks on disk once per process for a name it
// found under the spelling asked (and a folder it found): for the tables of
// a data folder, which keep their names. A program that finds such a name
// gone calls forgetFoundNames and looks again.
std::optional<QString> findEntry(const QString& folder, const QString& name);
void forgetFoundNames();
// resolvePath through findEntry: for the names a data folder keeps (its
// settings files), looked for once per process.
std::optional<QString> resolveKnownPath(const QString& root, QStringView relative);

// The folder `name` (a safe name) inside `folder`, found as findEntry finds
// a name and looked for on disk once per process; nullopt when there is no
// such folder (nothing, or a file of that name).
std::optional<QString> findFolder(const QString& folder, const QString& name);

// A safe name joined to a folder, resolved like resolvePath.
std::optional<QString> childPath(const QString& folder, QStringView name);

// True when `relative` names an existing file (not a folder) under `root`.
bool fileExistsUnder(const QString& root, QStringView relative);
// The same through findEntry: the folders on the way, found once per
// process, are not looked for again.
bool knownFileExistsUnder(const QString& root, QStringView relative);

}  // namespace velm::platform
