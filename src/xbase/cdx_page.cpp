/*
 * Converts 512-byte compound index pages to and from Node, and keeps a leaf's compressed size
 * current so that splits are decided without encoding. A leaf stores each key without the prefix
 * it shares with the key before and without its trailing pad bytes. Each entry packs the record
 * number, duplicate count and trailing count into a width chosen from the key length and the
 * largest record number. With keepImage, encodeNode reuses a kept page and encodes only the
 * entries past the unchanged prefix that leafInsert, leafErase and leafRecount track in `encoded`.
 * Byte encodings for doubles, dates and descending keys follow.
 */
#include "xbase/cdx_page.h"

#include <algorithm>
#include <bit>
#include <string>

#include "xbase/coding.h"
#include "xbase/env.h"

namespace velm::xbase::cdx {

namespace {

// Bits needed to hold v, never fewer than one: 0 gives 1, 5 gives 3, 255 gives 8.
int bitsFor(std::uint32_t v) { return v == 0 ? 1 : 32 - std::countl_zero(v); }

// Leaf compression looks at every key of a page each time the page is
// written: eight bytes at a time where the machine allows.
constexpr bool kWords = std::endian::native == std::endian::little;

// memcpy reads eight bytes at any alignment; on a little-endian machine byte 0 lands in the low
// bits.
std::uint64_t word(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// How many leading bytes a and b share, up to limit.
int commonPrefix(const std::uint8_t* a, const std::uint8_t* b, int limit) {
  int i = 0;
  if constexpr (kWords) {
    for (; i + 8 <= limit; i += 8) {
      const std::uint64_t x = word(a + i) ^ word(b + i);
      // The lowest set bit of the XOR lies in the earliest differing byte on little-endian, so
      // dividing by 8 gives that byte's index: a mismatch only in byte 2 sets a bit in 16..23,
      // giving i + 2.
      if (x != 0) return i + std::countr_zero(x) / 8;
    }
  }
  while (i < limit && a[i] == b[i]) ++i;
  return i;
}

// How many trailing bytes of the key are `pad`.
int trailingPad(const std::uint8_t* k, int kl, std::uint8_t pad) {
  int t = 0;
  if constexpr (kWords) {
    // The pad byte repeated in all eight bytes, so one XOR compares eight key bytes at once.
    const std::uint64_t p = 0x0101010101010101ull * pad;
    for (; t + 8 <= kl; t += 8) {
      const std::uint64_t x = word(k + kl - t - 8) ^ p;
      // The word's highest byte is the key's last unexamined byte, so leading zero bits of the
      // XOR, divided by 8, count matching bytes from the end.
      if (x != 0) return t + std::countl_zero(x) / 8;
    }
  }
  while (t < kl && k[kl - 1 - t] == pad) ++t;
  return t;
}

[[noreturn]] void corrupt(std::uint32_t offset, const char* what) {
  throw Error(ErrorCode::Corrupt, "index page at " + std::to_string(offset) + ": " + what);
}

struct LeafLayout {
  int bytes;
  int recBits;
  int dcBits;
};

// Duplicate and trailing counts each get enough bits for 0..keyLen, and the record number gets all
// remaining bits, capped at 32. For keyLen 10 and maxRecno 1000: dc is 4, need is 10 + 8 = 18, so
// 3 bytes and recBits = 24 - 8 = 16.
LeafLayout layoutFor(int keyLen, std::uint32_t maxRecno) {
  const int dc = bitsFor(static_cast<std::uint32_t>(keyLen));
  const int need = bitsFor(maxRecno) + 2 * dc;
  const int bytes = std::max(3, (need + 7) / 8);
  return {bytes, std::min(32, bytes * 8 - 2 * dc), dc};
}

}  // namespace

int leafEntryBytes(int keyLen, std::uint32_t maxRecno) { return layoutFor(keyLen, maxRecno).bytes; }

// Trailing pad is found first and the shared prefix is searched only within kl - trail, so dup +
// trail never exceeds kl. Previous "ABCD  " and key "ABXY  " with kl 6 give trail 2, dup 2, stored
// 2.
int storedKeyLen(const Node& leaf, int i) {
  const int kl = leaf.keyLen;
  const std::uint8_t* k = leaf.key(i);
  const int trail = trailingPad(k, kl, leaf.pad);
  const int dup = i > 0 ? commonPrefix(leaf.key(i - 1), k, kl - trail) : 0;
  return kl - dup - trail;
}

int leafUsed(const Node& leaf) {
  return leaf.size() * leafEntryBytes(leaf.keyLen, leaf.maxRecno) + leaf.keyBytes;
}

bool leafFits(const Node& leaf) { return leafUsed(leaf) <= kLeafArea; }

// Interior entries are a full key plus a 4-byte record number and a 4-byte child: key length 10
// gives 500 / 18 = 27.
int interiorCapacity(int keyLen) { return kInteriorArea / (keyLen + 8); }

// Inserting at i changes two stored lengths, the new key's and that of the old key i, now at i + 1
// with a new predecessor; before holds the old key i's length against its old predecessor.
void leafInsert(Node& leaf, int i, const std::uint8_t* key, std::uint32_t recno) {
  const int n = leaf.size();
  // Entries from i on no longer match the kept image.
  leaf.encoded = std::min(leaf.encoded, i);
  const int before = i < n ? storedKeyLen(leaf, i) : 0;
  leaf.keys.insert(leaf.keys.begin() + static_cast<std::ptrdiff_t>(i) * leaf.keyLen, key, key + leaf.keyLen);
  leaf.recnos.insert(leaf.recnos.begin() + i, recno);
  int after = storedKeyLen(leaf, i);
  if (i + 1 <= n) after += storedKeyLen(leaf, i + 1);
  leaf.keyBytes += after - before;
  leaf.maxRecno = std::max(leaf.maxRecno, recno);
}

// before counts key i and key i + 1 against their current predecessors; after counts the old key i
// + 1, now at i, against key i - 1.
void leafErase(Node& leaf, int i) {
  const int n = leaf.size();
  leaf.encoded = std::min(leaf.encoded, i);
  int before = storedKeyLen(leaf, i);
  if (i + 1 < n) before += storedKeyLen(leaf, i + 1);
  leaf.keys.erase(leaf.keys.begin() + static_cast<std::ptrdiff_t>(i) * leaf.keyLen,
                  leaf.keys.begin() + static_cast<std::ptrdiff_t>(i + 1) * leaf.keyLen);
  const std::uint32_t gone = leaf.recnos[static_cast<std::size_t>(i)];
  leaf.recnos.erase(leaf.recnos.begin() + i);
  const int after = i < n - 1 ? storedKeyLen(leaf, i) : 0;
  leaf.keyBytes += after - before;
  // The widest record number sets the entry size; losing it may shrink them.
  if (gone == leaf.maxRecno)
    leaf.maxRecno = leaf.recnos.empty() ? 0 : *std::max_element(leaf.recnos.begin(), leaf.recnos.end());
}

// Resets encoded too, so the next kept-image encode rewrites the whole page.
void leafRecount(Node& leaf) {
  leaf.encoded = 0;
  leaf.keyBytes = 0;
  leaf.maxRecno = 0;
  for (int i = 0; i < leaf.size(); ++i) {
    leaf.keyBytes += storedKeyLen(leaf, i);
    leaf.maxRecno = std::max(leaf.maxRecno, leaf.recnos[static_cast<std::size_t>(i)]);
  }
}

// Keys, record numbers and children stay parallel; capacity is checked only when encoding.
void interiorInsert(Node& node, int i, const std::uint8_t* key, std::uint32_t recno, std::uint32_t child) {
  node.keys.insert(node.keys.begin() + static_cast<std::ptrdiff_t>(i) * node.keyLen, key, key + node.keyLen);
  node.recnos.insert(node.recnos.begin() + i, recno);
  node.children.insert(node.children.begin() + i, child);
}

void interiorErase(Node& node, int i) {
  node.keys.erase(node.keys.begin() + static_cast<std::ptrdiff_t>(i) * node.keyLen,
                  node.keys.begin() + static_cast<std::ptrdiff_t>(i + 1) * node.keyLen);
  node.recnos.erase(node.recnos.begin() + i);
  node.children.erase(node.children.begin() + i);
}

// A leaf header holds, from byte 14, the record, duplicate and trailing masks, their bit widths
// and the entry size. Entries start at byte 24, and key bytes are packed downwards from the page's
// end, each key below the one before.
void decodeNode(const std::uint8_t* p, std::uint32_t offset, int keyLen, std::uint8_t pad, Node& out) {
  if (keyLen < 1 || keyLen > kMaxKeyLen) corrupt(offset, "impossible key length");
  const std::uint16_t attr = le16(p);
  if (attr > 3) corrupt(offset, "unknown node type");
  const int n = le16(p + 2);
  out.offset = offset;
  out.leaf = (attr & kAttrLeaf) != 0;
  out.root = (attr & kAttrRoot) != 0;
  out.left = le32(p + 4);
  out.right = le32(p + 8);
  out.keyLen = keyLen;
  out.pad = pad;
  out.dirty = false;
  out.encoded = 0;
  out.keys.resize(static_cast<std::size_t>(n) * keyLen);
  out.recnos.resize(static_cast<std::size_t>(n));
  out.children.clear();
  if (!out.leaf) {
    if (n > interiorCapacity(keyLen)) corrupt(offset, "too many keys in an interior node");
    out.children.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const std::uint8_t* e = p + 12 + i * (keyLen + 8);
      std::memcpy(out.key(i), e, static_cast<std::size_t>(keyLen));
      out.recnos[static_cast<std::size_t>(i)] = be32(e + keyLen);
      const std::uint32_t child = be32(e + keyLen + 4);
      // A child must be a nonzero, page-aligned offset.
      if (child == 0 || child % kPageSize != 0) corrupt(offset, "bad child page pointer");
      out.children[static_cast<std::size_t>(i)] = child;
    }
    out.keyBytes = 0;
    out.maxRecno = 0;
    return;
  }
  const std::uint32_t recMask = le32(p + 14);
  const std::uint32_t dupMask = p[18];
  const std::uint32_t trailMask = p[19];
  const int recBits = p[20], dupBits = p[21], trailBits = p[22], bpe = p[23];
  // These bounds keep every shift and mask within the 64-bit value read from bpe bytes.
  if (bpe < 1 || bpe > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
      recBits + dupBits + trailBits > bpe * 8)
    corrupt(offset, "bad leaf entry layout");
  if (n * bpe > kLeafArea) corrupt(offset, "too many keys in a leaf");
  int pos = kPageSize;
  const int floor = 24 + n * bpe;
  int keyBytes = 0;
  std::uint32_t maxRec = 0;
  for (int i = 0; i < n; ++i) {
    std::uint64_t v = 0;
    const std::uint8_t* e = p + 24 + i * bpe;
    // Entries are little-endian, so the value is built from the highest byte down.
    for (int b = bpe - 1; b >= 0; --b) v = (v << 8) | e[b];
    const std::uint32_t rec = static_cast<std::uint32_t>(v) & recMask;
    const int dup = static_cast<int>((v >> recBits) & dupMask);
    const int trail = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
    if (dup + trail > keyLen) corrupt(offset, "duplicate and trailing counts exceed the key length");
    // Rejecting this keeps the copy below from reading before the start of keys.
    if (i == 0 && dup > 0) corrupt(offset, "first key refers to a previous key");
    const int len = keyLen - dup - trail;
    pos -= len;
    if (pos < floor) corrupt(offset, "key bytes overlap the entries");
    std::uint8_t* k = out.key(i);
    // The shared prefix comes from the previous key, already expanded keyLen bytes earlier in
    // keys.
    if (dup) std::memcpy(k, k - keyLen, static_cast<std::size_t>(dup));
    std::memcpy(k + dup, p + pos, static_cast<std::size_t>(len));
    std::memset(k + dup + len, pad, static_cast<std::size_t>(trail));
    out.recnos[static_cast<std::size_t>(i)] = rec;
    maxRec = std::max(maxRec, rec);
    keyBytes += len;
  }
  // Our own bookkeeping uses our own compression, which may differ from the
  // writer's; recount so split decisions stay exact.
  out.maxRecno = maxRec;
  out.keyBytes = keyBytes;
  leafRecount(out);
}

namespace {

// Writes entries from `start` on (their key bytes below `pos`, where those
// of the entries before end) and the leaf's header; clears the free space
// between entries and keys. Returns where the key bytes begin.
int writeLeaf(const Node& node, std::uint8_t* p, int start, int pos, const LeafLayout& lay) {
  const int n = node.size();
  const int kl = node.keyLen;
  const std::uint32_t dcMask = (1u << lay.dcBits) - 1;
  // A width of 32 is handled apart because 1u << 32 is undefined.
  const std::uint32_t recMask = lay.recBits >= 32 ? 0xFFFFFFFFu : (1u << lay.recBits) - 1;
  const int floor = 24 + n * lay.bytes;
  if (floor > kPageSize) throw Error(ErrorCode::Invalid, "leaf node overflow");
  for (int i = start; i < n; ++i) {
    const std::uint8_t* k = node.key(i);
    const int trail = trailingPad(k, kl, node.pad);
    const int dup = i > 0 ? commonPrefix(k - kl, k, kl - trail) : 0;
    const int len = kl - dup - trail;
    pos -= len;
    if (pos < floor) throw Error(ErrorCode::Invalid, "leaf node overflow");
    std::memcpy(p + pos, k + dup, static_cast<std::size_t>(len));
    // Record number in the low bits, then dup, then trail. layoutFor sized recBits from maxRecno,
    // so the record number fits as long as maxRecno is current.
    const std::uint64_t v = static_cast<std::uint64_t>(node.recnos[static_cast<std::size_t>(i)]) |
                            (static_cast<std::uint64_t>(dup) << lay.recBits) |
                            (static_cast<std::uint64_t>(trail) << (lay.recBits + lay.dcBits));
    std::uint8_t* e = p + 24 + i * lay.bytes;
    for (int b = 0; b < lay.bytes; ++b) e[b] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  putLe16(p, kAttrLeaf | (node.root ? kAttrRoot : 0));
  putLe16(p + 2, static_cast<std::uint32_t>(n));
  putLe32(p + 4, node.left);
  putLe32(p + 8, node.right);
  // The free bytes between the entries and the lowest key byte.
  putLe16(p + 12, static_cast<std::uint32_t>(pos - floor));
  putLe32(p + 14, recMask);
  p[18] = static_cast<std::uint8_t>(dcMask);
  // Duplicate and trailing counts share one mask and width, as both are bounded by keyLen.
  p[19] = static_cast<std::uint8_t>(dcMask);
  p[20] = static_cast<std::uint8_t>(lay.recBits);
  p[21] = static_cast<std::uint8_t>(lay.dcBits);
  p[22] = static_cast<std::uint8_t>(lay.dcBits);
  p[23] = static_cast<std::uint8_t>(lay.bytes);
  std::memset(p + floor, 0, static_cast<std::size_t>(pos - floor));
  return pos;
}

}  // namespace

// An interior page is zeroed and written whole. A leaf reuses its kept image only when the stored
// entry layout matches the current one, since a different width would move every entry.
void encodeNode(const Node& node, std::uint8_t* p, bool keepImage) {
  const int n = node.size();
  const int kl = node.keyLen;
  if (!node.leaf) {
    std::memset(p, 0, kPageSize);
    putLe16(p, node.root ? kAttrRoot : 0);
    putLe16(p + 2, static_cast<std::uint32_t>(n));
    putLe32(p + 4, node.left);
    putLe32(p + 8, node.right);
    if (n > interiorCapacity(kl)) throw Error(ErrorCode::Invalid, "interior node overflow");
    for (int i = 0; i < n; ++i) {
      std::uint8_t* e = p + 12 + i * (kl + 8);
      std::memcpy(e, node.key(i), static_cast<std::size_t>(kl));
      putBe32(e + kl, node.recnos[static_cast<std::size_t>(i)]);
      putBe32(e + kl + 4, node.children[static_cast<std::size_t>(i)]);
    }
    return;
  }
  const LeafLayout lay = layoutFor(kl, node.maxRecno);
  if (!keepImage) {
    writeLeaf(node, p, 0, kPageSize, lay);
    return;
  }
  auto& img = node.image;
  int start = 0;
  int pos = kPageSize;
  if (img.size() == kPageSize && node.encoded > 0 && img[20] == lay.recBits && img[21] == lay.dcBits &&
      img[23] == lay.bytes) {
    start = std::min(node.encoded, n);
    // Nothing was kept beyond the prefix, so the key bytes of the kept entries end where the last
    // encode left them.
    if (start == node.imageEntries) {
      pos = node.imageLow;
    } else {
      // Where the kept entries' key bytes end, from their stored counts.
      const std::uint32_t dcMask = (1u << lay.dcBits) - 1;
      for (int i = 0; i < start; ++i) {
        std::uint64_t v = 0;
        const std::uint8_t* e = img.data() + 24 + i * lay.bytes;
        for (int b = lay.bytes - 1; b >= 0; --b) v = (v << 8) | e[b];
        const int dup = static_cast<int>((v >> lay.recBits) & dcMask);
        const int trail = static_cast<int>((v >> (lay.recBits + lay.dcBits)) & dcMask);
        pos -= kl - dup - trail;
      }
    }
  } else {
    // The image cannot be reused, so it is rebuilt from entry 0 on a zeroed page.
    img.assign(kPageSize, 0);
  }
  // If writeLeaf throws on overflow, encoded stays 0 and the next encode rebuilds the page from
  // scratch.
  node.encoded = 0;  // until the image is whole again
  node.imageLow = writeLeaf(node, img.data(), start, pos, lay);
  node.encoded = n;
  node.imageEntries = n;
  std::memcpy(p, img.data(), kPageSize);
}

// Maps doubles to bytes that compare as unsigned in numeric order. A negative has every bit
// flipped, so a larger magnitude sorts lower; a positive gets its sign bit set, so it sorts above
// every negative. 1.0 (0x3FF0…) becomes 0xBFF0…, and -1.0 (0xBFF0…) becomes 0x400F….
void encodeDouble(double v, std::uint8_t out[8]) {
  if (v == 0) v = 0;  // -0.0 sorts with +0.0
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  bits = (bits >> 63) ? ~bits : bits ^ (1ull << 63);
  putBe64(out, bits);
}

double decodeDouble(const std::uint8_t in[8]) {
  std::uint64_t bits = be64(in);
  // A set top bit marks an encoded positive: clear it; otherwise flip every bit back.
  bits = (bits >> 63) ? bits ^ (1ull << 63) : ~bits;
  return std::bit_cast<double>(bits);
}

// Gregorian date to day number, counting years from March so that a is 1 for January and February.
// 2000-01-01 gives a = 1, y = 6799, m = 10, and 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 =
// 2451545.
std::int64_t julianDay(int year, int month, int day) {
  if (year == 0 && month == 0 && day == 0) return 0;
  const std::int64_t a = (14 - month) / 12;
  const std::int64_t y = year + 4800 - a;
  const std::int64_t m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

// Complementing each byte reverses unsigned byte order, so keys compare in descending order.
void descendBytes(std::uint8_t* key, int len) {
  for (int i = 0; i < len; ++i) key[i] = static_cast<std::uint8_t>(~key[i]);
}

}  // namespace velm::xbase::cdx
