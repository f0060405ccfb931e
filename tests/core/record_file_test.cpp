// The record files: the block layout byte for byte, the reading rule on torn and odd files, the
// refusal to overwrite what could not be read, and saves that never lose the old contents (a write
// that fails half way, a kill in the middle of a save).
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Log.h"
#include "Bytes.h"
#include "RecordFile.h"

namespace orvik {
namespace {

using Records = std::vector<std::string>;
using Status = RecordLoad::Status;

using test::ReadBytes;
using test::WriteBytes;

// Masks with 07777 to keep only the permission bits, so the file-type bits never enter a
// comparison with 0600. If stat fails, the test gets a non-fatal failure and the zeroed struct
// gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The names in a folder other than "." and "..".
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  // directory_iterator never yields "." or "..". The names are sorted so that comparisons do not
  // depend on the folder's listing order.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One block as the program writes it: the text, then zeros to 1024 bytes.
std::string Block(const std::string& text) {
  std::string block = text;
  // resize pads the text with zero bytes up to kRecordBlockSize. Every text passed here is shorter
  // than a block, so each block ends in at least one zero.
  block.resize(kRecordBlockSize, '\0');
  return block;
}

// Tests that rely on permissions being denied skip when the effective user is 0.
bool RunningAsRoot() { return ::geteuid() == 0; }

// Each test gets its own temporary folder holding a ReceiveSms.dat path, and the fixture captures
// every log line written during the test.
class RecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = ::testing::TempDir() + "records-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so templ names the created folder afterwards. An
    // ASSERT failure here stops the test before it uses an empty folder name.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    path_ = dir_ + "/ReceiveSms.dat";
    // SetLogSink hands back the previous sink. It is kept so that TearDown can put it back and
    // capturing lasts only as long as this test.
    previousSink_ = SetLogSink([this](std::string_view line) { log_.emplace_back(line); });
  }

  void TearDown() override {
    // The sink is restored before cleanup so that log lines from the removal do not reach a
    // fixture that is going away.
    SetLogSink(std::move(previousSink_));
    // Give back the rights a test took away, so that everything can be removed.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_)) {
      // Some tests leave a folder at 0500. remove_all needs write rights on each folder to delete
      // its entries. Files left at 0000 need no change, because removing a file depends only on
      // its folder's rights.
      if (entry.is_directory()) ::chmod(entry.path().c_str(), 0700);
    }
    std::filesystem::remove_all(dir_);
  }

  // Only lines that start with the "records: " prefix are searched, and the part may appear
  // anywhere in such a line.
  bool Logged(std::string_view part) const {
    for (const std::string& line : log_) {
      if (line.starts_with("records: ") && line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::string dir_;
  std::string path_;
  std::vector<std::string> log_;
  LogSink previousSink_;
};

TEST_F(RecordFileTest, ThreeRecordsAreThreeZeroFilledBlocksAndReadBack) {
  // Three records give three 1024-byte blocks, 3072 bytes. The empty middle record still takes a
  // whole block of zeros instead of being skipped.
  const Records records = {"2004/Mar/21 20:55:00<=>13800138000<=>Halo", "",
                           "0811111,2006/Mar/05 14:03:22,00:01:02,1"};
  ASSERT_TRUE(SaveRecords(path_, records).ok());

  const std::string bytes = ReadBytes(path_);
  ASSERT_EQ(bytes.size(), 3072u);
  EXPECT_EQ(bytes, Block(records[0]) + Block(records[1]) + Block(records[2]));
  // Saving sets owner-only rights.
  EXPECT_EQ(ModeOf(path_), 0600u);

  const RecordLoad load = LoadRecords(path_);
  EXPECT_EQ(load.status, Status::Loaded);
  EXPECT_EQ(load.records, records);
  EXPECT_EQ(load.error, "");
}

TEST_F(RecordFileTest, RecordsOfAnyBytesUpToOneBlockRoundTrip) {
  // One record is kMaxRecordLength bytes long, and the others hold CR LF, high bytes and the
  // record separators. All four are kept byte for byte, and the file is 4 × 1024 = 4096 bytes.
  const Records records = {std::string(kMaxRecordLength, 'x'), "line\r\nbreak", "\xff\x80 caf\xc3\xa9",
                           "date<=>0822222<=>"};
  ASSERT_TRUE(SaveRecords(path_, records).ok());
  EXPECT_EQ(ReadBytes(path_).size(), records.size() * kRecordBlockSize);
  EXPECT_EQ(LoadRecords(path_).records, records);
}

struct ReadCase {
  const char* what;
  std::string bytes;
  Records records;
};

// A record ends at the first zero in its block, and whatever follows the zero in that block is
// ignored. A last block shorter than 1024 bytes still gives a record. A block with no zero gives
// all of its bytes. For example, Block("first") + "0811111,20" is 1034 bytes: "first", then the
// 10-byte torn tail as a second record. A torn block of a single zero gives one empty record, and
// an empty file gives none.
std::vector<ReadCase> ReadCases() {
  return {
      {"empty file", "", {}},
      {"all-zero block", std::string(1024, '\0'), {""}},
      {"bytes after the zero are ignored", "abc" + std::string(1, '\0') + std::string(1020, 'G'), {"abc"}},
      {"torn last block", Block("first") + "0811111,20", {"first", "0811111,20"}},
      {"torn block of a lone zero", Block("a") + std::string(1, '\0'), {"a", ""}},
      {"block without a zero", std::string(1024, 'A') + Block("next"), {std::string(1024, 'A'), "next"}},
      {"short block without a zero", "abc", {"abc"}},
  };
}

TEST_F(RecordFileTest, ReadingRuleOnOddFiles) {
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.what);
    // The cast views the string's characters as the unsigned bytes ParseRecordBlocks takes. The
    // same bytes are then checked both in memory and through a file on disk.
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(ParseRecordBlocks({data, c.bytes.size()}), c.records);

    WriteBytes(path_, c.bytes);
    const RecordLoad load = LoadRecords(path_);
    EXPECT_EQ(load.status, Status::Loaded);
    EXPECT_EQ(load.records, c.records);
  }
}

TEST_F(RecordFileTest, EmptyFileAndEmptyList) {
  // An empty file loads as Loaded, not Missing.
  WriteBytes(path_, "");
  RecordFile file(path_);
  EXPECT_EQ(file.Load(), Status::Loaded);
  EXPECT_TRUE(file.Records().empty());

  // Deleting the only record and saving leaves a file of 0 bytes.
  ASSERT_EQ(file.Append("2004/Mar/21 20:55:00<=>0811111<=>Halo"), RecordCheck::Ok);
  ASSERT_TRUE(file.Save().ok());
  // One record saves as one 1024-byte block.
  EXPECT_EQ(ReadBytes(path_).size(), 1024u);
  EXPECT_TRUE(file.RemoveFirstEqual("2004/Mar/21 20:55:00<=>0811111<=>Halo"));
  ASSERT_TRUE(file.Save().ok());
  // Removing the last record and saving leaves an empty file on disk; the file is not deleted.
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(ReadBytes(path_), "");
}

TEST_F(RecordFileTest, MissingFileLoadsEmptyAndMayBeSaved) {
  RecordFile file(path_);
  // A missing file is not an error: it does not latch a save refusal, and the first save creates
  // the file.
  EXPECT_EQ(file.Load(), Status::Missing);
  EXPECT_FALSE(file.SaveRefused());
  EXPECT_EQ(file.Append("one"), RecordCheck::Ok);
  ASSERT_TRUE(file.Save().ok());
  EXPECT_EQ(ReadBytes(path_), Block("one"));
}

TEST_F(RecordFileTest, ListKeepsOrderAndRemovesOnlyTheFirstEqual) {
  RecordFile file(path_);
  file.Load();
  for (const char* r : {"a", "b", "a", "c"}) ASSERT_EQ(file.Append(r), RecordCheck::Ok);
  // Duplicates stay in their order, and only the first "a" (at position 0) is removed. The match
  // is byte for byte, so "A" and "b" followed by a zero byte do not match.
  EXPECT_TRUE(file.RemoveFirstEqual("a"));
  EXPECT_FALSE(file.RemoveFirstEqual("A"));  // byte for byte
  EXPECT_FALSE(file.RemoveFirstEqual(std::string_view("b\0", 2)));
  EXPECT_EQ(file.Records(), (Records{"b", "a", "c"}));
  ASSERT_TRUE(file.Save().ok());

  RecordFile again(path_);
  again.Load();
  // Reloading shows that the order survived the save. Clear only empties the list in memory.
  EXPECT_EQ(again.Records(), (Records{"b", "a", "c"}));
  again.Clear();
  EXPECT_TRUE(again.Records().empty());
}

TEST_F(RecordFileTest, RecordsThatDoNotFitAreRefusedWholeNeverCut) {
  // "kept" is saved first so that each refused operation can be shown to leave the file's bytes as
  // they were.
  const Records old = {"kept"};
  ASSERT_TRUE(SaveRecords(path_, old).ok());
  const std::string oldBytes = ReadBytes(path_);

  struct Case {
    const char* what;
    std::string record;
    RecordCheck check;
  };
  // One byte past kMaxRecordLength is too long. A zero byte anywhere is refused, because reading
  // it back would end the record at that zero.
  const Case cases[] = {
      {"one byte too long", std::string(kMaxRecordLength + 1, 'x'), RecordCheck::TooLong},
      {"far too long", std::string(5000, 'x'), RecordCheck::TooLong},
      {"zero byte inside", std::string("ab\0cd", 5), RecordCheck::HoldsNul},
      {"zero byte at the end", std::string("ab\0", 3), RecordCheck::HoldsNul},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckRecord(c.record), c.check);

    RecordFile file(path_);
    file.Load();
    // Append and Assign both refuse the whole change: the list stays as loaded, and Assign does
    // not keep its good "new".
    EXPECT_EQ(file.Append(c.record), c.check);
    EXPECT_EQ(file.Records(), old);
    EXPECT_EQ(file.Assign({"new", c.record}), c.check);
    EXPECT_EQ(file.Records(), old);

    // The bad record sits second, and the error names "record 2", so records are counted from 1.
    // The file keeps its old bytes and no temporary file is left in the folder.
    const SaveResult saved = SaveRecords(path_, Records{"new", c.record, "other"});
    EXPECT_EQ(saved.status, SaveResult::Status::BadRecord);
    EXPECT_NE(saved.error.find("record 2"), std::string::npos) << saved.error;
    EXPECT_EQ(ReadBytes(path_), oldBytes);
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"ReceiveSms.dat"}));
  }
  EXPECT_TRUE(Logged("does not fit"));
}

// A record read from a block with no zero byte holds 1024 bytes: it cannot be written back as it
// is, so saving the list is refused until the page removes it; the file stays as it was.
TEST_F(RecordFileTest, LoadedRecordOfAFullBlockIsNotWrittenBackCut) {
  // 1024 'A's with no zero, then a block of "b", load as two records. The first one is longer than
  // a save accepts.
  const std::string bytes = std::string(1024, 'A') + Block("b");
  WriteBytes(path_, bytes);
  RecordFile file(path_);
  ASSERT_EQ(file.Load(), Status::Loaded);
  EXPECT_EQ(file.Save().status, SaveResult::Status::BadRecord);
  EXPECT_EQ(ReadBytes(path_), bytes);

  // Once the full-block record is removed, the save succeeds and writes only the "b" block.
  ASSERT_TRUE(file.RemoveFirstEqual(std::string(1024, 'A')));
  ASSERT_TRUE(file.Save().ok());
  EXPECT_EQ(ReadBytes(path_), Block("b"));
}

TEST_F(RecordFileTest, SomethingThatIsNotAFileIsNeverOverwritten) {
  // A folder and a FIFO of the file's name: neither can be read as a record file (and the FIFO
  // must not hold the load up).
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "fifo" : "folder");
    log_.clear();
    // mkfifo and mkdir put a FIFO or a folder where the record file should be.
    ASSERT_EQ(fifo ? ::mkfifo(path_.c_str(), 0600) : ::mkdir(path_.c_str(), 0700), 0);

    const RecordLoad load = LoadRecords(path_);
    // The load reports Unreadable with an error text and logs the file's name.
    EXPECT_EQ(load.status, Status::Unreadable);
    EXPECT_NE(load.error, "");
    EXPECT_TRUE(Logged("ReceiveSms.dat"));

    RecordFile file(path_);
    EXPECT_EQ(file.Load(), Status::Unreadable);
    // RecordFile keeps the same error text that LoadRecords gives. An unreadable load latches the
    // refusal, yet Append still changes the list in memory.
    EXPECT_EQ(file.LoadError(), load.error);
    EXPECT_TRUE(file.SaveRefused());
    ASSERT_EQ(file.Append("new"), RecordCheck::Ok);
    EXPECT_EQ(file.Save().status, SaveResult::Status::Refused);
    // The free function SaveRecords refuses too, and the FIFO or folder keeps its type.
    EXPECT_EQ(SaveRecords(path_, Records{"new"}).status, SaveResult::Status::Refused);
    EXPECT_EQ(std::filesystem::is_directory(path_), !fifo);
    EXPECT_EQ(std::filesystem::is_fifo(path_), fifo);

    // Refused for the rest of the run, even once the path is free.
    std::filesystem::remove(path_);
    // The latch belongs to the object, so freeing the path does not lift it. The empty folder
    // shows that neither a file nor a temporary was written.
    EXPECT_EQ(file.Save().status, SaveResult::Status::Refused);
    EXPECT_FALSE(std::filesystem::exists(path_));
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{});
  }
}

TEST_F(RecordFileTest, FileWithoutReadPermissionIsNeverOverwritten) {
  if (RunningAsRoot()) GTEST_SKIP() << "root reads through permissions";
  ASSERT_TRUE(SaveRecords(path_, Records{"secret"}).ok());
  // With mode 0000 the load fails with "Permission denied", the standard error text for EACCES,
  // and both kinds of save refuse.
  ASSERT_EQ(::chmod(path_.c_str(), 0000), 0);

  RecordFile file(path_);
  EXPECT_EQ(file.Load(), Status::Unreadable);
  EXPECT_NE(file.LoadError().find("Permission denied"), std::string::npos) << file.LoadError();
  EXPECT_EQ(file.Save().status, SaveResult::Status::Refused);
  EXPECT_EQ(SaveRecords(path_, Records{}).status, SaveResult::Status::Refused);

  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  // Restoring the rights does not lift the latch, and the file still holds its one "secret" block.
  EXPECT_EQ(file.Save().status, SaveResult::Status::Refused);  // the latch holds
  EXPECT_EQ(ReadBytes(path_), Block("secret"));
}

TEST_F(RecordFileTest, SaveBeforeLoadIsRefused) {
  ASSERT_TRUE(SaveRecords(path_, Records{"on disk"}).ok());
  // A RecordFile that has not been loaded refuses to save, so its list, holding only what was
  // appended in memory, never replaces the record on disk.
  RecordFile file(path_);
  EXPECT_TRUE(file.SaveRefused());
  ASSERT_EQ(file.Append("only in memory"), RecordCheck::Ok);
  EXPECT_EQ(file.Save().status, SaveResult::Status::Refused);
  EXPECT_EQ(ReadBytes(path_), Block("on disk"));
}

// A disk that fills up half way through the new file: the save fails, the new file is removed,
// and the old file is untouched. The child process takes the file-size limit.
TEST_F(RecordFileTest, WriteFailingHalfWayKeepsTheOldFile) {
  const Records old = {"old one", "old two"};
  ASSERT_TRUE(SaveRecords(path_, old).ok());
  const std::string oldBytes = ReadBytes(path_);

  // The fork confines the file-size limit to the child. The parent's files and later tests are not
  // affected by it.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The old file is 2048 bytes, but the limit applies only to writes that grow a file. The new
    // three-block content needs 3072 bytes, so the write stops inside the second block of the new
    // temporary.
    const rlimit limit{1500, 1500};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
    const SaveResult result = SaveRecords(path_, Records{"new 1", "new 2", "new 3"});
    ::_exit(result.status == SaveResult::Status::Failed && !result.error.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail as a full disk should make it";
  // The old bytes are intact, and the folder holds only the record file, so the half-written
  // temporary was removed.
  EXPECT_EQ(ReadBytes(path_), oldBytes);
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"ReceiveSms.dat"}));
}

TEST_F(RecordFileTest, FolderThatCannotTakeTheNewFileKeepsTheOldFile) {
  if (RunningAsRoot()) GTEST_SKIP() << "root writes through permissions";
  ASSERT_TRUE(SaveRecords(path_, Records{"old"}).ok());
  // With the folder at 0500, no new file can be created beside the old one. The rights are given
  // back right after the save, before any check can stop the test.
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  const SaveResult result = SaveRecords(path_, Records{"new"});
  ::chmod(dir_.c_str(), 0700);
  EXPECT_EQ(result.status, SaveResult::Status::Failed);
  EXPECT_EQ(ReadBytes(path_), Block("old"));
  EXPECT_TRUE(Logged("cannot save"));
}

// Kills a process that saves two contents alternately, at varied moments: the file is always one
// of the two whole contents, and the next save clears away the temporaries the kills left.
TEST_F(RecordFileTest, KillDuringSaveLeavesOneWholeContent) {
  Records first, second;
  // 60 records of about 308 bytes and 45 short ones make 60 and 45 blocks, 61440 and 46080 bytes.
  // A file mixing the two contents would differ from both.
  for (int i = 0; i < 60; ++i) first.push_back("first " + std::to_string(i) + std::string(300, 'a'));
  for (int i = 0; i < 45; ++i) second.push_back("second " + std::to_string(i));
  const std::string firstBytes = *EncodeRecordBlocks(first);
  const std::string secondBytes = *EncodeRecordBlocks(second);
  ASSERT_TRUE(SaveRecords(path_, first).ok());

  // The loop stops after 200 kills or 3 seconds, whichever comes first. At least 10 kills are
  // required so that the test proves something.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int kills = 0;
  for (; kills < 200 && std::chrono::steady_clock::now() < deadline; ++kills) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves forever and never returns to the test; only SIGKILL ends it.
      for (;;) {
        SaveRecords(path_, first);
        SaveRecords(path_, second);
      }
    }
    ::usleep(static_cast<useconds_t>(500 + (kills * 7919) % 15000));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    // After each kill the file is exactly one whole content, with rights still 0600.
    const std::string bytes = ReadBytes(path_);
    ASSERT_TRUE(bytes == firstBytes || bytes == secondBytes)
        << "after kill " << kills << " the file holds " << bytes.size() << " bytes of neither content";
    ASSERT_EQ(ModeOf(path_), 0600u);
  }
  EXPECT_GE(kills, 10);

  // One more save clears away the temporaries the killed children left, so only the record file
  // remains.
  ASSERT_TRUE(SaveRecords(path_, second).ok());
  EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"ReceiveSms.dat"}));
}

TEST_F(RecordFileTest, SaveRemovesOnlyThisFilesLeftoverTemporaries) {
  // These names look like this file's temporaries but differ: another file's prefix, a suffix one
  // character shorter or longer than six, and a ".bak". All of them must survive. The two exact
  // six-character matches written next are removed.
  const std::vector<std::string> others = {".PhoneBook.dat.new-Ab12Cd", ".ReceiveSms.dat.new-Ab12C",
                                           ".ReceiveSms.dat.new-Ab12Cde", "ReceiveSms.dat.bak"};
  for (const std::string& name : others) WriteBytes(dir_ + "/" + name, "x");
  WriteBytes(dir_ + "/.ReceiveSms.dat.new-Ab12Cd", Block("personal"));
  WriteBytes(dir_ + "/.ReceiveSms.dat.new-zZ09aa", Block("personal"));

  ASSERT_TRUE(SaveRecords(path_, Records{"now"}).ok());
  std::vector<std::string> expected = others;
  expected.push_back("ReceiveSms.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(dir_), expected);
}

TEST_F(RecordFileTest, FilesAreTheOwnersAloneWhateverTheUmask) {
  // Under umask 022 a new file would get 0644, and the old file is set to 0644 as well. The save
  // must still leave 0600.
  const mode_t previous = ::umask(022);
  WriteBytes(path_, Block("from an older program"));
  ::chmod(path_.c_str(), 0644);
  const bool saved = SaveRecords(path_, Records{"now"}).ok();
  const std::string bare = dir_ + "/Bare.dat";
  // A bare file name is saved in the current folder.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  const bool savedBare = SaveRecords("Bare.dat", Records{"here"}).ok();
  // The working folder and the umask are restored before any ASSERT, so that a failure cannot
  // leave them changed for later tests.
  std::filesystem::current_path(cwd);
  ::umask(previous);

  ASSERT_TRUE(saved);
  EXPECT_EQ(ModeOf(path_), 0600u);
  ASSERT_TRUE(savedBare);
  EXPECT_EQ(ReadBytes(bare), Block("here"));
  EXPECT_EQ(ModeOf(bare), 0600u);
}

TEST_F(RecordFileTest, DataFolderIsMadeOwnerOnly) {
  const mode_t previous = ::umask(022);
  const std::string nested = dir_ + "/share/Orvik Information/orvik-manager";
  std::string error;
  // MakeDataFolder creates each missing level at 0700 whatever the umask, and it accepts a
  // trailing slash.
  const bool made = MakeDataFolder(nested + "/", &error);
  const std::string existing = dir_ + "/existing";
  ::mkdir(existing.c_str(), 0755);
  const bool madeExisting = MakeDataFolder(existing + "/sub", &error);
  ::umask(previous);

  ASSERT_TRUE(made) << error;
  EXPECT_EQ(ModeOf(dir_ + "/share"), 0700u);
  EXPECT_EQ(ModeOf(dir_ + "/share/Orvik Information"), 0700u);
  EXPECT_EQ(ModeOf(nested), 0700u);
  EXPECT_TRUE(MakeDataFolder(nested));  // already there
  ASSERT_TRUE(madeExisting) << error;
  // A level that already exists keeps its mode; only the new "sub" gets 0700.
  EXPECT_EQ(ModeOf(existing), 0755u);  // left as it was
  EXPECT_EQ(ModeOf(existing + "/sub"), 0700u);

  WriteBytes(dir_ + "/plain", "x");
  // A plain file in the middle of the path fails with "not a folder", and an empty path fails as
  // well.
  EXPECT_FALSE(MakeDataFolder(dir_ + "/plain/sub", &error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
  EXPECT_FALSE(MakeDataFolder("", &error));
}

}  // namespace
}  // namespace orvik
