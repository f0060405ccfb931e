// Finding the card among the system's ttys.
//
// The USB modem is the tty whose USB device parent has idVendor 4b2d and idProduct 1e68; its
// friendly name is the USB product string. The PCMCIA card is the tty whose pcmcia parent has
// the product id strings prod_id1 "Orvik", prod_id2 "CDMA" and prod_id3 "5C13" (joined with "-"
// they read "Orvik-CDMA-5C13", compared without regard to case); its friendly name is prod_id4.
// The instance is the parent device's own name under its bus (for example "1-2" or "0.0").
//
// A device path given by the user (--port, or ORVIK_PORT) replaces all of this: the card is then
// present while the path exists, and its name check passes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvik {

inline constexpr std::string_view kUsbVendorId = "4b2d";
inline constexpr std::string_view kUsbProductId = "1e68";
inline constexpr std::string_view kPcmciaCardId = "Orvik-CDMA-5C13";
inline constexpr std::string_view kUsbFriendlyName = "Orvik CDMA2000 1x USB Card";
inline constexpr std::string_view kPcmciaFriendlyName = "Orvik CDMA2000 1x Data Card";
inline constexpr const char* kPortEnvironmentVariable = "ORVIK_PORT";

// The running system's name from uname(2), for example "Linux"; empty when the query fails.
std::string GetSystemFamily();

struct CardDevice {
  std::string devnode;       // the tty, for example /dev/ttyUSB0
  std::string instance;      // the parent's name under its bus
  std::string friendlyName;  // USB product string, or the PCMCIA card's prod_id4
};

// Every tty of each kind of card, in the order the system lists them.
std::vector<CardDevice> ListUsbCards();
std::vector<CardDevice> ListPcmciaCards();

class CDeviceFinder {
 public:
  // An explicit path overrides discovery; empty means discover.
  explicit CDeviceFinder(std::string explicitPath = {}) : explicit_(std::move(explicitPath)) {}

  // The path from --port when given, else ORVIK_PORT when set, else empty.
  static std::string ExplicitPathFrom(std::string_view optionValue);

  // True when the card is present; its tty becomes PortPath().
  bool FindPcmciaPort();
  bool FindUsbPort();
  // True when the card's friendly name holds the expected name.
  bool CheckPcmciaName();
  bool CheckUsbName();
  // The instance text of the first card of that kind, empty when there is none.
  std::string FindPcmciaInstance();
  std::string FindUsbInstance();

  const std::string& PortPath() const { return portPath_; }
  bool IsExplicit() const { return !explicit_.empty(); }

 private:
  bool ExplicitPresent() const;
  bool TakePort(const std::vector<CardDevice>& cards);

  std::string explicit_;
  std::string portPath_;
};

}  // namespace orvik
