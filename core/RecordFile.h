// The record files (call history, messages, phonebook, usage): a file is a sequence of 1024-byte
// blocks with no header, one record per block, in list order. A block holds the record's text, a
// zero byte, and zero bytes to the end of the block. The layout is the one the card manager has
// always written, so old files read unchanged.
//
// Reading takes the file 1024 bytes at a time until nothing is left; every block gives one record:
// its bytes up to the first zero byte. A final short block still gives one record, a block with no
// zero byte gives all its bytes (so a record read back may hold 1024 bytes), an all-zero block
// gives an empty record.
//
// Saving never loses what is on disk: the records go to a new file beside the old one (mode 0600),
// which is synced and then renamed over the old one, and the folder is synced. A failure at any
// step (a full disk, an I/O error) removes the new file and leaves the old one as it was; so does a
// crash or a kill, whose leftover temporary the next save of the same file removes.
//
// A record must fit a block: at most 1023 bytes and no zero byte. Nothing is ever cut to fit: a
// store refuses to take such a record, and a save handed one refuses the whole save and keeps the
// old file.
//
// A file that exists but cannot be read is never overwritten: only a file that does not exist
// loads as an empty list that may be saved. A RecordFile whose file could not be read refuses
// every save for the rest of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvik {

inline constexpr std::size_t kRecordBlockSize = 1024;
// The longest record that fits a block with its terminating zero byte.
inline constexpr std::size_t kMaxRecordLength = kRecordBlockSize - 1;

// Whether a record can be stored.
enum class RecordCheck {
  Ok,
  TooLong,   // more than kMaxRecordLength bytes
  HoldsNul,  // a zero byte inside, which would end the record early on reading
};
RecordCheck CheckRecord(std::string_view record);

// The reading rule on bytes in memory: one record per 1024-byte block (the last may be short).
std::vector<std::string> ParseRecordBlocks(std::span<const std::uint8_t> bytes);

// The file's bytes for these records: one zero-filled block each. Nothing when a record does not
// pass CheckRecord; firstBadRecord, when given, then receives its position.
std::optional<std::string> EncodeRecordBlocks(std::span<const std::string> records,
                                              std::size_t* firstBadRecord = nullptr);

struct RecordLoad {
  enum class Status {
    Loaded,      // the file was read; records holds its records
    Missing,     // no such file: an empty list that may be saved
    Unreadable,  // the file exists but could not be read (error says why); records is empty
  };
  Status status = Status::Missing;
  std::vector<std::string> records;
  std::string error;
};

// Reads a record file. An unreadable file is also reported on the log ("records: ...").
RecordLoad LoadRecords(const std::string& path);

struct SaveResult {
  enum class Status {
    Saved,
    BadRecord,  // a record does not fit a block (too long, or holds a zero byte); nothing written
    Refused,    // the file exists but could not be read (or a RecordFile was never loaded): not overwritten
    Failed,     // the new file could not be written, synced or put in place; the old one is kept
  };
  Status status = Status::Saved;
  std::string error;  // empty when saved

  bool ok() const { return status == Status::Saved; }
};

// Replaces the file with these records, as described above. Failures are also logged.
SaveResult SaveRecords(const std::string& path, std::span<const std::string> records);

// Creates the folder and any missing parents with mode 0700; folders that exist are left as they
// are. False (with the reason in error, and on the log) when it cannot be made or a part of the
// path is not a folder.
bool MakeDataFolder(const std::string& path, std::string* error = nullptr);

// One record file and its list: load it once, change the list, save it whole.
class RecordFile {
 public:
  explicit RecordFile(std::string path);

  const std::string& Path() const { return path_; }

  // Reads the file into the list (replacing it). An unreadable file leaves the list empty and
  // latches the refusal of every later save.
  RecordLoad::Status Load();
  // The outcome of the last Load, for a page to tell the user (Missing before any Load).
  RecordLoad::Status LoadStatus() const { return loadStatus_; }
  const std::string& LoadError() const { return loadError_; }
  // True before the first Load and, for good, after a Load that found the file unreadable.
  bool SaveRefused() const { return !loaded_ || unreadable_; }

  // Writes the list to the file. Refused before the first Load and after an unreadable one.
  SaveResult Save();

  const std::vector<std::string>& Records() const { return records_; }
  // Adds a record at the end; a record that does not fit a block is refused and not added.
  RecordCheck Append(std::string record);
  // Removes the first record equal to this one, byte for byte. False when none is equal.
  bool RemoveFirstEqual(std::string_view record);
  void Clear() { records_.clear(); }
  // Replaces the whole list; refused as a whole (list unchanged) if any record does not fit.
  RecordCheck Assign(std::vector<std::string> records);

 private:
  std::string path_;
  std::vector<std::string> records_;
  RecordLoad::Status loadStatus_ = RecordLoad::Status::Missing;
  std::string loadError_;
  bool loaded_ = false;
  bool unreadable_ = false;
};

}  // namespace orvik
