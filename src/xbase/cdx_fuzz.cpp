// Fuzzes the CDX page reader and the tree code above it: any file must give
// Error or a result, never a crash, a hang or a read outside a page.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "xbase/cdx.h"

using namespace velm::xbase;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static auto env = newMemoryEnv();
  const bool binary = data[0] & 1;
  const bool modify = data[0] & 2;
  env->create("/f.cdx")->writeAt(0, data + 1, size - 1);
  try {
    auto f = CdxFile::open(*env, "/f.cdx", CdxFile::Access::Exclusive, !modify);
    for (CdxTag* t : f->tags()) {
      t->setKind(binary ? CdxKeyKind::Binary : CdxKeyKind::Character);
      CdxCursor c(*t);
      int steps = 0;
      for (bool ok = c.first(); ok && steps < 100000; ok = c.next()) ++steps;
      for (bool ok = c.last(); ok && steps < 200000; ok = c.prior()) ++steps;
      std::vector<std::uint8_t> key(static_cast<std::size_t>(t->keyLen()), ' ');
      c.seek(key.data(), t->keyLen(), true);
      c.seek(key.data(), 1);
      try {
        t->verify();
      } catch (const Error&) {
      }
      if (modify) {
        for (std::uint32_t r = 1; r < 200; ++r) {
          key[r % key.size()] = static_cast<std::uint8_t>(r * 37);
          t->insert(key.data(), r);
        }
        for (std::uint32_t r = 1; r < 200; r += 2) t->remove(key.data(), r);
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
