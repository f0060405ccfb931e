// The eight settings in the user's settings file: organisation "Orvik Information", application
// the program's name, group "Settings". The file holds the dial-up password, so it is kept
// readable by its owner only.
//
// Values are read as stored (see Settings.h) and only what differs from the file is written back,
// so a run that changes nothing leaves the file as it was, byte for byte. A write goes through
// QSettings, which rewrites the whole file from what it parsed: lists and other typed values come
// through unchanged; comments and lines it cannot parse are dropped, bytes that are not UTF-8 come
// out as U+FFFD, and a value it cannot parse at all (a broken "@Variant(...)") as "@Invalid()".
//
// QSettings writes the file by taking the lock file "<file>.lock" beside it, writing the new
// contents to a temporary "<file>.XXXXXX" (six random letters; on file systems with O_TMPFILE the
// temporary is only given that name just before it is renamed over the file), and removing the
// lock. A program killed in between leaves the lock and the temporary, with the password in it:
// RemoveStaleLeftovers, called at start, removes them.
#pragma once

#include <QString>

#include "Settings.h"

namespace orvik {

class SettingsStore {
 public:
  // The file QSettings uses for this organisation and application (its directory may not exist).
  SettingsStore(QString organisation, QString application);
  // Or an explicit file (tests).
  explicit SettingsStore(QString filePath);

  // Removes what a write of this file that was killed left beside it: a lock file whose process is
  // gone, and the temporaries "<file>.XXXXXX" with mixed-case letters that are regular files of
  // this user. Nothing is removed while a live process holds the lock (it may be writing). Each
  // removal is logged.
  void RemoveStaleLeftovers() const;

  // Reads the eight keys as they are stored (a missing key, or one that is not a plain text, reads
  // as empty) and applies the defaults. Remembers what it found, for Save. Makes an existing file
  // the owner's only.
  AppSettings Load();
  // Writes the keys whose values differ from what the file holds (SettingKeysToWrite; every key
  // when nothing was loaded). Nothing is written when nothing differs. False when the file could
  // not be written, or when it exists but could not be read at Load (it is then never replaced);
  // what was there stays.
  bool Save(const AppSettings& settings);

  QString FilePath() const { return path_; }

 private:
  QString path_;
  bool loaded_ = false;
  bool unreadable_ = false;  // the file existed at Load but could not be read
  StoredSettings stored_;
};

}  // namespace orvik
