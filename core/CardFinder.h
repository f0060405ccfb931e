// Where the program looks for the card: the system's devices (or the tty the user named), or the
// simulated card's current pty.
#pragma once

#include <functional>
#include <string>

#include "Discovery.h"

namespace orvik {

class ICardFinder {
 public:
  virtual ~ICardFinder() = default;
  virtual bool FindPcmciaPort() = 0;
  virtual bool FindUsbPort() = 0;
  virtual bool CheckPcmciaName() = 0;
  virtual bool CheckUsbName() = 0;
  // The tty of the card the last successful Find*Port found.
  virtual std::string PortPath() const = 0;
};

class DeviceCardFinder : public ICardFinder {
 public:
  explicit DeviceCardFinder(std::string explicitPath = {}) : finder_(std::move(explicitPath)) {}
  bool FindPcmciaPort() override { return finder_.FindPcmciaPort(); }
  bool FindUsbPort() override { return finder_.FindUsbPort(); }
  bool CheckPcmciaName() override { return finder_.CheckPcmciaName(); }
  bool CheckUsbName() override { return finder_.CheckUsbName(); }
  std::string PortPath() const override { return finder_.PortPath(); }

 private:
  CDeviceFinder finder_;
};

// A card that shows up as a USB modem whose tty is whatever `currentPath` returns (empty: absent).
class PathCardFinder : public ICardFinder {
 public:
  explicit PathCardFinder(std::function<std::string()> currentPath) : currentPath_(std::move(currentPath)) {}
  bool FindPcmciaPort() override { return false; }
  bool FindUsbPort() override {
    path_ = currentPath_();
    return !path_.empty();
  }
  bool CheckPcmciaName() override { return false; }
  bool CheckUsbName() override { return true; }
  std::string PortPath() const override { return path_; }

 private:
  std::function<std::string()> currentPath_;
  std::string path_;
};

}  // namespace orvik
