// SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the program the way its
// Quit does, so the card is left quiet and the settings are written. The handler only writes a
// byte to a pipe; the UI thread reads it and acts.
#pragma once

#include <functional>

#include <QObject>
#include <QSocketNotifier>

namespace orvik {

class QuitSignals : public QObject {
 public:
  explicit QuitSignals(std::function<void()> onSignal, QObject* parent = nullptr);
  ~QuitSignals() override;

 private:
  std::function<void()> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orvik
