// libFuzzer target: the BIFF8 reader either reads a workbook or names the
// fault; nothing else may come out of any input.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "exchange/Workbook.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    velm::exchange::readBiff8(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  } catch (const velm::exchange::WorkbookError&) {
  }
  return 0;
}
