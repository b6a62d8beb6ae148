#pragma once
// Index pages kept by the process between openings of an index file.
//
// Windows open their tables afresh, so each would read an index from its
// root down again: a round trip per level on a network share. The store
// keeps the pages every shared user of the process read, by file (its Env
// and path) and by the change count they were read under. A user that finds
// the count as the store has it takes the page from here; one that finds
// another count starts the file's pages over. Writers of the process carry
// their own change over (the pages they wrote, the count they left), so the
// next opening after a save reads nothing again.
//
// Only the change count tells whether a page is still good: writers count
// every change (exclusive users at their first write, new files from a
// random count), so a file rebuilt or written exclusively meanwhile does not
// show the count the store holds. A name an Env makes, removes or renames
// loses its pages at once.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "xbase/cdx_page.h"
#include "xbase/env.h"

namespace velm::xbase {

class PageStore {
 public:
  // The store shared by every index the process opens: a few megabytes.
  static PageStore& process();
  explicit PageStore(std::size_t budgetBytes);
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  // Copies the page at `off` as of change count `count` to `out`; false when
  // the store does not have it.
  bool get(const Env& env, const QString& path, std::uint32_t count, std::uint32_t off, std::uint8_t* out);
  // A page read under change count `count`. Pages of another count go.
  void put(const Env& env, const QString& path, std::uint32_t count, std::uint32_t off, const std::uint8_t* page);
  // A change of ours took the file from count `from` to `to`: `pages` are
  // the pages it wrote (offset and kPageSize bytes each), `overwritten` the
  // stretches it wrote otherwise (offset and length). Every other page kept
  // under `from` is still good.
  void advance(const Env& env, const QString& path, std::uint32_t from, std::uint32_t to,
               const std::vector<std::pair<std::uint32_t, const std::uint8_t*>>& pages,
               const std::vector<std::pair<std::uint64_t, std::size_t>>& overwritten);
  // Everything kept of the file (written without counting, or rebuilt).
  void forget(const Env& env, const QString& path);
  // Everything kept under this name in any Env: a file made, removed or
  // renamed there. The Envs call it, so a file that takes the name of
  // another (or an Env made where an earlier one was) never finds that
  // file's pages, whatever its count.
  void forgetName(const QString& path);

  std::size_t bytes() const;
  std::size_t budget() const { return budget_; }

 private:
  struct Slot;
  using Key = std::pair<const Env*, QString>;
  struct Entry {
    Key key;
    std::uint32_t count = 0;
    std::unordered_map<std::uint32_t, std::list<Slot>::iterator> pages;
  };
  struct Slot {
    Entry* entry;
    std::uint32_t off;
    std::uint8_t bytes[cdx::kPageSize];
  };
  Entry& entryFor(const Env& env, const QString& path, std::uint32_t count);
  void store(Entry& e, std::uint32_t off, const std::uint8_t* page);
  void drop(Entry& e, std::uint32_t off);
  void clear(Entry& e);

  mutable std::mutex mutex_;
  std::size_t budget_;
  std::map<Key, Entry> files_;
  std::list<Slot> lru_;  // most recently used first
};

}  // namespace velm::xbase
