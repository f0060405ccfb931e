// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the program the way its
// Quit does, so the card is left quiet and the settings are written.
//
// The handlers are installed first thing in main(), before anything else is made, so that a signal
// in the program's first moments is not fatal: it is remembered (Received()) and the program ends
// in order as soon as it can. The handler only sets a flag and writes a byte to a pipe; a watcher
// on the UI thread reads the pipe and acts, also on a byte written before it was made.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace orvik {

class QuitSignals {
 public:
  // Installs the handlers and unblocks the three signals (a parent may have left them blocked). A
  // signal the program was started with ignored (nohup's SIGHUP) stays ignored. False when the
  // pipe cannot be made: the signals then keep their default action. Installs once; later calls
  // only answer.
  static bool Install();
  // Whether one of the signals has arrived since Install.
  static bool Received();
};

// Calls onSignal on the UI thread, in the event loop, after each signal (several signals that
// arrive together may give one call). A signal that arrived after Install but before the watcher
// was made gives a call at the first turn of the event loop.
class QuitSignalWatcher : public QObject {
 public:
  explicit QuitSignalWatcher(std::function<void()> onSignal, QObject* parent = nullptr);
  ~QuitSignalWatcher() override;

 private:
  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orvik
