#pragma once
// An Env that knows what a power cut (or a kill) would leave: each file's
// bytes as of its last sync and the folder's names as of its last syncDir,
// plus the writes and name changes made since. At each sync point (and at the
// writes a test picks) it hands a crash state to `onCut`: the files as the
// disk may hold them after the cut, in each of the ways listed in `cuts`, as
// LevelDB's fault-injection Env and the block-level crash studies build them.
//
// It runs over memory by default, or over another Env (the real file system
// under a temporary folder, for code that names real paths); files that were
// there before it are taken as on the disk. A crash state names files by the
// paths the code used: `writeState` lays one out under another folder, so the
// next run can be tried on it.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "xbase/cdx_pager.h"
#include "xbase/env.h"

namespace velm::testing {

namespace detail {
struct MemoryEnvHolder {
  std::unique_ptr<xbase::Env> mem;
};
}  // namespace detail

class PowerCutEnv : private detail::MemoryEnvHolder, public xbase::EnvWrapper {
 public:
  enum class Cut {
    ForgetAll,     // nothing unsynced reached the disk
    RandomSubset,  // any of the unsynced writes did, and a prefix of the name changes
    TearLast,      // all did, but the last write only up to a 512-byte boundary
    KeepAll,       // a killed process: the kernel holds everything it was given
  };
  using Files = std::map<QString, QByteArray>;
  std::function<void(const Files&, Cut, const std::string& where)> onCut;
  // The crash states made at each cut point.
  std::vector<Cut> cuts{Cut::ForgetAll, Cut::RandomSubset, Cut::TearLast};
  // A cut before each write as well, one write in `n` (0: none).
  int cutWritesOneIn = 0;
  // Its files say their calls may go out together, as a share's do
  // (File::overlapsCalls): the engine then sends some from several threads,
  // which this Env takes one at a time in whatever order they come.
  bool callsTogether = false;

  PowerCutEnv() : MemoryEnvHolder{xbase::newMemoryEnv()}, EnvWrapper(*mem), rng_(7) {}
  explicit PowerCutEnv(xbase::Env& inner, unsigned seed = 7) : EnvWrapper(inner), rng_(seed) {}

  static const char* name(Cut c) {
    switch (c) {
      case Cut::ForgetAll: return "power cut (nothing unsynced kept)";
      case Cut::RandomSubset: return "power cut (some unsynced writes kept)";
      case Cut::TearLast: return "power cut (last write torn)";
      case Cut::KeepAll: return "kill";
    }
    return "";
  }

  // Everything written so far is on the disk (the state a test starts from).
  void settle() {
    for (auto& [id, node] : nodes_) node.pending.clear(), node.durable = current(id);
    durableNames_ = names_;
    dirOps_.clear();
  }
  int cuts_made() const { return cuts_; }
  // Over the real file system: the files already in `dir` (not its
  // subfolders) taken as on the disk now, so that crash states hold the ones
  // the code never touches too.
  void adoptFolder(const QString& dir) {
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
      const QString path = QDir(dir).filePath(name);
      if (!names_.count(path)) adopt(path);
    }
  }

  std::unique_ptr<xbase::File> open(const QString& path, xbase::OpenMode mode) override {
    auto f = target().open(path, mode);
    return std::make_unique<CutFile>(std::move(f), *this, idOf(path));
  }
  std::unique_ptr<xbase::File> create(const QString& path) override {
    const bool known = names_.count(path) || adopt(path);
    auto f = target().create(path);
    int id;
    if (known) {
      id = names_.at(path);
      nodes_[id].pending.push_back({Op::Truncate, 0, {}});
    } else {
      id = nextId_++;
      nodes_[id];
      names_[path] = id;
      dirOps_.push_back({DirOp::Create, path, {}, id});
    }
    return std::make_unique<CutFile>(std::move(f), *this, id);
  }
  void remove(const QString& path) override {
    if (!names_.count(path)) adopt(path);
    target().remove(path);
    if (names_.erase(path)) dirOps_.push_back({DirOp::Remove, path, {}, 0});
  }
  void rename(const QString& from, const QString& to) override {
    if (!names_.count(to)) adopt(to);
    const int id = idOf(from);
    target().rename(from, to);
    names_.erase(from);
    names_[to] = id;
    dirOps_.push_back({DirOp::Rename, from, to, id});
  }
  void syncDir(const QString& path) override {
    cutHere("syncDir " + path.toStdString());
    durableNames_ = names_;
    dirOps_.clear();
  }

  // Lays a crash state out under `toDir`: each file named under `fromDir`
  // goes to the same relative name there (folders made as needed); files
  // elsewhere are left out. `toDir` is emptied first.
  static void writeState(const Files& files, const QString& fromDir, const QString& toDir) {
    QDir(toDir).removeRecursively();
    QDir().mkpath(toDir);
    const QString from = QDir::cleanPath(fromDir) + QLatin1Char('/');
    for (const auto& [name, bytes] : files) {
      const QString clean = QDir::cleanPath(name);
      if (!clean.startsWith(from)) continue;
      const QString to = QDir(toDir).filePath(clean.mid(from.size()));
      QDir().mkpath(QFileInfo(to).path());
      QFile f(to);
      if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
  }
  // The same into an Env over memory, under the same names.
  static std::unique_ptr<xbase::Env> memoryState(const Files& files) {
    auto env = xbase::newMemoryEnv();
    for (const auto& [name, bytes] : files)
      env->create(name)->writeAt(0, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return env;
  }

 private:
  enum class Op { Write, Truncate };
  struct Pending {
    Op op;
    std::uint64_t off;
    QByteArray bytes;
  };
  struct Node {
    QByteArray durable;
    std::vector<Pending> pending;
  };
  struct DirOp {
    enum Kind { Create, Remove, Rename } kind;
    QString a, b;
    int id;
  };

  class CutFile : public xbase::FileWrapper {
   public:
    CutFile(std::unique_ptr<xbase::File> f, PowerCutEnv& env, int id)
        : FileWrapper(std::move(f)), env_(env), id_(id) {}
    bool overlapsCalls() override { return env_.callsTogether; }
    std::size_t readAt(std::uint64_t off, void* buf, std::size_t n) override {
      const std::lock_guard one(env_.mutex_);
      return FileWrapper::readAt(off, buf, n);
    }
    std::uint64_t size() override {
      const std::lock_guard one(env_.mutex_);
      return FileWrapper::size();
    }
    void writeAt(std::uint64_t off, const void* buf, std::size_t n) override {
      const std::lock_guard one(env_.mutex_);
      if (env_.cutWritesOneIn > 0 && env_.rng_() % env_.cutWritesOneIn == 0)
        env_.cutHere("before a write of " + path().toStdString());
      FileWrapper::writeAt(off, buf, n);
      env_.nodes_[id_].pending.push_back(
          {Op::Write, off, QByteArray(static_cast<const char*>(buf), static_cast<qsizetype>(n))});
    }
    void truncate(std::uint64_t size) override {
      const std::lock_guard one(env_.mutex_);
      FileWrapper::truncate(size);
      env_.nodes_[id_].pending.push_back({Op::Truncate, size, {}});
    }
    void sync() override {
      const std::lock_guard one(env_.mutex_);
      env_.cutHere("sync " + path().toStdString());
      Node& n = env_.nodes_[id_];
      n.pending.clear();
      n.durable = env_.current(id_);
    }

   private:
    PowerCutEnv& env_;
    int id_;
  };

  std::recursive_mutex mutex_;

  // A file that was there before this Env saw it: on the disk as it is.
  bool adopt(const QString& path) {
    if (!target().exists(path)) return false;
    const int id = nextId_++;
    names_[path] = id;
    durableNames_[path] = id;
    nodes_[id].durable = current(id);
    return true;
  }
  int idOf(const QString& path) {
    if (!names_.count(path)) adopt(path);
    return names_.at(path);
  }

  QByteArray current(int id) {
    for (const auto& [name, n] : names_)
      if (n == id) {
        auto f = target().open(name, xbase::OpenMode::ReadOnly);
        QByteArray b(static_cast<qsizetype>(f->size()), '\0');
        f->readExact(0, b.data(), static_cast<std::size_t>(b.size()));
        return b;
      }
    return nodes_[id].durable;  // no longer named: what it had
  }

  static void apply(QByteArray& b, const Pending& p, std::size_t keep) {
    if (p.op == Op::Truncate) {
      b.resize(static_cast<qsizetype>(p.off));
      return;
    }
    const auto end = static_cast<qsizetype>(p.off + keep);
    if (b.size() < end) b.resize(end, '\0');
    std::memcpy(b.data() + p.off, p.bytes.constData(), keep);
  }

  QByteArray image(int id, Cut cut) {
    const Node& n = nodes_[id];
    QByteArray b = n.durable;
    for (std::size_t i = 0; i < n.pending.size(); ++i) {
      const Pending& p = n.pending[i];
      if (cut == Cut::ForgetAll) break;
      if (cut == Cut::RandomSubset && rng_() % 2) continue;
      std::size_t keep = static_cast<std::size_t>(p.bytes.size());
      if (cut == Cut::TearLast && i + 1 == n.pending.size() && p.op == Op::Write) {
        // Up to the first 512-byte boundary the write crosses.
        const std::uint64_t boundary = (p.off / 512 + 1) * 512;
        keep = static_cast<std::size_t>(std::min<std::uint64_t>(keep, boundary - p.off));
        if (keep == static_cast<std::size_t>(p.bytes.size())) keep = 0;  // within one sector: lost whole
      }
      apply(b, p, keep);
    }
    return b;
  }

  void cutHere(const std::string& where) {
    if (!onCut) return;
    for (Cut cut : cuts) {
      std::map<QString, int> names = durableNames_;
      const std::size_t kept = cut == Cut::ForgetAll      ? 0
                               : cut == Cut::RandomSubset ? rng_() % (dirOps_.size() + 1)
                                                          : dirOps_.size();
      for (std::size_t i = 0; i < kept; ++i) {
        const DirOp& d = dirOps_[i];
        if (d.kind == DirOp::Create) names[d.a] = d.id;
        if (d.kind == DirOp::Remove) names.erase(d.a);
        if (d.kind == DirOp::Rename) names.erase(d.a), names[d.b] = d.id;
      }
      Files files;
      for (const auto& [name, id] : names) files[name] = image(id, cut);
      ++cuts_;
      auto hook = std::move(onCut);  // the check writes nothing here, but may not cut again
      // Perhaps in a thread sending a commit's calls for another: the check
      // is a station of its own.
      const xbase::ActingForThread asItself(std::this_thread::get_id());
      hook(files, cut, where);
      onCut = std::move(hook);
    }
  }

  std::mt19937 rng_;
  std::map<int, Node> nodes_;
  std::map<QString, int> names_, durableNames_;
  std::vector<DirOp> dirOps_;
  int nextId_ = 1;
  int cuts_ = 0;
};

}  // namespace velm::testing
