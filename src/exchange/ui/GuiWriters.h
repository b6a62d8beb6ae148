#pragma once
// The formats that need Qt's painting or the clipboard.
#include <memory>

#include "exchange/Export.h"

namespace velm::exchange {

// PDF through QPdfWriter: title, header, the table with its titles repeated
// on each page, the footer; pages are written as they fill, so memory stays
// flat however long the list.
std::unique_ptr<Writer> makePdfWriter();

// The rows on the clipboard as tab-separated text and as an HTML table.
// Returns the number of rows copied.
qint64 copyToClipboard(ExportSource& source, const ExportOptions& options);

// Any format's writer: the core's, or PDF's (null for the clipboard).
std::unique_ptr<Writer> writerFor(Format format);

}  // namespace velm::exchange
