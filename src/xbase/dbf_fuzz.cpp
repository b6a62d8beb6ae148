// libFuzzer target: the table header and record reader over arbitrary bytes.
// The input is split at the first "FPT!" marker into a table and a memo file.
#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/dump.h"
#include "xbase/table.h"

using namespace velm::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = all.find("FPT!");
  const std::string_view dbf = all.substr(0, cut);
  auto env = newMemoryEnv();
  env->create("t.dbf")->writeAt(0, dbf.data(), dbf.size());
  if (cut != std::string_view::npos) {
    const std::string_view fpt = all.substr(cut + 4);
    env->create("t.fpt")->writeAt(0, fpt.data(), fpt.size());
  }
  try {
    OpenOptions o;
    o.env = env.get();
    o.readOnly = true;
    auto t = Table::open("t.dbf", o);
    std::size_t total = 0;
    // Every record, every field through the dump (all decoders), one at a time
    // so a bad memo only ends the run.
    dumpJsonl(*t, [&](const std::string& s) { total += s.size(); });
    (void)total;
  } catch (const Error&) {
  }
  return 0;
}
