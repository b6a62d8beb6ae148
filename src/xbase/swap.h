#pragma once
// Files written anew beside a table (the maintenance's rebuild and structure
// update) and swapped in for its own. The new files wait under NAME__NEW.*;
// once they are complete and on the disk, a marker (NAME__NEW.swap) makes
// them the table: the old files move aside as NAME.BAK (the table) and
// NAME.TBK (its memo file), the old index goes, the new files take the
// names, and the marker goes last. Whoever opens the table to write next
// finishes a swap the marker names (Table::open); without a marker, __NEW
// files are leftovers of a rewrite that stopped before it, and the old
// table stands.
//
// The marker holds the old memo file's name and the new files' extensions,
// one a line, then "end": names only, of the marker's own folder, so that
// finishing it from another workstation (another drive mapping) or on a
// copy of the folder works there and touches nothing outside it.
#include <QString>
#include <QStringList>

#include "xbase/env.h"

namespace velm::xbase {

struct LockSettings;

// The table path with its ".dbf" replaced by `ext` ("__NEW.dbf", ".BAK").
QString swapSibling(const QString& tablePath, const QString& ext);
QString swapMarkerFor(const QString& tablePath);

// The rewriter's side: `fresh` lists the extensions of the new files
// (".dbf" first), `oldMemo` the path of the old memo file (empty: none).
// Syncs the new files' names and the marker before anything moves, moves and
// renames, syncs the names again, and removes the marker. The caller holds
// the old table exclusively meanwhile.
void swapFilesIn(Env& env, const QString& tablePath, const QString& oldMemo, const QStringList& fresh);

// Finishes the swap a marker beside the table names, with the table (or its
// backup, while the table has no file of that name) held exclusively
// meanwhile; a marker cut short at its making came before anything moved,
// and goes with the new files. Throws Error(Locked) while another user holds
// the table (a rewrite under way). Does nothing without a marker.
void finishSwap(Env& env, const QString& tablePath, const LockSettings& locks);

// Without a marker, __NEW files beside an existing table are what a rewrite
// that stopped before its marker left: they go. Beside no table they may be
// all that is left of it, and stay.
void removeSwapLeftovers(Env& env, const QString& tablePath);

}  // namespace velm::xbase
