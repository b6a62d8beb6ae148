#pragma once
// The standard files, whose first write to a file whose name ends with a
// given text fails once the test arms it: a dropped share or a full disk
// in the middle of a commit. `share`: its files send their calls side by
// side, as a share's do.
#include <atomic>
#include <memory>
#include <utility>

#include <QString>

#include "xbase/env.h"

namespace velm::testing {

class WriteFailsOnce final : public xbase::EnvWrapper {
 public:
  explicit WriteFailsOnce(QString failing, bool share = false)
      : EnvWrapper(*xbase::Env::posixUnmapped()), failing_(std::move(failing)), share_(share) {}
  std::unique_ptr<xbase::File> open(const QString& path, xbase::OpenMode mode) override {
    return std::make_unique<Failing>(target().open(path, mode), *this);
  }
  std::unique_ptr<xbase::File> create(const QString& path) override {
    return std::make_unique<Failing>(target().create(path), *this);
  }
  std::atomic<bool> armed{false};

 private:
  class Failing final : public xbase::FileWrapper {
   public:
    Failing(std::unique_ptr<xbase::File> f, WriteFailsOnce& env) : FileWrapper(std::move(f)), env_(env) {}
    bool overlapsCalls() override { return env_.share_; }
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
      if (path().endsWith(env_.failing_) && env_.armed.exchange(false))
        throw xbase::Error(xbase::ErrorCode::Io, "injected write fault on " + path().toStdString());
      FileWrapper::writeAt(off, buf, n);
    }

   private:
    WriteFailsOnce& env_;
  };
  QString failing_;
  bool share_;
};

}  // namespace velm::testing
