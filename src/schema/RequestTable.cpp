/*
 * Numbers and appends a new request row through the key allocator, keyed by the NO_DESC tag over
 * NO1.
 */
#include "schema/RequestTable.h"

#include "xbase/cdx_index.h"
#include "xbase/tag_ordering.h"

namespace velm::schema {

std::string appendRequest(xbase::Table& requests, xbase::Row& row) {
  auto source = xbase::TagKeySource::over(requests, "NO_DESC", "NO1");
  xbase::KeyAllocator allocator(requests, "NO1", source.get());
  try {
    return allocator.appendNext(row);
  } catch (const xbase::Error& e) {
    // Overflow becomes the full-table message; other errors rethrow as they are.
    if (e.code() == xbase::ErrorCode::Overflow) throw NumberingError(kRequestTableFullMessage);
    throw;
  }
}

}  // namespace velm::schema
