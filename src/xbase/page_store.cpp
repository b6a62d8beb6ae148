/*
 * Keeps copies of index pages in one most-recently-used-first list shared by every file. Each
 * file's Entry maps page offsets to list slots and records the change count those pages were read
 * under. The public methods take mutex_ and then work through entryFor, store, drop and clear,
 * which rely on that lock being held. Once the slots would exceed the budget, store() reuses the
 * least recently used slot and erases a file left with no pages.
 */
#include "xbase/page_store.h"

#include <cstring>

namespace velm::xbase {

PageStore& PageStore::process() {
  // Enough for the upper levels and the hot leaves of every index a day's
  // windows open; a page is half a kilobyte. Never destroyed: tables held
  // by other statics still close through it at exit.
  static PageStore* store = new PageStore(4u << 20);
  return *store;
}

PageStore::PageStore(std::size_t budgetBytes) : budget_(budgetBytes) {}

// Creates the file's entry on first use; a caller with a different count empties it, so pages of
// two counts never mix.
PageStore::Entry& PageStore::entryFor(const Env& env, const QString& path, std::uint32_t count) {
  const Key key(&env, path);
  auto f = files_.find(key);
  if (f == files_.end()) {
    f = files_.emplace(key, Entry()).first;
    f->second.key = key;
    f->second.count = count;
  }
  Entry& e = f->second;
  if (e.count != count) {
    clear(e);
    e.count = count;
  }
  return e;
}

void PageStore::clear(Entry& e) {
  // List slots go first, while the map still holds their iterators.
  for (auto& [off, it] : e.pages) lru_.erase(it);
  e.pages.clear();
}

void PageStore::drop(Entry& e, std::uint32_t off) {
  const auto it = e.pages.find(off);
  if (it == e.pages.end()) return;
  lru_.erase(it->second);
  e.pages.erase(it);
}

void PageStore::store(Entry& e, std::uint32_t off, const std::uint8_t* page) {
  auto it = e.pages.find(off);
  if (it != e.pages.end()) {
    // A page already kept moves to the front, and its bytes are overwritten below.
    lru_.splice(lru_.begin(), lru_, it->second);
  } else {
    // A budget smaller than one slot keeps nothing.
    if (budget_ < sizeof(Slot)) return;
    // With a budget of 8 slots and 8 already in use, the ninth page takes the last slot instead of
    // growing the list.
    if ((lru_.size() + 1) * sizeof(Slot) > budget_) {
      // The least recently used goes, and its slot is used again.
      Slot& last = lru_.back();
      Entry* owner = last.entry;
      owner->pages.erase(last.off);
      lru_.splice(lru_.begin(), lru_, std::prev(lru_.end()));
      // The entry being stored into is never erased, because e still refers to it.
      if (owner != &e && owner->pages.empty()) {
        const Key gone = owner->key;  // a file no longer read
        files_.erase(gone);
      }
    } else {
      lru_.emplace_front();
    }
    lru_.front().entry = &e;
    lru_.front().off = off;
    it = e.pages.emplace(off, lru_.begin()).first;
  }
  std::memcpy(it->second->bytes, page, cdx::kPageSize);
}

bool PageStore::get(const Env& env, const QString& path, std::uint32_t count, std::uint32_t off, std::uint8_t* out) {
  const std::lock_guard<std::mutex> held(mutex_);
  const auto f = files_.find(Key(&env, path));
  if (f == files_.end() || f->second.count != count) return false;
  const auto it = f->second.pages.find(off);
  if (it == f->second.pages.end()) return false;
  lru_.splice(lru_.begin(), lru_, it->second);
  std::memcpy(out, it->second->bytes, cdx::kPageSize);
  return true;
}

void PageStore::put(const Env& env, const QString& path, std::uint32_t count, std::uint32_t off,
                    const std::uint8_t* page) {
  const std::lock_guard<std::mutex> held(mutex_);
  store(entryFor(env, path, count), off, page);
}

void PageStore::advance(const Env& env, const QString& path, std::uint32_t from, std::uint32_t to,
                        const std::vector<std::pair<std::uint32_t, const std::uint8_t*>>& pages,
                        const std::vector<std::pair<std::uint64_t, std::size_t>>& overwritten) {
  const std::lock_guard<std::mutex> held(mutex_);
  const auto f = files_.find(Key(&env, path));
  if (f == files_.end()) return;
  Entry& e = f->second;
  if (e.count != from) {
    // Kept under a count this change did not start from: none of it is
    // known to be good.
    clear(e);
    // Everything is dropped and the entry continues under the new count, so pages put later under
    // `to` are kept.
    e.count = to;
    return;
  }
  e.count = to;
  for (const auto& [off, len] : overwritten) {
    // Rounds down to a page boundary: with 512-byte pages, the stretch at 8 of length 4 drops page
    // 0, and the stretch at 1536 of length 512 drops page 1536 only.
    const std::uint64_t first = off / cdx::kPageSize * cdx::kPageSize;
    for (std::uint64_t p = first; p < off + len; p += cdx::kPageSize) drop(e, static_cast<std::uint32_t>(p));
  }
  // Written pages are stored after the drops, so a page that was both overwritten and written
  // keeps its new bytes.
  for (const auto& [off, page] : pages) store(e, off, page);
}

void PageStore::forget(const Env& env, const QString& path) {
  const std::lock_guard<std::mutex> held(mutex_);
  const auto f = files_.find(Key(&env, path));
  if (f == files_.end()) return;
  clear(f->second);
  files_.erase(f);
}

void PageStore::forgetName(const QString& path) {
  const std::lock_guard<std::mutex> held(mutex_);
  for (auto f = files_.begin(); f != files_.end();) {
    // Matches the path in every Env's key, not just one.
    if (f->first.second == path) {
      clear(f->second);
      f = files_.erase(f);
    } else {
      ++f;
    }
  }
}

std::size_t PageStore::bytes() const {
  const std::lock_guard<std::mutex> held(mutex_);
  // Counts whole slots, bookkeeping included, the same measure store() holds against the budget.
  return lru_.size() * sizeof(Slot);
}

}  // namespace velm::xbase
