#pragma once
// Fixed-width integers in the byte orders the file formats use: DBF headers
// and CDX pages little-endian, FPT blocks and CDX interior records
// big-endian. Every reader and writer of the engine goes through these, so
// no file format depends on the machine's own order.
#include <cstdint>

namespace velm::xbase {

inline std::uint16_t le16(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}
inline std::uint32_t le32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
}
inline std::uint64_t le64(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::uint64_t(le32(b)) | std::uint64_t(le32(b + 4)) << 32;
}
inline std::uint16_t be16(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}
inline std::uint32_t be32(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 |
         std::uint32_t(b[3]);
}
inline std::uint64_t be64(const void* p) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::uint64_t(be32(b)) << 32 | std::uint64_t(be32(b + 4));
}

inline void putLe16(void* p, std::uint16_t v) {
  auto* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v), b[1] = static_cast<unsigned char>(v >> 8);
}
inline void putLe32(void* p, std::uint32_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putLe64(void* p, std::uint64_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void putBe16(void* p, std::uint16_t v) {
  auto* b = static_cast<unsigned char*>(p);
  b[0] = static_cast<unsigned char>(v >> 8), b[1] = static_cast<unsigned char>(v);
}
inline void putBe32(void* p, std::uint32_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
inline void putBe64(void* p, std::uint64_t v) {
  auto* b = static_cast<unsigned char*>(p);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
}

}  // namespace velm::xbase
