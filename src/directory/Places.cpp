/*
 * Shared by the workplace and workgroup rules: tells the reserved place number apart, opens a
 * table of the data folder with the caller's lock settings, and appends a place row under its next
 * automatic number, found through the index tag named after the number field.
 */
#include "directory/Places.h"

#include "schema/datafolder.h"
#include "schema/seed.h"
#include "xbase/tag_ordering.h"

namespace velm::directory {

bool isReservedPlace(const QString& number) { return number == QLatin1String(schema::kOtherNumber); }

std::unique_ptr<xbase::Table> openShared(const QString& folder, const char* table,
                                         const xbase::LockSettings& locks) {
  xbase::OpenOptions o;
  o.locks = locks;
  return xbase::Table::open(schema::fileIn(folder, std::string(table) + ".dbf"), o);
}

std::string appendPlace(xbase::Table& table, const PlaceTable& kind, xbase::Row& row) {
  // The tag over the automatic number is named after its field.
  auto source = xbase::TagKeySource::over(table, kind.autoField, kind.autoField);
  // The allocator appends the row itself and hands back the number it gave.
  return xbase::KeyAllocator(table, kind.autoField, source.get()).appendNext(row);
}

}  // namespace velm::directory
