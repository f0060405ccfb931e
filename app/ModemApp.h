// The application: one copy per user, the eight settings read at start and written at exit, and
// the main window run until the person (or a failed start-up) ends the program.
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
  };

  CModemApp(ICardFinder& finder, Options options);
  ~CModemApp();

  // False when another copy already runs: this one then ends without a window or a message. When
  // no lock can be made at all, says so on stderr and goes on. Then removes what a killed write
  // left beside the settings file and reads the settings.
  bool InitInstance();
  // Makes the window, runs the event loop until the program ends, then writes the settings.
  // `beforeShow` sees the window just before it is shown.
  int Run(const std::function<void(CMainDlg&)>& beforeShow = {});

  AppSettings& Settings() { return settings_; }
  const SettingsStore& Store() const { return store_; }

 private:
  ICardFinder& finder_;
  SingleInstance instance_;
  SettingsStore store_;
  AppSettings settings_;
  QtPrompts prompts_;
  QtModalRunner modal_;
};

}  // namespace orvik
