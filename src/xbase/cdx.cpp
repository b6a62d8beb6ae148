/*
 * Manages the B+-tree tags of a compound index: CdxFile reads a directory tag whose entries map
 * space-padded tag names to tag header offsets, and owns one CdxTag per entry. Each CdxTag
 * searches, inserts into, removes from, bulk-builds and verifies its own tree of Nodes, all served
 * by the one shared CdxPager. Every interior entry holds the highest (key, recno) of its child, so
 * a descent picks the first entry not below the target, and leaves are chained left and right for
 * ordered walks. Each public operation runs under an OpGuard: changes are bracketed by
 * beginChange/endChange and abandoned on an exception, and reads hold the read lock. CdxCursor
 * copies its current key and recno, and finds its place again by that pair whenever the pager's
 * epoch has moved.
 */
#include "xbase/cdx.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <exception>
#include <unordered_set>

#include "xbase/coding.h"
#include "xbase/invariant.h"

namespace velm::xbase {

using cdx::kNoPage;
using cdx::kPageSize;
using cdx::Node;

namespace {

// Bound on tree depth. A descent or walk deeper than this is reported as a page cycle through
// corruptIndex, so a looping file cannot spin forever.
constexpr int kMaxDepth = 32;

// (key, recno) order of entries; recno == nullptr compares the key prefix only.
int cmpEntry(const std::uint8_t* k, std::uint32_t r, const std::uint8_t* p, int len,
             const std::uint32_t* recno) {
  // Only the first len bytes are compared, so seeks can pass a partial key. With a recno, equal
  // keys are ordered by record number: ("AB",7) sorts before ("AB",9).
  const int c = std::memcmp(k, p, static_cast<std::size_t>(len));
  if (c != 0 || !recno) return c;
  return r < *recno ? -1 : (r > *recno ? 1 : 0);
}

// First entry of the node that is >= (p, recno).
int lowerIdx(const Node& n, const std::uint8_t* p, int len, const std::uint32_t* recno) {
  // Binary search over the node's entries. On keys A,C,E with target C and a null recno it returns
  // 1. It returns size() when every entry is smaller; on an interior node that means the target
  // lies past the highest entry under that node.
  int lo = 0, hi = n.size();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (cmpEntry(n.key(mid), n.recnos[static_cast<std::size_t>(mid)], p, len, recno) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// First entry of the node whose key prefix is > p.
int upperIdx(const Node& n, const std::uint8_t* p, int len) {
  // The <= skips every entry whose prefix equals p. On keys A,C,C,E with p = C it returns 3, the
  // index of E.
  int lo = 0, hi = n.size();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (std::memcmp(n.key(mid), p, static_cast<std::size_t>(len)) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Checked after upperAscii. A valid name has 1 to 10 letters, digits or underscores and does not
// start with a digit: "CUST_1" passes, "1CUST" fails.
bool validTagName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_') return false;
  return !std::isdigit(static_cast<unsigned char>(name[0]));
}

// Pads with spaces, or truncates, to exactly 10 bytes, which is the key length create() gives the
// directory tag.
std::vector<std::uint8_t> dirKey(const std::string& name) {
  std::vector<std::uint8_t> k(10, ' ');
  std::memcpy(k.data(), name.data(), std::min<std::size_t>(10, name.size()));
  return k;
}

}  // namespace

// One operation on the index. A change takes the write lock, invalidates
// cursors and, in shared mode, writes its pages when the outermost change
// ends; a read takes the read lock. A failed change is abandoned.
class OpGuard {
 public:
  // Stores the count of exceptions in flight when the guard is built. The destructor can then tell
  // whether this operation itself is unwinding, even when the guard was built inside a catch
  // handler.
  OpGuard(CdxPager& f, bool write) : f_(f), write_(write), uncaught_(std::uncaught_exceptions()) {
    if (write_)
      f_.beginChange();
    else
      f_.lock(false);
  }
  // noexcept(false) lets an error from endChange or unlock reach the caller on a normal exit.
  ~OpGuard() noexcept(false) {
    // This runs during unwinding. A second exception thrown here would terminate the program, so
    // abandon and unlock errors are swallowed and the original exception keeps propagating.
    if (std::uncaught_exceptions() > uncaught_) {
      try {
        if (write_)
          f_.abandonChange();
        else
          f_.unlock();
      } catch (...) {
      }
      return;
    }
    if (write_)
      f_.endChange();
    else
      f_.unlock();
  }

 private:
  CdxPager& f_;
  bool write_;
  int uncaught_;
};

// Gives the write mode its own name at call sites.
struct ChangeGuard : OpGuard {
  explicit ChangeGuard(CdxPager& f) : OpGuard(f, true) {}
};
// Gives the read-lock mode its own name at call sites.
struct ReadGuard : OpGuard {
  explicit ReadGuard(CdxPager& f) : OpGuard(f, false) {}
};

// Applies std::toupper to each byte. Names are stored and looked up in this form, so tag("cust")
// finds CUST.
std::string upperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------- CdxTag

CdxTag::CdxTag(CdxFile* file, std::uint32_t header)
    : file_(file), pager_(file->pager_.get()), header_(header) {}

// Dirty pages are written out under the old kind before it changes. The cache is then dropped so
// every later node() decodes its page afresh under the new kind.
void CdxTag::setKind(CdxKeyKind kind) {
  if (kind == kind_) return;
  pager_->flush();
  kind_ = kind;
  pager_->dropCache();
}

// Every page access of a tag goes through here, passing the tag's key length and pad() to the
// pager.
Node* CdxTag::node(std::uint32_t off) { return pager_->node(off, info_.keyLen, pad()); }

// Each walk starts here. A tag marked damaged by setRoot therefore fails on first use with the
// stored message, not when the file is opened.
Node* CdxTag::rootNode() {
  if (!damage_.empty()) throw Error(ErrorCode::Corrupt, damage_);
  return node(root_);
}

// Validation failures are stored in damage_ rather than thrown, so opening the file still
// succeeds. An info_.keyLen of 0 means the length is not yet known, because readHeader zeroes it
// first. Only a reload, which has a known length, can report that the key length changed on disk.
void CdxTag::setRoot(std::uint32_t root, int keyLen) {
  damage_.clear();
  root_ = root;
  try {
    if (keyLen < 1 || keyLen > cdx::kMaxKeyLen)
      corruptIndex(pager_->path(),
                   "tag " + info_.name + " has an impossible key length " + std::to_string(keyLen));
    if (keyLen != info_.keyLen && info_.keyLen != 0)
      corruptIndex(pager_->path(), "tag " + info_.name + " changed its key length");
    pager_->checkPage(root);
  } catch (const Error& e) {
    // Kept, so the tag can still be named and rebuilt.
    damage_ = e.what();
  }
}

// Fields read from the header: root at 0, key length at 12, unique flag in bit 0 of byte 14,
// descending at 502, FOR offset at 504, FOR length at 506, and the expression pool from 512 on.
void CdxTag::readHeader() {
  std::uint8_t h[cdx::kHeaderSize];
  pager_->readFile(header_, h, sizeof h);
  info_.keyLen = 0;
  setRoot(le32(h), le16(h + 12));
  info_.keyLen = le16(h + 12);
  info_.unique = (h[14] & 0x01) != 0;
  info_.descending = le16(h + 502) != 0;
  const std::uint8_t* pool = h + 512;
  // Reads a NUL-terminated string from the 512-byte pool. An offset outside the pool yields "",
  // and a string with no terminator runs to the end of the pool.
  auto cstr = [&](int off) {
    if (off < 0 || off >= 512) return std::string();
    const auto* end =
        static_cast<const std::uint8_t*>(std::memchr(pool + off, 0, static_cast<std::size_t>(512 - off)));
    const int len = end ? static_cast<int>(end - (pool + off)) : 512 - off;
    return std::string(reinterpret_cast<const char*>(pool + off), static_cast<std::size_t>(len));
  };
  info_.keyExpr = cstr(0);
  // The stored length counts the terminator (addTag writes size()+1). A length of 0 or 1 therefore
  // means there is no FOR expression.
  const int forLen = le16(h + 506);
  info_.forExpr = forLen > 1 ? cstr(le16(h + 504)) : std::string();
}

// Only the four root bytes at the start of the header are rewritten. The rest of the header is
// left untouched.
void CdxTag::writeRoot() {
  std::uint8_t b[4];
  putLe32(b, root_);
  pager_->writeHeaderField(header_, b, 4);
}

// Descends through the first children to the leftmost leaf. An empty interior node on the way
// counts as corruption.
CdxTag::Pos CdxTag::firstPos() {
  Node* n = rootNode();
  for (int depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth || n->size() == 0)
      corruptIndex(pager_->path(), "bad interior node in tag " + info_.name);
    n = node(n->children.front());
  }
  // Starting at index -1 and stepping forward skips empty leaves. An empty tag therefore yields a
  // Pos with a null leaf.
  Pos p{n, -1};
  int hops = 0;
  if (!stepForward(p, hops)) return {};
  return p;
}

// Mirrors firstPos down the last children, starting one past the end of the rightmost leaf and
// stepping back.
CdxTag::Pos CdxTag::lastPos() {
  Node* n = rootNode();
  for (int depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth || n->size() == 0)
      corruptIndex(pager_->path(), "bad interior node in tag " + info_.name);
    n = node(n->children.back());
  }
  Pos p{n, n->size()};
  int hops = 0;
  if (!stepBack(p, hops)) return {};
  return p;
}

// Moves to the next entry, hopping right over empty leaves. hops is shared by the caller across
// calls; more hops than the pager has pages means the sibling chain loops.
bool CdxTag::stepForward(Pos& pos, int& hops) {
  Node* leaf = pos.leaf;
  int idx = pos.idx + 1;
  // This loop runs again when the next leaf is also empty.
  while (idx >= leaf->size()) {
    if (leaf->right == kNoPage) return false;
    if (++hops > pager_->pageLimit())
      corruptIndex(pager_->path(), "cycle in the leaves of tag " + info_.name);
    Node* next = node(leaf->right);
    if (!next->leaf) corruptIndex(pager_->path(), "leaf sibling is not a leaf in tag " + info_.name);
    // Keys must keep rising across a leaf boundary; a sibling cycle cannot.
    if (leaf->size() > 0 && next->size() > 0 &&
        cmpEntry(next->key(0), next->recnos[0], leaf->key(leaf->size() - 1), info_.keyLen,
                 &leaf->recnos.back()) <= 0)
      corruptIndex(pager_->path(), "leaf keys out of order in tag " + info_.name);
    leaf = next;
    idx = 0;
  }
  pos = {leaf, idx};
  return true;
}

// Mirrors stepForward to the left. The last entry of the left sibling must sort below the first
// entry of the current leaf.
bool CdxTag::stepBack(Pos& pos, int& hops) {
  Node* leaf = pos.leaf;
  int idx = pos.idx - 1;
  while (idx < 0) {
    if (leaf->left == kNoPage) return false;
    if (++hops > pager_->pageLimit())
      corruptIndex(pager_->path(), "cycle in the leaves of tag " + info_.name);
    Node* prev = node(leaf->left);
    if (!prev->leaf) corruptIndex(pager_->path(), "leaf sibling is not a leaf in tag " + info_.name);
    if (leaf->size() > 0 && prev->size() > 0 &&
        cmpEntry(prev->key(prev->size() - 1), prev->recnos.back(), leaf->key(0), info_.keyLen,
                 &leaf->recnos[0]) >= 0)
      corruptIndex(pager_->path(), "leaf keys out of order in tag " + info_.name);
    leaf = prev;
    idx = leaf->size() - 1;
  }
  pos = {leaf, idx};
  return true;
}

// Each interior entry is its child's maximum, so the first entry >= target names the only child
// that can hold the target. An index equal to size() means nothing in the tree reaches the target,
// and an empty Pos is returned.
CdxTag::Pos CdxTag::lowerBound(const std::uint8_t* p, int len, const std::uint32_t* recno) {
  Node* n = rootNode();
  for (int depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth) corruptIndex(pager_->path(), "cycle in the pages of tag " + info_.name);
    const int i = lowerIdx(*n, p, len, recno);
    if (i == n->size()) return {};
    n = node(n->children[static_cast<std::size_t>(i)]);
  }
  const int i = lowerIdx(*n, p, len, recno);
  // Starting one before the leaf index and stepping forward moves on to the right sibling when the
  // target lies past this leaf's last entry. It also skips empty leaves.
  Pos pos{n, i - 1};
  int hops = 0;
  if (!stepForward(pos, hops)) return {};
  return pos;
}

// Same descent as lowerBound, but using upperIdx, so it lands on the first entry whose prefix is
// strictly greater than p.
CdxTag::Pos CdxTag::upperBound(const std::uint8_t* p, int len) {
  Node* n = rootNode();
  for (int depth = 0; !n->leaf; ++depth) {
    if (depth > kMaxDepth) corruptIndex(pager_->path(), "cycle in the pages of tag " + info_.name);
    const int i = upperIdx(*n, p, len);
    if (i == n->size()) return {};
    n = node(n->children[static_cast<std::size_t>(i)]);
  }
  const int i = upperIdx(*n, p, len);
  Pos pos{n, i - 1};
  int hops = 0;
  if (!stepForward(pos, hops)) return {};
  return pos;
}

// Finds the last entry whose prefix is <= p. On keys A,C,E with p = D, upperBound gives E and the
// step back gives C. When nothing is greater than p, the last entry of the tag is the answer.
CdxTag::Pos CdxTag::lastAtMost(const std::uint8_t* p, int len) {
  Pos pos = upperBound(p, len);
  if (!pos.leaf) return lastPos();
  int hops = 0;
  if (!stepBack(pos, hops)) return {};
  return pos;
}

// findKey returns 0 when no entry has the key.
bool CdxTag::hasKey(const std::uint8_t* key) { return findKey(key) != 0; }

// With a null recno, lowerBound finds the first entry of the key. Among duplicates, that is the
// one with the lowest record number.
std::uint32_t CdxTag::findKey(const std::uint8_t* key) {
  ReadGuard g(*pager_);
  const Pos p = lowerBound(key, info_.keyLen, nullptr);
  if (!p.leaf || std::memcmp(p.leaf->key(p.idx), key, static_cast<std::size_t>(info_.keyLen)) != 0) return 0;
  return p.leaf->recnos[static_cast<std::size_t>(p.idx)];
}

// Copies the child's last entry into its slot in each ancestor. The climb continues only while
// that slot is the parent's last, because only then does the parent's maximum change too.
void CdxTag::fixMaxUpwards(std::vector<std::pair<Node*, int>>& path, std::size_t level, const Node* child) {
  const int kl = info_.keyLen;
  while (level > 0) {
    --level;
    auto [parent, i] = path[level];
    VELM_INVARIANT(pager_->holds(parent), "a change's path holds a page the cache dropped");
    std::memcpy(parent->key(i), child->key(child->size() - 1), static_cast<std::size_t>(kl));
    parent->recnos[static_cast<std::size_t>(i)] = child->recnos.back();
    pager_->touch(parent);
    if (i != parent->size() - 1) break;
    child = parent;
  }
}

// Descends while recording (node, slot) in path_ for the later upward updates. An entry already
// present with the same key and recno is left as it is.
void CdxTag::insert(const std::uint8_t* key, std::uint32_t recno) {
  ChangeGuard g(*pager_);
  const int kl = info_.keyLen;
  auto& path = path_;  // reused: no allocation per change
  path.clear();
  Node* n = rootNode();
  while (!n->leaf) {
    if (path.size() > kMaxDepth || n->size() == 0)
      corruptIndex(pager_->path(), "bad interior node in tag " + info_.name);
    // Keys often come in rising order (numbers handed out, dates of entry):
    // past the last key, the descent takes the last child without a search.
    // Only tags that grow that way look; for others it is one more miss.
    const int last = n->size() - 1;
    // On a tag that grows at its right edge, a key above the node's last entry goes to the last
    // child without a binary search.
    int i =
        risingEdge_ && cmpEntry(n->key(last), n->recnos[static_cast<std::size_t>(last)], key, kl, &recno) < 0
            ? last
            : lowerIdx(*n, key, kl, &recno);
    // A key beyond every entry still descends into the last child. That child's maximum, and every
    // maximum above it, is raised after the insert.
    if (i == n->size()) i = last;
    path.emplace_back(n, i);
    n = node(n->children[static_cast<std::size_t>(i)]);
  }
  const int pos =
      risingEdge_ && n->size() > 0 && cmpEntry(n->key(n->size() - 1), n->recnos.back(), key, kl, &recno) < 0
          ? n->size()
          : lowerIdx(*n, key, kl, &recno);
  if (pos < n->size() &&
      cmpEntry(n->key(pos), n->recnos[static_cast<std::size_t>(pos)], key, kl, &recno) == 0)
    return;
  // Only an insert at the end of the leaf changes its maximum, so only then do the ancestors need
  // updating.
  const bool atEnd = pos == n->size();
  cdx::leafInsert(*n, pos, key, recno);
  pager_->touch(n);
  if (atEnd) fixMaxUpwards(path, path.size(), n);
  // A split counts as appending only when the entry went at the end of the rightmost leaf. Inserts
  // in key order follow exactly that pattern.
  if (!cdx::leafFits(*n)) splitLeaf(path, n, atEnd && n->right == kNoPage);
}

// Copies all entries aside, then divides them between the leaf and a new page.
void CdxTag::splitLeaf(std::vector<std::pair<Node*, int>>& path, Node* leaf, bool appending) {
  const int kl = info_.keyLen;
  const int n = leaf->size();
  Node* right = pager_->newNode(true, kl, pad());
  // Both halves fill up again one entry at a time: room for a full page
  // now spares a growth step per entry count doubling.
  auto& keys = splitKeys_;
  auto& recnos = splitRecnos_;
  keys = leaf->keys;
  recnos = leaf->recnos;
  // For example, 100 entries give room for 100 + 25 + 8 = 133 entries in the new page.
  const std::size_t room = recnos.size() + recnos.size() / 4 + 8;
  right->keys.reserve(room * static_cast<std::size_t>(kl));
  right->recnos.reserve(room);
  // Appends in key order (ascending numbers, dates) leave full pages behind.
  int s = appending ? n - 1 : n / 2;
  auto distribute = [&](int at) {
    leaf->keys.assign(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(at) * kl);
    leaf->recnos.assign(recnos.begin(), recnos.begin() + at);
    right->keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(at) * kl, keys.end());
    right->recnos.assign(recnos.begin() + at, recnos.end());
    cdx::leafRecount(*leaf);
    cdx::leafRecount(*right);
  };
  // Leaf entries are not all the same size (leafFits decides), so the split point is first moved
  // down until the left half fits, then up until the right half fits. An appending split of 40
  // entries starts at 39, leaving 39 entries on the left and 1 on the right.
  distribute(s);
  while (!cdx::leafFits(*leaf) && s > 1) distribute(--s);
  while (!cdx::leafFits(*right) && s < n - 1) distribute(++s);
  // Records whether this tag's latest split was an append. This drives both the rising-edge
  // shortcut in insert and layOutRightEdges.
  risingEdge_ = appending;
  if (!appending) {
    linkAfter(leaf, right);
    insertIntoParent(path, path.size(), leaf, right);
    return;
  }
  // After keepRightEdge, right holds the lower half and leaf holds the new edge. That is why they
  // are passed to insertIntoParent in this order.
  keepRightEdge(path, path.size(), leaf, right);
  insertIntoParent(path, path.size(), right, leaf);
  file_->layOutRightEdges();
}

// After the swap, added holds the lower entries and is linked between old's former left sibling
// and old. The parent slot that named old is pointed at added; insertIntoParent then sets that
// slot's key to added's maximum and inserts old after it.
void CdxTag::keepRightEdge(std::vector<std::pair<Node*, int>>& path, std::size_t level, Node* old,
                           Node* added) {
  // The full lower half moves to the new page and the right edge keeps its
  // page, so the edge stays where layOutRightEdges put it.
  std::swap(old->keys, added->keys);
  std::swap(old->recnos, added->recnos);
  std::swap(old->children, added->children);
  std::swap(old->keyBytes, added->keyBytes);
  std::swap(old->maxRecno, added->maxRecno);
  old->encoded = added->encoded = 0;
  added->left = old->left;
  added->right = old->offset;
  relinkLeft(added);
  old->left = added->offset;
  old->right = kNoPage;
  pager_->touch(old);
  pager_->touch(added);
  if (level > 0) {
    auto [parent, i] = path[level - 1];
    parent->children[static_cast<std::size_t>(i)] = added->offset;
    pager_->touch(parent);
  }
}

// Points the left sibling, if there is one, back at n, after n's page has changed.
void CdxTag::relinkLeft(Node* n) {
  if (n->left == kNoPage) return;
  Node* l = node(n->left);
  l->right = n->offset;
  pager_->touch(l);
}

// Appends the nodes from the root down to the rightmost leaf. out may already hold other tags'
// edges, so the depth is counted from `from`.
void CdxTag::collectRightEdge(std::vector<Node*>& out) {
  const std::size_t from = out.size();
  for (Node* n = rootNode();; n = node(n->children.back())) {
    out.push_back(n);
    if (n->leaf) break;
    if (out.size() - from > kMaxDepth || n->size() == 0)
      corruptIndex(pager_->path(), "bad interior node in tag " + info_.name);
  }
}

// Copies each edge node onto the consecutive pages base, base + kPageSize, and so on. The node
// above is re-pointed at each copy, and the old offsets are collected for the caller to free.
// edge[0] is the root, so the root moves to base.
void CdxTag::moveRightEdge(Node* const* edge, std::size_t n, std::uint32_t base,
                           std::vector<std::uint32_t>& freed) {
  Node* above = nullptr;
  for (std::size_t k = 0; k < n; ++k) {
    Node* from = edge[k];
    Node* to =
        pager_->newNodeAt(base + static_cast<std::uint32_t>(k * kPageSize), from->leaf, info_.keyLen, pad());
    to->root = from->root;
    to->left = from->left;
    // Edge nodes are the rightmost on their level, so the copies have no right sibling.
    to->right = kNoPage;
    to->keys = std::move(from->keys);
    to->recnos = std::move(from->recnos);
    to->children = std::move(from->children);
    to->keyBytes = from->keyBytes;
    to->maxRecno = from->maxRecno;
    freed.push_back(from->offset);
    relinkLeft(to);
    if (above) above->children.back() = to->offset;
    above = to;
  }
  root_ = base;
  writeRoot();
}

// Splices added between left and left's former right sibling, updating the back link of that
// sibling.
void CdxTag::linkAfter(Node* left, Node* added) {
  added->left = left->offset;
  added->right = left->right;
  if (left->right != kNoPage) {
    Node* after = node(left->right);
    after->left = added->offset;
    pager_->touch(after);
  }
  left->right = added->offset;
  pager_->touch(left);
}

// At level 0 the split node was the root, so a new root is made holding both maxima. Otherwise,
// the parent slot is refreshed with left's new, lower maximum and right is inserted after it.
void CdxTag::insertIntoParent(std::vector<std::pair<Node*, int>>& path, std::size_t level, Node* left,
                              Node* right) {
  const int kl = info_.keyLen;
  if (level == 0) {
    Node* root = pager_->newNode(false, kl, pad());
    left->root = false;
    right->root = false;
    root->root = true;
    cdx::interiorInsert(*root, 0, left->key(left->size() - 1), left->recnos.back(), left->offset);
    cdx::interiorInsert(*root, 1, right->key(right->size() - 1), right->recnos.back(), right->offset);
    pager_->touch(left);
    pager_->touch(right);
    root_ = root->offset;
    writeRoot();
    return;
  }
  auto [parent, i] = path[level - 1];
  VELM_INVARIANT(pager_->holds(parent), "a change's path holds a page the cache dropped");
  std::memcpy(parent->key(i), left->key(left->size() - 1), static_cast<std::size_t>(kl));
  parent->recnos[static_cast<std::size_t>(i)] = left->recnos.back();
  cdx::interiorInsert(*parent, i + 1, right->key(right->size() - 1), right->recnos.back(), right->offset);
  pager_->touch(parent);
  const int n = parent->size();
  // Interior nodes have a fixed capacity for each key length, so no fit check is needed here as it
  // is for leaves.
  if (n <= cdx::interiorCapacity(kl)) return;
  // The parent split counts as an append when the new slot is the last of the rightmost interior
  // node on its level. This mirrors splitLeaf.
  const bool appending = i + 1 == n - 1 && parent->right == kNoPage;
  const int s = appending ? n - 1 : n / 2;
  Node* sib = pager_->newNode(false, kl, pad());
  sib->keys.assign(parent->keys.begin() + static_cast<std::ptrdiff_t>(s) * kl, parent->keys.end());
  sib->recnos.assign(parent->recnos.begin() + s, parent->recnos.end());
  sib->children.assign(parent->children.begin() + s, parent->children.end());
  parent->keys.resize(static_cast<std::size_t>(s) * kl);
  parent->recnos.resize(static_cast<std::size_t>(s));
  parent->children.resize(static_cast<std::size_t>(s));
  if (!appending) {
    linkAfter(parent, sib);
    insertIntoParent(path, level - 1, parent, sib);
    return;
  }
  keepRightEdge(path, level - 1, parent, sib);
  insertIntoParent(path, level - 1, sib, parent);
}

// Returns false when the exact (key, recno) is absent. That includes a key above the tree's
// maximum, caught by i == size() during the descent.
bool CdxTag::remove(const std::uint8_t* key, std::uint32_t recno) {
  ChangeGuard g(*pager_);
  const int kl = info_.keyLen;
  auto& path = path_;  // reused: no allocation per change
  path.clear();
  Node* n = rootNode();
  while (!n->leaf) {
    if (path.size() > kMaxDepth) corruptIndex(pager_->path(), "cycle in the pages of tag " + info_.name);
    const int i = lowerIdx(*n, key, kl, &recno);
    if (i == n->size()) return false;
    path.emplace_back(n, i);
    n = node(n->children[static_cast<std::size_t>(i)]);
  }
  const int pos = lowerIdx(*n, key, kl, &recno);
  if (pos >= n->size() ||
      cmpEntry(n->key(pos), n->recnos[static_cast<std::size_t>(pos)], key, kl, &recno) != 0)
    return false;
  // Removing the last entry lowers the leaf's maximum, so the ancestors must be updated.
  const bool wasLast = pos == n->size() - 1;
  cdx::leafErase(*n, pos);
  pager_->touch(n);
  // A leaf that is also the root stays, even when empty. Any other leaf that becomes empty is
  // unlinked and freed.
  if (n->size() == 0 && !path.empty()) {
    removeChild(path, path.size());
  } else {
    if (wasLast && n->size() > 0) fixMaxUpwards(path, path.size(), n);
    tryMergeLeaf(path, n);
  }
  // A root left with one child hands the root over to it.
  for (Node* r = rootNode(); !r->leaf && r->size() == 1;) {
    // Each pass frees the old root page. A chain of single-child roots shrinks by one level per
    // pass.
    Node* child = node(r->children[0]);
    child->root = true;
    pager_->touch(child);
    const std::uint32_t old = root_;
    root_ = child->offset;
    writeRoot();
    pager_->freePage(old);
    r = child;
  }
  return true;
}

// Removes the child chosen at path[level-1] (which has become empty).
void CdxTag::removeChild(std::vector<std::pair<Node*, int>>& path, std::size_t level) {
  // Unlinks the empty child from both siblings, frees its page and erases its slot. A parent left
  // empty is removed the same way one level up; at the root, it becomes an empty leaf.
  auto [parent, i] = path[level - 1];
  Node* child = node(parent->children[static_cast<std::size_t>(i)]);
  if (child->left != kNoPage) {
    Node* l = node(child->left);
    l->right = child->right;
    pager_->touch(l);
  }
  if (child->right != kNoPage) {
    Node* r = node(child->right);
    r->left = child->left;
    pager_->touch(r);
  }
  pager_->freePage(child->offset);
  cdx::interiorErase(*parent, i);
  pager_->touch(parent);
  if (parent->size() == 0) {
    if (level - 1 > 0) {
      removeChild(path, level - 1);
    } else {
      parent->leaf = true;
      parent->children.clear();
      parent->left = parent->right = kNoPage;
      cdx::leafRecount(*parent);
    }
    return;
  }
  // Removing the parent's last slot lowers the parent's maximum, so the change is carried upward.
  if (i == parent->size()) fixMaxUpwards(path, level - 1, parent);
}

// Tries to merge the changed leaf with its right neighbour, or with its left neighbour when it
// sits in the parent's last slot. The two pages must be leaves, adjacent in the sibling chain, and
// one of them must be the changed leaf.
void CdxTag::tryMergeLeaf(std::vector<std::pair<Node*, int>>& path, Node* leaf) {
  if (path.empty()) return;
  auto [parent, i] = path.back();
  int li = i;
  if (i + 1 >= parent->size()) li = i - 1;
  if (li < 0) return;
  Node* a = node(parent->children[static_cast<std::size_t>(li)]);
  Node* b = node(parent->children[static_cast<std::size_t>(li + 1)]);
  if (a != leaf && b != leaf) return;
  if (!a->leaf || !b->leaf || a->right != b->offset) return;
  // Stay clear of full pages so a split is not undone by the next delete.
  const int entry = cdx::leafEntryBytes(info_.keyLen, std::max(a->maxRecno, b->maxRecno));
  // The merged size is estimated with the entry size of the larger record number of the two pages.
  // Past three quarters of the leaf area, no merge is made.
  if ((a->size() + b->size()) * entry + a->keyBytes + b->keyBytes > cdx::kLeafArea * 3 / 4) return;
  a->keys.insert(a->keys.end(), b->keys.begin(), b->keys.end());
  a->recnos.insert(a->recnos.end(), b->recnos.begin(), b->recnos.end());
  cdx::leafRecount(*a);
  a->right = b->right;
  if (b->right != kNoPage) {
    Node* r = node(b->right);
    r->left = a->offset;
    pager_->touch(r);
  }
  pager_->touch(a);
  // The merged page's maximum is b's, so slot li takes slot li+1's entry before li+1 is erased.
  std::memcpy(parent->key(li), parent->key(li + 1), static_cast<std::size_t>(info_.keyLen));
  parent->recnos[static_cast<std::size_t>(li)] = parent->recnos[static_cast<std::size_t>(li + 1)];
  pager_->freePage(b->offset);
  cdx::interiorErase(*parent, li + 1);
  pager_->touch(parent);
}

// Lists the pages in pre-order. The children are copied first because node() may drop n from the
// cache while the recursion loads other pages.
void CdxTag::collectPages(std::uint32_t off, int depth, std::vector<std::uint32_t>& out) {
  if (depth > kMaxDepth) corruptIndex(pager_->path(), "cycle in the pages of tag " + info_.name);
  out.push_back(off);
  Node* n = node(off);
  if (n->leaf) return;
  const std::vector<std::uint32_t> children = n->children;
  for (std::uint32_t c : children) collectPages(c, depth + 1, out);
}

// Bulk-loads the tree from entries already sorted by (key, recno), passed as parallel arrays. The
// old tree is freed only when no page shows up twice in it. Pages are then written through
// writeAside rather than the cache, which is flushed and dropped first.
void CdxTag::build(const std::uint8_t* keys, const std::uint32_t* recnos, std::size_t count) {
  ChangeGuard g(*pager_);
  const int kl = info_.keyLen;
  // Give the old tree back; a damaged one is left where it is.
  try {
    std::vector<std::uint32_t> old;
    rootNode();
    collectPages(root_, 0, old);
    std::sort(old.begin(), old.end());
    if (std::adjacent_find(old.begin(), old.end()) == old.end())
      for (std::uint32_t off : old) pager_->freePage(off);
  } catch (const Error&) {
  }
  pager_->flush();
  pager_->dropCache();

  std::vector<std::uint8_t> buf;
  CdxPager& pager = *pager_;
  cdx::PageWriter out(
      [&pager](std::uint64_t off, const std::uint8_t* b, std::size_t n) { pager.writeAside(off, b, n); },
      buf);
  struct Ref {
    std::size_t entry;  // index of the node's last (highest) entry
    std::uint32_t off;
  };
  std::vector<Ref> level;
  Node cur;
  cur.leaf = true;
  cur.keyLen = kl;
  cur.pad = pad();
  cur.offset = pager_->allocPage();
  Node prev;
  bool havePrev = false;
  auto writeNode = [&](Node& node) { cdx::encodeNode(node, out.page(node.offset)); };
  // Each entry goes into the current leaf. When it does not fit, it is taken back out and starts a
  // fresh leaf, linked to the full one on both sides.
  for (std::size_t e = 0; e < count; ++e) {
    cdx::leafInsert(cur, cur.size(), keys + e * static_cast<std::size_t>(kl), recnos[e]);
    if (cdx::leafFits(cur)) continue;
    cdx::leafErase(cur, cur.size() - 1);
    const std::uint32_t nextOff = pager_->allocPage();
    cur.right = nextOff;
    // A leaf is written once the leaf after it has overflowed, or at the end.
    if (havePrev) writeNode(prev);
    // Entry e did not fit, so the full leaf's maximum is entry e-1. Its index is kept so the level
    // above can read that key back from the input arrays.
    level.push_back({e - 1, cur.offset});
    prev = std::move(cur);
    havePrev = true;
    cur = Node();
    cur.leaf = true;
    cur.keyLen = kl;
    cur.pad = pad();
    cur.offset = nextOff;
    cur.left = prev.offset;
    cur.keys.reserve(prev.keys.size());
    cdx::leafInsert(cur, 0, keys + e * static_cast<std::size_t>(kl), recnos[e]);
  }
  if (havePrev) writeNode(prev);
  // With a single leaf, that leaf is the root. With no entries at all, level stays empty and the
  // root is an empty leaf.
  cur.root = level.empty();
  writeNode(cur);
  if (count > 0) level.push_back({count - 1, cur.offset});
  std::uint32_t root = cur.offset;
  const int cap = cdx::interiorCapacity(kl);
  // Groups each run of cap references into one interior node, linked to its neighbours, until one
  // node remains. If cap were 100, 250 leaves would make 3 interior nodes, and those would make 1
  // root.
  while (level.size() > 1) {
    std::vector<Ref> up;
    const std::size_t nodes =
        (level.size() + static_cast<std::size_t>(cap) - 1) / static_cast<std::size_t>(cap);
    std::vector<std::uint32_t> offs(nodes);
    for (auto& o : offs) o = pager_->allocPage();
    for (std::size_t k = 0; k < nodes; ++k) {
      Node in;
      in.leaf = false;
      in.keyLen = kl;
      in.offset = offs[k];
      in.root = nodes == 1;
      in.left = k > 0 ? offs[k - 1] : kNoPage;
      in.right = k + 1 < nodes ? offs[k + 1] : kNoPage;
      const std::size_t from = k * static_cast<std::size_t>(cap);
      const std::size_t to = std::min(level.size(), from + static_cast<std::size_t>(cap));
      for (std::size_t j = from; j < to; ++j) {
        const Ref& r = level[j];
        in.keys.insert(in.keys.end(), keys + r.entry * static_cast<std::size_t>(kl),
                       keys + (r.entry + 1) * static_cast<std::size_t>(kl));
        in.recnos.push_back(recnos[r.entry]);
        in.children.push_back(r.off);
      }
      writeNode(in);
      up.push_back({level[to - 1].entry, offs[k]});
    }
    level = std::move(up);
    root = level.front().off;
  }
  // Completes the page writes before the root pointer is switched to the new tree.
  out.done();
  root_ = root;
  damage_.clear();
  writeRoot();
}

// Walks the tree and returns its entry count. It checks that no page is reached twice, that no
// page other than the root is empty, that entries are ascending, that parents match their
// children, that all leaves are at one depth, and that the sibling links are consistent.
std::uint64_t CdxTag::verify() {
  ReadGuard g(*pager_);
  const int kl = info_.keyLen;
  const QString& path = pager_->path();
  std::unordered_set<std::uint32_t> seen;
  std::vector<Node*> leaves;
  int leafDepth = -1;
  std::uint64_t count = 0;
  struct Frame {
    std::uint32_t off;
    int depth;
    const std::uint8_t* maxKey;
    std::uint32_t maxRecno;
  };
  // Depth first, children in order, so leaves come out left to right.
  rootNode();
  std::vector<Frame> stack{{root_, 0, nullptr, 0}};
  std::vector<std::vector<std::uint8_t>> keep;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    if (f.depth > kMaxDepth || !seen.insert(f.off).second)
      corruptIndex(path, "page " + std::to_string(f.off) + " reached twice in tag " + info_.name);
    Node* n = node(f.off);
    if (n->size() == 0 && f.off != root_)
      corruptIndex(path, "empty page " + std::to_string(f.off) + " in tag " + info_.name);
    for (int i = 1; i < n->size(); ++i)
      if (cmpEntry(n->key(i), n->recnos[static_cast<std::size_t>(i)], n->key(i - 1), kl,
                   &n->recnos[static_cast<std::size_t>(i - 1)]) <= 0)
        corruptIndex(path, "keys out of order in page " + std::to_string(f.off) + " of tag " + info_.name);
    // A child's last entry must equal the parent entry that led to it, since interior entries hold
    // their children's maxima.
    if (f.maxKey && n->size() > 0 &&
        cmpEntry(n->key(n->size() - 1), n->recnos.back(), f.maxKey, kl, &f.maxRecno) != 0)
      corruptIndex(path,
                   "interior key does not match page " + std::to_string(f.off) + " of tag " + info_.name);
    if (n->leaf) {
      if (leafDepth < 0) leafDepth = f.depth;
      if (leafDepth != f.depth) corruptIndex(path, "leaves at different depths in tag " + info_.name);
      leaves.push_back(n);
      count += static_cast<std::uint64_t>(n->size());
      continue;
    }
    keep.emplace_back(n->keys);  // the cache may not hold n while children load
    for (int i = n->size() - 1; i >= 0; --i)
      stack.push_back({n->children[static_cast<std::size_t>(i)], f.depth + 1,
                       keep.back().data() + static_cast<std::size_t>(i) * kl,
                       n->recnos[static_cast<std::size_t>(i)]});
  }
  // The depth-first order gives the true left-to-right order of the leaves, and each leaf's left
  // and right links must name exactly its neighbours in that order.
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    const std::uint32_t l = i > 0 ? leaves[i - 1]->offset : kNoPage;
    const std::uint32_t r = i + 1 < leaves.size() ? leaves[i + 1]->offset : kNoPage;
    if (leaves[i]->left != l || leaves[i]->right != r)
      corruptIndex(path, "broken sibling links at page " + std::to_string(leaves[i]->offset) + " of tag " +
                             info_.name);
    if (i > 0 && leaves[i]->size() > 0 && leaves[i - 1]->size() > 0 &&
        cmpEntry(leaves[i]->key(0), leaves[i]->recnos[0], leaves[i - 1]->key(leaves[i - 1]->size() - 1), kl,
                 &leaves[i - 1]->recnos.back()) <= 0)
      corruptIndex(path, "keys out of order between pages of tag " + info_.name);
  }
  return count;
}

// ---------------------------------------------------------------- CdxCursor

bool CdxCursor::desc() const { return tag_->info_.descending; }

// Copies the key and recno so the cursor can find its entry again after the cache moves on. The
// epoch taken here is what revalidate compares against.
bool CdxCursor::load(const CdxTag::Pos& pos) {
  if (!pos.leaf) return false;
  VELM_INVARIANT(tag_->pager_->holds(pos.leaf), "a cursor reads a page the cache no longer holds");
  pos_ = pos;
  epoch_ = tag_->pager_->epoch();
  const int kl = tag_->info_.keyLen;
  key_.assign(pos.leaf->key(pos.idx), pos.leaf->key(pos.idx) + kl);
  recno_ = pos.leaf->recnos[static_cast<std::size_t>(pos.idx)];
  state_ = State::On;
  return true;
}

// Scope bounds are compared as prefixes. On a descending tag the sign flips, so top_ is the
// highest key allowed and bottom_ is the lowest.
bool CdxCursor::inScope() const {
  const int sign = desc() ? -1 : 1;
  if (!top_.empty() && sign * std::memcmp(key_.data(), top_.data(), top_.size()) < 0) return false;
  if (!bottom_.empty() && sign * std::memcmp(key_.data(), bottom_.data(), bottom_.size()) > 0) return false;
  return true;
}

// On a miss or out-of-scope entry, the state becomes miss (Eof or Bof), and move() decides from
// that state what the next call does.
bool CdxCursor::settle(bool ok, State miss) {
  if (ok && inScope()) return true;
  state_ = miss;
  return false;
}

// Bounds longer than the key length are cut to it, so the memcmp in inScope never reads past a
// key.
void CdxCursor::setScope(std::vector<std::uint8_t> top, std::vector<std::uint8_t> bottom) {
  const std::size_t kl = static_cast<std::size_t>(tag_->info_.keyLen);
  if (top.size() > kl) top.resize(kl);
  if (bottom.size() > kl) bottom.resize(kl);
  top_ = std::move(top);
  bottom_ = std::move(bottom);
}

// hops_ restarts here, as it does in last(), seek() and find(). A scope with a top starts with a
// soft seek to it, landing on the nearest entry at or past it.
bool CdxCursor::first() {
  ReadGuard g(*tag_->pager_);
  hops_ = 0;
  if (!top_.empty()) {
    seekWalk(top_.data(), static_cast<int>(top_.size()), true);
    return settle(state_ == State::On, State::Eof);
  }
  return settle(load(desc() ? tag_->lastPos() : tag_->firstPos()), State::Eof);
}

// On an ascending tag, the last in-scope entry is the last one at or below the bottom prefix. On a
// descending tag, it is the first one at or above it in ascending key order.
bool CdxCursor::last() {
  ReadGuard g(*tag_->pager_);
  hops_ = 0;
  CdxTag::Pos p;
  if (!bottom_.empty()) {
    const int len = static_cast<int>(bottom_.size());
    if (desc()) {
      p = tag_->lowerBound(bottom_.data(), len, nullptr);
    } else {
      p = tag_->lastAtMost(bottom_.data(), len);
    }
  } else {
    p = desc() ? tag_->firstPos() : tag_->lastPos();
  }
  return settle(load(p), State::Bof);
}

// With an unchanged epoch, pos_ still points into a cached page. Otherwise the position is
// searched for again by (key, recno). When the entry is gone, pos_ ends up on the entry that now
// follows it, or on an empty Pos, and false is returned.
bool CdxCursor::revalidate() {
  if (epoch_ == tag_->pager_->epoch()) return true;
  const std::uint32_t r = recno_;
  pos_ = tag_->lowerBound(key_.data(), tag_->info_.keyLen, &r);
  epoch_ = tag_->pager_->epoch();
  return pos_.leaf &&
         cmpEntry(pos_.leaf->key(pos_.idx), pos_.leaf->recnos[static_cast<std::size_t>(pos_.idx)],
                  key_.data(), tag_->info_.keyLen, &r) == 0;
}

bool CdxCursor::move(bool forward) {
  // Moving forward from None or Bof starts at first(), and moving back from Eof starts at last().
  // Moving back from Bof finds nothing.
  if (state_ == State::None || (state_ == State::Bof && forward)) return forward ? first() : false;
  if (state_ == State::Eof) return forward ? false : last();
  if (state_ == State::Bof) return false;
  ReadGuard g(*tag_->pager_);
  const bool exact = revalidate();
  // The page a cursor stands on is the cache's until the epoch moves, and
  // revalidate() has just found it again if it did.
  VELM_INVARIANT(epoch_ == tag_->pager_->epoch() && (!pos_.leaf || tag_->pager_->holds(pos_.leaf)),
                 "a cursor walks from a page the cache no longer holds");
  // On a descending tag, moving forward means going backward in stored key order.
  const bool ascForward = forward != desc();
  CdxTag::Pos p = pos_;
  bool ok;
  int hops = 0;
  // When the old entry is gone, pos_ already stands on its successor. Ascending, that successor is
  // the answer; descending, the walk steps back from it, or starts at the last entry when there is
  // none.
  if (exact) {
    ok = ascForward ? tag_->stepForward(p, hops) : tag_->stepBack(p, hops);
  } else if (ascForward) {
    ok = p.leaf != nullptr;  // the entry that took the old one's place
  } else if (!p.leaf) {
    p = tag_->lastPos();
    ok = p.leaf != nullptr;
  } else {
    ok = tag_->stepBack(p, hops);
  }
  // Hops add up across moves since the last first/last/seek/find, so a sibling cycle is caught
  // even when it is walked one next() at a time.
  hops_ += hops;
  if (hops_ > tag_->pager_->pageLimit())
    corruptIndex(tag_->pager_->path(), "cycle in the leaves of tag " + tag_->name());
  return settle(ok && load(p), forward ? State::Eof : State::Bof);
}

bool CdxCursor::next() { return move(true); }
bool CdxCursor::prior() { return move(false); }

// On a descending tag, lastAtMost lands on the last matching entry in stored order, which is the
// first one met walking in descending order. With soft set, a miss still positions the cursor on
// the nearest entry but returns false.
bool CdxCursor::seekWalk(const std::uint8_t* key, int len, bool soft) {
  len = std::min(len, tag_->info_.keyLen);
  CdxTag::Pos p;
  if (desc()) {
    p = tag_->lastAtMost(key, len);
  } else {
    p = tag_->lowerBound(key, len, nullptr);
  }
  const bool found = p.leaf && std::memcmp(p.leaf->key(p.idx), key, static_cast<std::size_t>(len)) == 0;
  if (found || (soft && p.leaf)) {
    load(p);
    if (!inScope()) state_ = State::Eof;
    return found && state_ == State::On;
  }
  state_ = State::Eof;
  return false;
}

bool CdxCursor::seek(const std::uint8_t* key, int len, bool soft) {
  ReadGuard g(*tag_->pager_);
  hops_ = 0;
  return seekWalk(key, len, soft);
}

// Positions on the exact (key, recno) entry, for example to pick one duplicate among several with
// the same key.
bool CdxCursor::find(const std::uint8_t* key, std::uint32_t recno) {
  ReadGuard g(*tag_->pager_);
  hops_ = 0;
  const CdxTag::Pos p = tag_->lowerBound(key, tag_->info_.keyLen, &recno);
  if (p.leaf && cmpEntry(p.leaf->key(p.idx), p.leaf->recnos[static_cast<std::size_t>(p.idx)], key,
                         tag_->info_.keyLen, &recno) == 0)
    return settle(load(p), State::Eof);
  state_ = State::Eof;
  return false;
}

// ---------------------------------------------------------------- CdxFile

CdxFile::CdxFile(std::unique_ptr<CdxPager> pager) : pager_(std::move(pager)) {}

CdxFile::~CdxFile() = default;

std::unique_ptr<CdxFile> CdxFile::open(Env& env, const QString& path, Access access, bool readOnly) {
  // Opens the file read-only or read-write according to readOnly, then continues through the
  // overload that takes a File.
  return open(env, env.open(path, readOnly ? OpenMode::ReadOnly : OpenMode::ReadWrite), access, readOnly);
}

std::unique_ptr<CdxFile> CdxFile::open(Env& env, std::unique_ptr<File> file, Access access, bool readOnly,
                                       bool recover) {
  return over(CdxPager::open(env, std::move(file), access, readOnly, recover));
}

// The directory is read under the read lock, so it is not read while another writer is partway
// through a change.
std::unique_ptr<CdxFile> CdxFile::over(std::unique_ptr<CdxPager> pager) {
  std::unique_ptr<CdxFile> f(new CdxFile(std::move(pager)));
  ReadGuard g(*f->pager_);
  f->loadDirectory();
  return f;
}

std::unique_ptr<CdxFile> CdxFile::create(Env& env, const QString& path, Access access) {
  // The new file is one header followed by one page. The header names the page after it as the
  // directory root and gives a 10-byte key length. The FOR offset and length fields are 1, so the
  // FOR expression reads as empty. The page holds an empty root leaf.
  std::uint8_t h[cdx::kHeaderSize + kPageSize] = {};
  putLe32(h, cdx::kHeaderSize);  // root of the directory
  putLe16(h + 12, 10);
  h[14] = 0xE0;
  h[15] = 0x01;
  putLe16(h + 504, 1);
  putLe16(h + 506, 1);
  putLe16(h + 510, 1);
  Node root;
  root.leaf = true;
  root.root = true;
  root.keyLen = 10;
  cdx::encodeNode(root, h + cdx::kHeaderSize);
  return over(CdxPager::create(env, path, access, h, sizeof h));
}

void CdxFile::loadDirectory() {
  CdxPager& pager = *pager_;
  // endLoad runs on every exit from this function, including a throw for a corrupt tag.
  struct Drop {
    CdxPager& pager;
    ~Drop() { pager.endLoad(); }
  } drop{pager};
  pager.beginLoad();
  dir_.reset(new CdxTag(this, 0));
  pager.setClient(this);
  dir_->info_.name = "(directory)";
  dir_->readHeader();
  // A damaged directory cannot list its tags, so unlike a damaged tag it fails the open.
  if (!dir_->damage_.empty()) throw Error(ErrorCode::Corrupt, dir_->damage_);
  tags_.clear();
  const std::uint64_t end = pager.fileEnd();
  CdxCursor c(*dir_);
  for (bool ok = c.first(); ok; ok = c.next()) {
    // The key holds the padded name and the recno holds the tag's header offset. Trailing spaces
    // and NULs are trimmed from the name.
    std::string name(reinterpret_cast<const char*>(c.key()), static_cast<std::size_t>(dir_->keyLen()));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    const std::uint32_t off = c.recno();
    // The header offset must be page-aligned, must not lie inside the file's own header, and the
    // whole header must end within the file.
    if (off % kPageSize != 0 || off < cdx::kHeaderSize || off + cdx::kHeaderSize > end)
      corruptIndex(path(), "tag " + name + " has its header outside the file");
    std::unique_ptr<CdxTag> t(new CdxTag(this, off));
    t->info_.name = name;
    t->readHeader();
    tags_.push_back(std::move(t));
  }
  // Keeps the tags in file order of their headers, whatever order the directory lists them in.
  std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a->header_ < b->header_; });
  pager.loaded();
}

// head is the directory's header. Sixteen bytes of each tag header cover the root at 0 and the key
// length at 12, which are all setRoot needs.
void CdxFile::reload(const std::uint8_t* head) {
  dir_->setRoot(le32(head), le16(head + 12));
  // After another station's change, before the step goes on: on a share
  // the tags' headers are read side by side, a round trip for all.
  std::vector<std::array<std::uint8_t, 16>> heads(tags_.size());
  std::vector<std::function<void()>> reads;
  reads.reserve(tags_.size());
  for (std::size_t i = 0; i < tags_.size(); ++i)
    reads.emplace_back([this, &heads, i] { pager_->readExact(tags_[i]->header_, heads[i].data(), heads[i].size()); });
  // The reads run concurrently when the pager can overlap calls. The roots are applied only after
  // every read has finished.
  inParallel(pager_->overlapsCalls(), reads);
  for (std::size_t i = 0; i < tags_.size(); ++i) tags_[i]->setRoot(le32(heads[i].data()), le16(heads[i].data() + 12));
}

std::vector<CdxTag*> CdxFile::tags() const {
  std::vector<CdxTag*> out;
  for (const auto& t : tags_) out.push_back(t.get());
  return out;
}

CdxTag* CdxFile::tag(const std::string& name) const {
  const std::string up = upperAscii(name);
  // A linear scan over the upper-case names.
  for (const auto& t : tags_)
    if (t->info_.name == up) return t.get();
  return nullptr;
}

void CdxFile::layOutRightEdges() {
  // Inserts in key order change the last leaf of a tag and the last key of
  // every node above it. The edges of the tags that grow that way lie on
  // consecutive pages, one tag after the other, so a record's change to all
  // of them goes out in one write. Splits keep edge pages in place
  // (keepRightEdge): only a new root, or a tree built elsewhere, moves them.
  auto& edge = edgeNodes_;
  auto& owners = edgeOwners_;
  edge.clear();
  owners.clear();
  // Only undamaged tags whose latest split was an append take part. owners records where each
  // tag's nodes start in edge.
  for (const auto& t : tags_) {
    if (!t->risingEdge_ || !t->damage_.empty()) continue;
    owners.emplace_back(t.get(), edge.size());
    t->collectRightEdge(edge);
  }
  bool laidOut = true;
  // Already laid out when node k sits at edge[0]->offset + k*kPageSize; three edges at 4096, 4096
  // + kPageSize and 4096 + 2*kPageSize need no move.
  for (std::size_t k = 1; k < edge.size(); ++k)
    laidOut = laidOut && edge[k]->offset == edge[0]->offset + k * kPageSize;
  if (laidOut) return;
  const std::uint32_t base = pager_->allocRun(edge.size());
  auto& freed = edgeFreed_;
  freed.clear();
  for (std::size_t i = 0; i < owners.size(); ++i) {
    const std::size_t from = owners[i].second;
    const std::size_t to = i + 1 < owners.size() ? owners[i + 1].second : edge.size();
    // Each tag moves its own slice of the run, starting at its share of base. Its root becomes the
    // first page of that slice.
    owners[i].first->moveRightEdge(edge.data() + from, to - from,
                                   base + static_cast<std::uint32_t>(from * kPageSize), freed);
  }
  // The old pages are freed only after every tag has moved, so allocRun's run cannot overlap a
  // page still in use.
  for (std::uint32_t off : freed) pager_->freePage(off);
}

CdxTag& CdxFile::addTag(const CdxTagInfo& info, CdxKeyKind kind) {
  const std::string name = upperAscii(info.name);
  if (!validTagName(name)) throw Error(ErrorCode::Invalid, "invalid tag name: " + info.name);
  if (info.keyLen < 1 || info.keyLen > cdx::kMaxKeyLen)
    throw Error(ErrorCode::Invalid,
                "key length " + std::to_string(info.keyLen) + " out of range for tag " + name);
  // The pool holds the key and FOR expressions, each followed by its terminator, within 512 bytes.
  if (info.keyExpr.empty() || info.keyExpr.size() + info.forExpr.size() + 2 > 512)
    throw Error(ErrorCode::Invalid, "key expression of tag " + name + " is empty or too long");
  ChangeGuard g(*pager_);
  // The duplicate check runs under the write lock, so the check and the insert form one change.
  if (tag(name)) throw Error(ErrorCode::Invalid, "tag " + name + " already exists");
  const std::uint32_t header = pager_->allocHeader();
  std::unique_ptr<CdxTag> t(new CdxTag(this, header));
  t->info_ = info;
  t->info_.name = name;
  t->kind_ = kind;
  Node* root = pager_->newNode(true, info.keyLen, t->pad());
  root->root = true;
  t->root_ = root->offset;
  std::uint8_t h[cdx::kHeaderSize] = {};
  putLe32(h, t->root_);
  putLe16(h + 12, static_cast<std::uint32_t>(info.keyLen));
  h[14] = static_cast<std::uint8_t>(0x60 | (info.unique ? 0x01 : 0) | (info.forExpr.empty() ? 0 : 0x08));
  h[15] = 0x01;
  putLe16(h + 502, info.descending ? 1 : 0);
  // The FOR expression follows the key expression's terminator. For the key "NAME", keyLen is 5
  // and the FOR expression starts at h + 517.
  const auto keyLen = static_cast<std::uint32_t>(info.keyExpr.size() + 1);
  putLe16(h + 504, keyLen);
  putLe16(h + 506, static_cast<std::uint32_t>(info.forExpr.size() + 1));
  putLe16(h + 510, keyLen);
  std::memcpy(h + 512, info.keyExpr.data(), info.keyExpr.size());
  std::memcpy(h + 512 + keyLen, info.forExpr.data(), info.forExpr.size());
  pager_->writeHeaderField(header, h, sizeof h);
  const auto dk = dirKey(name);
  // The directory entry's recno is the header offset, which loadDirectory reads back as the tag's
  // location.
  dir_->insert(dk.data(), header);
  tags_.push_back(std::move(t));
  return *tags_.back();
}

void CdxFile::deleteTag(const std::string& name) {
  ChangeGuard g(*pager_);
  CdxTag* t = tag(name);
  if (!t) throw Error(ErrorCode::NotFound, "no tag " + name + " in " + path().toStdString());
  std::vector<std::uint32_t> pages;
  // A tree that cannot be walked frees nothing. Duplicate offsets are removed before freeing, so
  // no page is freed twice.
  try {
    t->rootNode();
    t->collectPages(t->root_, 0, pages);
  } catch (const Error&) {
    pages.clear();  // a damaged tree stays behind as unreachable pages
  }
  std::sort(pages.begin(), pages.end());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  for (std::uint32_t off : pages) pager_->freePage(off);
  // Frees header_ and the page after it.
  pager_->freePage(t->header_);
  pager_->freePage(t->header_ + kPageSize);
  const auto dk = dirKey(t->info_.name);
  // The directory entry is removed by its exact (name key, header offset) pair.
  dir_->remove(dk.data(), t->header_);
  tags_.erase(std::find_if(tags_.begin(), tags_.end(), [t](const auto& p) { return p.get() == t; }));
}

// ---------------------------------------------------------------- sorting

void cdxSortEntries(int keyLen, std::vector<std::uint8_t>& keys, std::vector<std::uint32_t>& recnos) {
  // Sorts the parallel key and recno arrays by (key, recno). Input already strictly ascending is
  // returned unchanged after one pass.
  const std::size_t n = recnos.size();
  const auto kl = static_cast<std::size_t>(keyLen);
  const std::uint8_t* base = keys.data();
  auto less = [&](std::size_t a, std::size_t b) {
    const int c = std::memcmp(base + a * kl, base + b * kl, kl);
    return c != 0 ? c < 0 : recnos[a] < recnos[b];
  };
  // Keys taken in record order are often in key order already (numbers
  // handed out as highest + 1, dates of entry).
  std::size_t i = 1;
  while (i < n && less(i - 1, i)) ++i;
  if (i >= n) return;
  // Compare eight bytes at a time past the prefix every key shares.
  std::size_t common = kl;
  // common ends as the length of the prefix shared by every key. Those bytes cannot decide any
  // comparison, so they are skipped.
  for (std::size_t j = 1; j < n && common > 0; ++j) {
    std::size_t c = 0;
    while (c < common && base[c] == base[j * kl + c]) ++c;
    common = c;
  }
  // Up to 32 key bytes compared as four words; the rest, if any, bytewise.
  struct Item {
    std::uint64_t w[4];
    std::uint32_t recno;
    std::uint32_t index;
  };
  // Packs eight key bytes big-endian, so comparing the integers orders them as memcmp would.
  // Positions past kl read as 0 in every key alike and so change no order.
  auto word = [&](const std::uint8_t* k, std::size_t from) {
    std::uint64_t w = 0;
    for (std::size_t b = from; b < from + 8; ++b) w = (w << 8) | (b < kl ? k[b] : 0);
    return w;
  };
  // For example, kl = 10 and common = 4 give one word and rest = 10, so no byte is compared with
  // memcmp.
  const std::size_t words = std::min<std::size_t>(4, (kl - common + 7) / 8);
  std::vector<Item> items(n);
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint8_t* k = base + j * kl;
    Item& it = items[j];
    for (std::size_t w = 0; w < 4; ++w) it.w[w] = w < words ? word(k, common + 8 * w) : 0;
    it.recno = recnos[j];
    it.index = static_cast<std::uint32_t>(j);
  }
  const std::size_t rest = std::min(kl, common + 32);
  std::sort(items.begin(), items.end(), [base, kl, rest](const Item& a, const Item& b) {
    for (int w = 0; w < 4; ++w)
      if (a.w[w] != b.w[w]) return a.w[w] < b.w[w];
    if (rest < kl) {
      const int c = std::memcmp(base + a.index * kl + rest, base + b.index * kl + rest, kl - rest);
      if (c != 0) return c < 0;
    }
    return a.recno < b.recno;
  });
  // Gathers the keys in sorted order through each item's original index, then swaps the new array
  // in.
  std::vector<std::uint8_t> sorted(keys.size());
  for (std::size_t j = 0; j < n; ++j) {
    std::memcpy(sorted.data() + j * kl, base + items[j].index * kl, kl);
    recnos[j] = items[j].recno;
  }
  keys.swap(sorted);
}

}  // namespace velm::xbase
