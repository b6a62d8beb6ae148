#pragma once
// The writers behind coreWriter(), one maker each.
#include <memory>

#include "exchange/Export.h"

namespace velm::exchange {

std::unique_ptr<Writer> makeTextWriter();
std::unique_ptr<Writer> makeHtmlWriter();
std::unique_ptr<Writer> makeXmlWriter();
std::unique_ptr<Writer> makeSqlWriter();
std::unique_ptr<Writer> makeSylkWriter();
std::unique_ptr<Writer> makeDifWriter();
std::unique_ptr<Writer> makeRtfWriter();
std::unique_ptr<Writer> makeDbaseWriter();
std::unique_ptr<Writer> makeXlsxWriter();
std::unique_ptr<Writer> makeXlsWriter();
std::unique_ptr<Writer> makeSpssWriter();

// A sheet of the binary Excel format holds at most this many rows.
inline constexpr int kXlsRowsPerSheet = 65536;

}  // namespace velm::exchange
