#pragma once
// Compact CDX pages: the 512-byte interior and leaf nodes of a compound
// index, decoded into flat arrays and encoded back. Leaves pack record number,
// duplicate count and trailing count into a few bytes per entry and store the
// remaining key bytes from the end of the page downwards; interior nodes hold
// full keys with a big-endian record number and child page offset.
#include <cstdint>
#include <cstring>
#include <vector>

namespace velm::xbase::cdx {

constexpr int kPageSize = 512;
constexpr int kHeaderSize = 1024;  // tag headers and the directory header
constexpr int kLeafArea = kPageSize - 24;
constexpr int kInteriorArea = kPageSize - 12;
constexpr int kMaxKeyLen = 240;
constexpr std::uint32_t kNoPage = 0xFFFFFFFFu;

enum NodeAttr : std::uint16_t { kAttrRoot = 1, kAttrLeaf = 2 };

// A decoded node. Keys are stored back to back (n * keyLen bytes), each fully
// expanded; `children` is used by interior nodes only.
struct Node {
  std::uint32_t offset = 0;
  bool leaf = true;
  bool root = false;
  std::uint32_t left = kNoPage;
  std::uint32_t right = kNoPage;
  int keyLen = 0;
  std::vector<std::uint8_t> keys;
  std::vector<std::uint32_t> recnos;
  std::vector<std::uint32_t> children;

  // Leaf bookkeeping for the encoded size, kept current by insert/erase so
  // that splits are decided without encoding.
  std::uint8_t pad = ' ';
  int keyBytes = 0;  // sum of stored key bytes
  std::uint32_t maxRecno = 0;
  bool dirty = false;      // waiting in the file's list of pages to write
  std::uint64_t used = 0;  // the cache's clock at the last look-up
  // A leaf written again and again (shared mode) keeps its encoded page:
  // its first `encoded` entries are still right there, so the next write
  // encodes from that entry on. leafInsert, leafErase and leafRecount
  // shorten or drop that prefix.
  mutable std::vector<std::uint8_t> image;
  mutable int encoded = 0;
  mutable int imageEntries = 0;      // entries when the image was last made
  mutable int imageLow = kPageSize;  // where its key bytes began then
  // Shared mode: the page as the file holds it, to put back should the
  // change that rewrites it fail part-way. Empty for a page new to the file.
  std::vector<std::uint8_t> onDisk;

  int size() const { return static_cast<int>(recnos.size()); }
  const std::uint8_t* key(int i) const { return keys.data() + static_cast<std::size_t>(i) * keyLen; }
  std::uint8_t* key(int i) { return keys.data() + static_cast<std::size_t>(i) * keyLen; }
};

// Bytes a leaf needs for its entries (not counting the 24-byte header).
int leafEntryBytes(int keyLen, std::uint32_t maxRecno);
// The stored (compressed) length of key i given key i-1 (or none for i == 0).
int storedKeyLen(const Node& leaf, int i);
// Encoded size of the leaf's key area (entries plus stored key bytes).
int leafUsed(const Node& leaf);
bool leafFits(const Node& leaf);
int interiorCapacity(int keyLen);

// Inserts entry i and keeps the leaf's size bookkeeping current. These edit
// the node only; the caller records that it must be written.
void leafInsert(Node& leaf, int i, const std::uint8_t* key, std::uint32_t recno);
void leafErase(Node& leaf, int i);
// Recomputes keyBytes and maxRecno from scratch (after bulk edits).
void leafRecount(Node& leaf);

void interiorInsert(Node& node, int i, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child);
void interiorErase(Node& node, int i);

// Decodes a page. `pad` is the byte trailing counts expand to (blank for
// character keys, 0 otherwise). Throws Error(Corrupt) on anything a writer
// cannot have produced; never reads outside the page.
void decodeNode(const std::uint8_t* page, std::uint32_t offset, int keyLen, std::uint8_t pad, Node& out);
// Encodes into a 512-byte buffer. Throws Error(Invalid) when it does not fit.
// With keepImage, a leaf keeps its encoded page for the next time.
void encodeNode(const Node& node, std::uint8_t* page, bool keepImage = false);

// Key encodings shared by every engine that reads these files.
void encodeDouble(double v, std::uint8_t out[8]);
double decodeDouble(const std::uint8_t in[8]);
// Julian day number of a calendar date (0 for the empty date).
std::int64_t julianDay(int year, int month, int day);
void descendBytes(std::uint8_t* key, int len);

}  // namespace velm::xbase::cdx
