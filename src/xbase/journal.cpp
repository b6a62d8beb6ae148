#include "xbase/journal.h"

#include <algorithm>
#include <cstring>

#include "xbase/coding.h"

namespace velm::xbase {

namespace {

constexpr char kMagic[8] = {'V', 'L', 'M', 'J', 'R', 'N', 'L', '1'};
constexpr std::size_t kHeader = 32;
constexpr std::uint32_t kDone = 0;
constexpr std::uint32_t kActive = 1;

// Recognises a journal whose write was cut short; not meant to resist
// anyone forging one. Eight bytes a step: the journal of a shared append is
// written on every row.
std::uint64_t checksum(const std::uint8_t* p, std::size_t n, std::uint64_t seed) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = seed ^ (n * kMul);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 31;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * kMul;
  h ^= h >> 29;
  return h * kMul;
}

std::size_t padded(std::size_t n) { return (n + 7) & ~std::size_t(7); }

void appendName(std::vector<std::uint8_t>& buf, const std::string& name) {
  const std::size_t at = buf.size();
  buf.resize(at + padded(4 + name.size()), 0);
  putLe32(buf.data() + at, static_cast<std::uint32_t>(name.size()));
  std::memcpy(buf.data() + at + 4, name.data(), name.size());
}

}  // namespace

bool DoneOrder::await(std::size_t i) {
  std::unique_lock lock(mutex_);
  for (std::size_t j = 0; j < i; ++j) {
    passed_.wait(lock, [&] { return state_[j] != kPending; });
    if (state_[j] == kFailed) return false;
  }
  return true;
}

void DoneOrder::pass(std::size_t i, bool done) {
  {
    const std::lock_guard lock(mutex_);
    if (state_[i] != kPending) return;
    state_[i] = done ? kDone : kFailed;
  }
  passed_.notify_all();
}

void DoneTurn::awaitOrThrow() const {
  if (!await()) throw Error(ErrorCode::Io, kEarlierCommitFailed);
}

void DoneTurn::writeInTurn(const std::function<void()>& write) const {
  try {
    awaitOrThrow();
    write();
  } catch (...) {
    pass(false);
    throw;
  }
  pass(true);
}

QString Journal::pathFor(const QString& indexPath) { return indexPath + QStringLiteral("-journal"); }

Journal::Journal(std::unique_ptr<File> file, QString indexPath)
    : file_(std::move(file)), indexPath_(std::move(indexPath)) {
  // The size only matters where the file maps: on a share, where nothing
  // does, every opening of a table saves a round trip.
  head_ = file_->mapHeader(kHeader);
  if (head_) size_ = file_->size();
}

void Journal::mapHeader() {
  if (!head_ && size_ >= kHeader) head_ = file_->mapHeader(kHeader);
}

std::unique_ptr<Journal> Journal::open(Env& env, const QString& indexPath, bool writable, bool create) {
  const QString path = pathFor(indexPath);
  std::unique_ptr<File> f;
  // Opened straight away: a missing journal is the open's NotFound, not a
  // look-up first (a round trip more on a share).
  try {
    f = env.open(path, writable ? OpenMode::ReadWrite : OpenMode::ReadOnly);
  } catch (const Error& e) {
    if (e.code() != ErrorCode::NotFound) throw;
  }
  bool made = false;
  if (!f) {
    if (!create || !writable) return nullptr;
    f = env.create(path);
    made = true;
  }
  auto journal = std::unique_ptr<Journal>(new Journal(std::move(f), indexPath));
  // A new journal: a header marked done. One shorter than that (its maker
  // died making it) reads as done too, and its first change writes the
  // header whole.
  if (made) {
    std::uint8_t h[kHeader] = {};
    std::memcpy(h, kMagic, sizeof kMagic);
    journal->file_->writeAt(0, h, sizeof h);
    journal->size_ = kHeader;
    journal->mapHeader();
    // A journal whose name a power cut takes away would leave the changes
    // it covers unprotected.
    journal->file_->sync();
    env.syncDir(path);
  }
  return journal;
}

bool Journal::hot() {
  std::uint8_t s[4];
  if (head_) {
    std::memcpy(s, head_ + 8, 4);
  } else if (file_->readAt(8, s, 4) != 4) {
    return false;
  }
  return le32(s) != kDone;
}

std::uint64_t Journal::generationOf(File& index) {
  std::uint8_t g[8] = {};
  return index.readAt(kGenerationOffset, g, sizeof g) == sizeof g ? le64(g) : 0;
}

void Journal::begin(std::uint64_t indexSize, std::uint64_t generation, const std::string& tableName,
                    const std::string& memoName) {
  buf_.assign(kHeader, 0);
  putLe64(buf_.data() + 24, generation);
  appendName(buf_, tableName);
  appendName(buf_, memoName);
  const std::size_t at = buf_.size();
  buf_.resize(at + 8);
  putLe64(buf_.data() + at, indexSize);
}

void Journal::add(const BeforeImage& image) {
  const std::size_t at = buf_.size();
  buf_.resize(at + 16 + padded(image.size), 0);
  std::uint8_t* p = buf_.data() + at;
  p[0] = static_cast<std::uint8_t>(image.file);
  putLe32(p + 4, static_cast<std::uint32_t>(image.size));
  putLe64(p + 8, image.off);
  std::memcpy(p + 16, image.bytes, image.size);
}

void Journal::write(bool sync) {
  std::uint8_t* h = buf_.data();
  std::memcpy(h, kMagic, sizeof kMagic);
  putLe32(h + 8, kActive);
  putLe32(h + 12, static_cast<std::uint32_t>(buf_.size() - kHeader));
  putLe64(h + 16, checksum(h + kHeader, buf_.size() - kHeader, le32(h + 12) ^ le64(h + 24)));
  // One write of header and body together: cut short anywhere, the checksum
  // no longer matches. On a local file system through a mapping of the
  // file, grown ahead so it is remapped seldom.
  std::uint8_t* map = sync ? nullptr : file_->mapFile(buf_.size());
  if (map && size_ < buf_.size()) {
    // Another writer may have grown it meanwhile: it never shrinks, since
    // others write through their mappings up to the size they know.
    size_ = file_->size();
    if (size_ < buf_.size()) {
      size_ = std::max<std::uint64_t>({buf_.size(), size_ * 2, 64 << 10});
      file_->truncate(size_);
    }
    map = file_->mapFile(size_);
  }
  if (map) {
    std::memcpy(map + kHeader, h + kHeader, buf_.size() - kHeader);
    std::memcpy(map, h, kHeader);
  } else if (sync) {
    file_->writeDurably(0, h, buf_.size());
  } else {
    file_->writeAt(0, h, buf_.size());
  }
  size_ = std::max<std::uint64_t>(size_, buf_.size());
  mapHeader();
}

void Journal::writeState(std::uint32_t state) {
  std::uint8_t s[4];
  putLe32(s, state);
  if (head_)
    std::memcpy(head_ + 8, s, 4);
  else
    file_->writeAt(8, s, 4);
}

void Journal::done(bool sync) {
  if (sync && !head_) {
    // The commit point: on a share one write-through request, not two.
    std::uint8_t s[4];
    putLe32(s, kDone);
    file_->writeDurably(8, s, 4);
    return;
  }
  writeState(kDone);
  if (sync) file_->sync();
}

void Journal::wipe(bool sync) {
  const std::uint64_t end = file_->size();
  std::uint8_t h[kHeader] = {};
  std::memcpy(h, kMagic, sizeof kMagic);
  putLe64(h + 16, checksum(nullptr, 0, 0));
  file_->writeAt(0, h, sizeof h);
  const std::vector<std::uint8_t> zeros(std::min<std::uint64_t>(end, 64 << 10), 0);
  for (std::uint64_t at = kHeader; at < end; at += zeros.size())
    file_->writeAt(at, zeros.data(), static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), end - at)));
  if (sync) file_->sync();
}

namespace {

struct Entry {
  JournalFile file;
  std::uint64_t off;
  const std::uint8_t* bytes;
  std::size_t size;
};

// The body of a journal: the names of the table's files, the index's size
// before the change and the before-images. False when it does not parse.
bool parseBody(const std::vector<std::uint8_t>& body, std::string (&names)[2], std::uint64_t& indexSize,
               std::vector<Entry>& entries) {
  const std::size_t len = body.size();
  std::size_t at = 0;
  for (std::string& name : names) {
    if (at + 4 > len) return false;
    const std::uint32_t n = le32(body.data() + at);
    if (at + padded(4 + std::size_t(n)) > len) return false;
    name.assign(reinterpret_cast<const char*>(body.data() + at + 4), n);
    at += padded(4 + std::size_t(n));
  }
  if (at + 8 > len) return false;
  indexSize = le64(body.data() + at);
  at += 8;
  while (at < len) {
    if (at + 16 > len) return false;
    const std::uint8_t* p = body.data() + at;
    const std::uint32_t n = le32(p + 4);
    if (p[0] > 2 || at + 16 + padded(n) > len) return false;
    entries.push_back({static_cast<JournalFile>(p[0]), le64(p + 8), p + 16, n});
    at += 16 + padded(n);
  }
  return true;
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::size_t>> Journal::indexWrites(std::uint64_t generation) {
  // One read for the header and, most often, the whole body (a save's
  // journal is a few pages). Not the file's size: it keeps the length of
  // the longest change it ever held, and is read at every lock after
  // another station's change.
  std::vector<std::uint8_t> buf(std::size_t(16) << 10);
  const std::size_t got = file_->readAt(0, buf.data(), buf.size());
  if (got < kHeader || std::memcmp(buf.data(), kMagic, sizeof kMagic) != 0) return {};
  const std::uint32_t len = le32(buf.data() + 12);
  if (le64(buf.data() + 24) != generation) return {};
  std::vector<std::uint8_t> body(len);
  const std::size_t first = std::min<std::size_t>(len, got - kHeader);
  std::memcpy(body.data(), buf.data() + kHeader, first);
  if (first < len && file_->readAt(kHeader + first, body.data() + first, len - first) != len - first) return {};
  if (checksum(body.data(), len, len ^ generation) != le64(buf.data() + 16)) return {};
  std::string names[2];
  std::uint64_t indexSize = 0;
  std::vector<Entry> entries;
  if (!parseBody(body, names, indexSize, entries)) return {};
  std::vector<std::pair<std::uint64_t, std::size_t>> writes;
  for (const Entry& e : entries)
    if (e.file == JournalFile::Index) writes.emplace_back(e.off, e.size);
  return writes;
}

bool Journal::rollback(Env& env, File& index, bool sync) {
  std::uint8_t h[kHeader];
  if (file_->readAt(0, h, kHeader) != kHeader || std::memcmp(h, kMagic, sizeof kMagic) != 0 ||
      le32(h + 8) == kDone)
    return false;
  const std::uint32_t len = le32(h + 12);
  const std::uint64_t generation = le64(h + 24);
  std::vector<std::uint8_t> body(len);
  const bool whole = file_->readAt(kHeader, body.data(), len) == len &&
                     checksum(body.data(), len, len ^ generation) == le64(h + 16);
  std::vector<Entry> entries;
  std::string names[2];
  std::uint64_t indexSize = 0;
  const bool parsed = whole && parseBody(body, names, indexSize, entries);
  if (!parsed || generation != generationOf(index)) {
    // Torn: its writer died before touching anything. Of another
    // generation: the files it was written for were replaced since.
    done(sync);
    return false;
  }
  const int slash = indexPath_.lastIndexOf('/');
  const QString dir = slash >= 0 ? indexPath_.left(slash + 1) : QString();
  std::unique_ptr<File> others[2];
  auto fileOf = [&](JournalFile f) -> File& {
    if (f == JournalFile::Index) return index;
    const int i = f == JournalFile::Table ? 0 : 1;
    if (!others[i]) {
      if (names[i].empty())
        throw Error(ErrorCode::Corrupt, "the journal of " + indexPath_.toStdString() + " names no file");
      others[i] = env.open(dir + QString::fromStdString(names[i]), OpenMode::ReadWrite);
    }
    return *others[i];
  };
  // Last first: where a change wrote the same bytes twice, the first image
  // is what they held before it.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it)
    fileOf(it->file).writeAt(it->off, it->bytes, it->size);
  if (indexSize > 0 && index.size() > indexSize) index.truncate(indexSize);
  if (sync) {
    index.sync();
    for (auto& f : others)
      if (f) f->sync();
  }
  done(sync);
  return true;
}

}  // namespace velm::xbase
