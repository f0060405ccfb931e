// The application: one copy per user, the eight settings read at start and written at exit, the
// data folder of the record files, and the main window run until the person (or a failed start-up)
// ends the program.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "CardFinder.h"
#include "MainDlg.h"
#include "QtSeams.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "SingleInstance.h"

namespace orvik {

class CModemApp {
 public:
  struct Options {
    QString lockDirectory;  // empty: SingleInstance::DefaultDirectory()
    QString settingsFile;   // empty: the user's settings file for this program
    QString dataDirectory;  // empty: DefaultDataDir(); see ChooseDataDir
    IDialUp* dialUp = nullptr;  // the Internet page's dial-up service
  };

  CModemApp(ICardFinder& finder, Options options);
  ~CModemApp();

  // The data folder the program uses: `option` (--data-dir) when given, else `environment`
  // (ORVIK_DATA_DIR) when set, else DefaultDataDir(); made absolute against the current folder.
  static QString ChooseDataDir(const QString& option, const QString& environment);
  // The user's data folder for the program (~/.local/share/Orvik Information/orvik-manager).
  static QString DefaultDataDir();

  // False when another copy already runs: this one then ends without a window or a message. When
  // no lock can be made at all, says so on stderr and goes on. Then removes what a killed write
  // left beside the settings file, reads the settings and makes the data folder (0700; a folder
  // that cannot be made is reported on stderr and the program goes on without its records).
  bool InitInstance();
  // Makes the window, runs the event loop until the program ends, then writes the settings.
  // `beforeShow` sees the window just before it is shown. After RequestQuit it makes no window
  // and only writes the settings.
  int Run(const std::function<void(CMainDlg&)>& beforeShow = {});
  // Ends the program in order: the window's exit while it runs; before Run, Run makes no window.
  void RequestQuit();
  bool QuitRequested() const { return quitRequested_; }

  AppSettings& Settings() { return settings_; }
  const SettingsStore& Store() const { return store_; }
  // The folder of the record files, absolute.
  const QString& DataDir() const { return dataDir_; }
  // False when InitInstance could not make it.
  bool DataDirReady() const { return dataDirReady_; }

 private:
  ICardFinder& finder_;
  SingleInstance instance_;
  SettingsStore store_;
  AppSettings settings_;
  QString dataDir_;
  IDialUp* dialUp_ = nullptr;
  bool dataDirReady_ = false;
  bool quitRequested_ = false;
  CMainDlg* window_ = nullptr;
  QtPrompts prompts_;
  QtModalRunner modal_;
  QtSound sound_;
  QtFileChooser fileChooser_;
};

}  // namespace orvik
