// The eight settings in the user's settings file: organisation "Orvik Information", application
// the program's name, group "Settings". The file holds the dial-up password, so it is kept
// readable by its owner only.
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

  // Reads the eight keys (missing, unreadable or unusable values read as empty) and applies the
  // defaults.
  AppSettings Load() const;
  // Writes the eight keys. False when the file could not be written; what was there stays.
  bool Save(const AppSettings& settings) const;

  QString FilePath() const { return path_; }

 private:
  QString path_;
};

}  // namespace orvik
