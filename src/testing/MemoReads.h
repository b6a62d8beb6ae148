#pragma once
// The real file system with every read of a memo file (.fpt) counted. The
// memo files map nothing, so each read the engine makes of them is a counted
// call; tables and indexes are left as the engine maps them.
#include <atomic>
#include <memory>

#include "xbase/env.h"

namespace velm::testing {

class MemoReads : public xbase::Env {
 public:
  std::atomic<long> reads{0};

  std::unique_ptr<xbase::File> open(const QString& path, xbase::OpenMode mode) override {
    return counted(path, posix()->open(path, mode));
  }
  std::unique_ptr<xbase::File> create(const QString& path) override {
    return counted(path, posix()->create(path));
  }
  bool exists(const QString& path) override { return posix()->exists(path); }
  void remove(const QString& path) override { posix()->remove(path); }
  void rename(const QString& from, const QString& to) override { posix()->rename(from, to); }
  void sleepMs(int ms) override { posix()->sleepMs(ms); }

 private:
  class CountedFile : public xbase::File {
   public:
    CountedFile(std::unique_ptr<xbase::File> inner, std::atomic<long>& reads)
        : inner_(std::move(inner)), reads_(reads) {}
    std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
      ++reads_;
      return inner_->readAt(off, buf, n);
    }
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override { inner_->writeAt(off, buf, n); }
    std::uint64_t size() override { return inner_->size(); }
    void truncate(std::uint64_t size) override { inner_->truncate(size); }
    void sync() override { inner_->sync(); }
    bool tryLock(std::uint64_t off, std::uint64_t len, xbase::LockKind kind) override {
      return inner_->tryLock(off, len, kind);
    }
    void unlock(std::uint64_t off, std::uint64_t len) override { inner_->unlock(off, len); }
    const QString& path() const override { return inner_->path(); }

   private:
    std::unique_ptr<xbase::File> inner_;
    std::atomic<long>& reads_;
  };

  std::unique_ptr<xbase::File> counted(const QString& path, std::unique_ptr<xbase::File> f) {
    if (!path.endsWith(".fpt", Qt::CaseInsensitive)) return f;
    return std::make_unique<CountedFile>(std::move(f), reads);
  }
};

}  // namespace velm::testing
