/*
 * Keeps a list of text records in a file of fixed-size blocks, one record per block, padded with
 * zero bytes, and loads and saves that file. Loading reads block by block and cuts each record at
 * its first zero byte. Saving checks every record, writes the blocks to a new temporary file
 * beside the target, syncs it and renames it over the target, so the file holds either the old
 * content or the new. RecordFile keeps the records in memory and refuses to save before Load, or
 * after a Load that found the file unreadable, so such a file is never overwritten.
 */
#include "RecordFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Log.h"

namespace orvik {
namespace {

constexpr std::string_view kLog = "records";
// A save writes ".NAME.new-XXXXXX" beside NAME (mkstemp fills in the six characters).
constexpr std::string_view kTempInfix = ".new-";
// The six 'X' characters mkostemp requires; RemoveStaleTemporaries matches names by this same
// length.
constexpr std::size_t kTempRandomLength = 6;

// Closes a descriptor when it goes out of scope, unless released.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // release hands over the descriptor and leaves -1, so the destructor does not close it a second
  // time.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string RecordOfBlock(const std::uint8_t* data, std::size_t size) {
  // A record ends at the block's first zero byte, or fills the block if it has none. A short last
  // block, from a file whose length is not a whole number of blocks, still gives its bytes.
  const void* nul = std::memchr(data, 0, size);
  const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
  return std::string(reinterpret_cast<const char*>(data), length);
}

// Fills buf from the descriptor until it is full or the file ends; -1 on a read error.
ssize_t ReadBlock(int fd, std::uint8_t* buf, std::size_t size) {
  // Short reads are added up until the block is full, so a count below size means the file ended;
  // EINTR restarts the read.
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buf + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool WriteAll(int fd, std::string_view bytes) {
  // A write may take only part of the bytes, so the loop sends the rest; EINTR retries.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder and the file name of a path ("." for a bare name).
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // "/x" splits into "/" and "x", and "a/b" into "a" and "b". "dir/" gives an empty name, which
  // SaveRecords refuses.
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Only letters and digits count as a filled-in name, so a file that merely starts with the prefix
// is left alone.
bool IsTempRandomChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Removes the temporaries that saves of this file left behind when they were killed: they hold
// the same personal data as the file itself.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name) {
  // For the name "sms" the prefix is ".sms.new-", which matches ".sms.new-Ab12Cd" but not
  // ".sms.new-Ab12" or ".sms.new-Ab12Cd9".
  const std::string prefix = "." + name + std::string(kTempInfix);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName(entry->d_name);
    if (entryName.size() != prefix.size() + kTempRandomLength || !entryName.starts_with(prefix)) continue;
    const std::string_view random = entryName.substr(prefix.size());
    bool ours = true;
    for (const char c : random) ours = ours && IsTempRandomChar(c);
    if (!ours) continue;
    // unlinkat without AT_REMOVEDIR leaves anything that is not a file alone.
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) {
      LogLine(kLog, "removed the leftover " + Escaped(folder + "/" + std::string(entryName)));
    }
  }
  ::closedir(dir);
}

// Why an existing file must not be replaced (it cannot be read), or empty when it may be.
std::string WhyNotReplaceable(const std::string& path) {
  // A missing file may be replaced. One that exists but cannot be opened, or is a folder, FIFO or
  // device, may not. O_NONBLOCK keeps opening a FIFO from blocking.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT ? std::string() : SystemError("cannot read " + Escaped(path), errno);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return SystemError("cannot read " + Escaped(path), errno);
  if (!S_ISREG(st.st_mode)) return Escaped(path) + " is not a regular file";
  return {};
}

SaveResult Fail(SaveResult::Status status, std::string error) {
  // Every failure is logged before it is returned, so callers do not log it again.
  LogLine(kLog, error);
  return SaveResult{status, std::move(error)};
}

}  // namespace

RecordCheck CheckRecord(std::string_view record) {
  // A record with a zero byte would come back cut short at that byte on the next load, so it is
  // refused.
  if (record.size() > kMaxRecordLength) return RecordCheck::TooLong;
  if (record.find('\0') != std::string_view::npos) return RecordCheck::HoldsNul;
  return RecordCheck::Ok;
}

std::vector<std::string> ParseRecordBlocks(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> records;
  // The count is rounded up: two and a half blocks of bytes give three records, the last from the
  // partial block.
  records.reserve((bytes.size() + kRecordBlockSize - 1) / kRecordBlockSize);
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kRecordBlockSize);
    records.push_back(RecordOfBlock(bytes.data(), size));
    bytes = bytes.subspan(size);
  }
  return records;
}

std::optional<std::string> EncodeRecordBlocks(std::span<const std::string> records, std::size_t* firstBadRecord) {
  // Every record is checked before any bytes are built, so a list with a bad record yields
  // nothing, and firstBadRecord names the first bad one. An empty list gives an empty string.
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (CheckRecord(records[i]) != RecordCheck::Ok) {
      if (firstBadRecord) *firstBadRecord = i;
      return std::nullopt;
    }
  }
  // The buffer starts as all zeros, so each block's tail after its record is padding.
  std::string bytes(records.size() * kRecordBlockSize, '\0');
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].copy(bytes.data() + i * kRecordBlockSize, records[i].size());
  }
  return bytes;
}

RecordLoad LoadRecords(const std::string& path) {
  RecordLoad load;
  // Clears any records already read, so a read error partway through gives no partial list.
  const auto unreadable = [&](std::string error) {
    load.status = RecordLoad::Status::Unreadable;
    load.records.clear();
    load.error = std::move(error);
    LogLine(kLog, load.error);
    return load;
  };

  // O_NONBLOCK so that a FIFO of that name cannot hold the program up; it is refused below.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT) return load;  // Missing
    return unreadable(SystemError("cannot read " + Escaped(path), errno));
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return unreadable(SystemError("cannot read " + Escaped(path), errno));
  // A folder or FIFO of that name is refused rather than read.
  if (!S_ISREG(st.st_mode)) return unreadable(Escaped(path) + " is not a regular file");

  std::array<std::uint8_t, kRecordBlockSize> block{};
  for (;;) {
    const ssize_t got = ReadBlock(fd.get(), block.data(), block.size());
    if (got < 0) return unreadable(SystemError("cannot read " + Escaped(path), errno));
    // Only a read at end of file returns 0, so a short last block is still kept as a record first.
    if (got == 0) break;
    load.records.push_back(RecordOfBlock(block.data(), static_cast<std::size_t>(got)));
  }
  load.status = RecordLoad::Status::Loaded;
  return load;
}

// Steps run in order: check the records, check that the target may be replaced, remove stale
// temporaries, create the temporary file, set its mode, write, sync, close, rename, then sync the
// folder. Nothing is created until the first two checks pass.
SaveResult SaveRecords(const std::string& path, std::span<const std::string> records) {
  std::size_t bad = 0;
  const std::optional<std::string> bytes = EncodeRecordBlocks(records, &bad);
  if (!bytes) {
    // bad was set by EncodeRecordBlocks. The message counts records from 1.
    const std::string why = CheckRecord(records[bad]) == RecordCheck::TooLong
                                ? std::to_string(records[bad].size()) + " bytes, at most " +
                                      std::to_string(kMaxRecordLength) + " fit"
                                : "it holds a zero byte";
    return Fail(SaveResult::Status::BadRecord,
                "not saving " + Escaped(path) + ": record " + std::to_string(bad + 1) + " does not fit a block (" +
                    why + ")");
  }

  if (std::string why = WhyNotReplaceable(path); !why.empty()) {
    return Fail(SaveResult::Status::Refused, "not saving over " + Escaped(path) + ": " + why);
  }

  const auto split = SplitPath(path);
  const std::string& folder = split.first;
  const std::string& name = split.second;
  if (name.empty()) return Fail(SaveResult::Status::Failed, "cannot save " + Escaped(path) + ": not a file name");
  RemoveStaleTemporaries(folder, name);

  // "/data/sms" gives "/data/.sms.new-XXXXXX". mkostemp fills in the X's in place, so afterwards
  // temp names the file it made.
  std::string temp = folder + "/." + name + std::string(kTempInfix) + std::string(kTempRandomLength, 'X');
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return Fail(SaveResult::Status::Failed, SystemError("cannot save " + Escaped(path) + ": cannot create a file in " +
                                                            Escaped(folder), errno));
  }
  const auto failed = [&](std::string_view step) {
    // errno is saved first, because close and unlink can change it. The temporary file is removed,
    // so a failed save leaves only the old file.
    const int err = errno;
    const int open = fd.release();
    if (open >= 0) ::close(open);
    ::unlink(temp.c_str());
    return Fail(SaveResult::Status::Failed,
                SystemError("cannot save " + Escaped(path) + " (" + std::string(step) + ")", err));
  };

  // mkstemp makes 0600 less the umask; the files are the owner's, readable and writable by him alone.
  if (::fchmod(fd.get(), 0600) != 0) return failed("fchmod");
  if (!WriteAll(fd.get(), *bytes)) return failed("write");
  // The content must be on disk before the rename gives it the file's name, or a crash could leave
  // the name on an empty or partial file.
  if (::fsync(fd.get()) != 0) return failed("fsync");
  // Some write errors show up only at close, so its result is checked. Releasing first keeps Fd
  // from closing again, and lets failed find -1.
  if (::close(fd.release()) != 0) return failed("close");
  if (::rename(temp.c_str(), path.c_str()) != 0) return failed("rename");

  // The rename itself reaches the disk only with the folder.
  const Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // EINVAL means the file system cannot sync a folder and is ignored. Any other failure is only
  // logged, because the file has already been replaced.
  if (dir.get() < 0 || (::fsync(dir.get()) != 0 && errno != EINVAL)) {
    LogLine(kLog, SystemError("saved " + Escaped(path) + " but could not sync its folder", errno));
  }
  return {};
}

bool MakeDataFolder(const std::string& path, std::string* error) {
  const auto fail = [&](std::string why) {
    LogLine(kLog, why);
    if (error) *error = std::move(why);
    return false;
  };
  if (path.empty()) return fail("no data folder given");

  // Creates the path one prefix at a time. "/a/b" checks "/a" and then "/a/b"; "a//b" skips the
  // prefix "a/".
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = path.find('/', end + 1);
    const std::string part = path.substr(0, end);
    if (part.empty() || part.back() == '/') continue;  // the root, or a doubled slash
    struct stat st{};
    if (::stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail("cannot make the folder " + Escaped(path) + ": " + Escaped(part) +
                                            " is not a folder");
      // A folder that already exists keeps its mode; only folders made here are set to 0700.
      continue;
    }
    if (errno != ENOENT) return fail(SystemError("cannot make the folder " + Escaped(part), errno));
    if (::mkdir(part.c_str(), 0700) != 0) {
      const int err = errno;
      // Another process may have made the folder between stat and mkdir; that is accepted as long
      // as it is a folder.
      if (err == EEXIST && ::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return fail(SystemError("cannot make the folder " + Escaped(part), err));
    }
    // mkdir applies the umask; the folder is the owner's alone whatever it says.
    if (::chmod(part.c_str(), 0700) != 0) return fail(SystemError("cannot set the mode of " + Escaped(part), errno));
  }
  return true;
}

RecordFile::RecordFile(std::string path) : path_(std::move(path)) {}

// The records are replaced by what was read, which is none when the file is missing. unreadable_
// is never cleared, so a later successful Load does not allow saving.
RecordLoad::Status RecordFile::Load() {
  RecordLoad load = LoadRecords(path_);
  loaded_ = true;
  loadStatus_ = load.status;
  loadError_ = std::move(load.error);
  records_ = std::move(load.records);
  if (load.status == RecordLoad::Status::Unreadable) {
    unreadable_ = true;
    LogLine(kLog, Escaped(path_) + " will not be saved while the program runs");
  }
  return loadStatus_;
}

SaveResult RecordFile::Save() {
  if (!loaded_) return Fail(SaveResult::Status::Refused, "not saving " + Escaped(path_) + ": it was never loaded");
  if (unreadable_) {
    return Fail(SaveResult::Status::Refused,
                "not saving " + Escaped(path_) + ": it could not be read (" + loadError_ + ")");
  }
  return SaveRecords(path_, records_);
}

RecordCheck RecordFile::Append(std::string record) {
  // A refused record is not added; the check tells the caller why.
  const RecordCheck check = CheckRecord(record);
  if (check == RecordCheck::Ok) records_.push_back(std::move(record));
  return check;
}

bool RecordFile::RemoveFirstEqual(std::string_view record) {
  // Only the first of several equal records is removed.
  for (auto it = records_.begin(); it != records_.end(); ++it) {
    if (*it == record) {
      records_.erase(it);
      return true;
    }
  }
  return false;
}

RecordCheck RecordFile::Assign(std::vector<std::string> records) {
  // All or nothing: one bad record leaves the current records unchanged.
  for (const std::string& record : records) {
    if (const RecordCheck check = CheckRecord(record); check != RecordCheck::Ok) return check;
  }
  records_ = std::move(records);
  return RecordCheck::Ok;
}

}  // namespace orvik
