/*
 * Finds the card's tty by enumerating udev's tty devices and matching each one's USB or PCMCIA
 * parent against fixed ids. ListTtys does the enumeration and fills devnode and instance, while a
 * per-bus lambda accepts the parent and supplies the friendly name. CDeviceFinder either uses an
 * explicit path, checked only for existence, or takes the first card found. Every find, name check
 * and instance lookup enumerates afresh, so no result is cached beyond portPath_.
 */
#include "Discovery.h"

#include <libudev.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <memory>

namespace orvik {
namespace {

// One deleter serves all three udev handle types, with the overload chosen by pointer type, so
// each UdevPtr drops its reference when it leaves scope.
struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// A missing attribute gives an empty text. Trailing newlines and spaces are cut, so "4b2d\n"
// compares equal to "4b2d".
std::string Attr(udev_device* dev, const char* name) {
  const char* value = udev_device_get_sysattr_value(dev, name);
  if (!value) return {};
  std::string text(value);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The sizes are compared first, because strncasecmp reads exactly a.size() bytes and the views
// need not be null-terminated; "4B2D" matches "4b2d".
bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Calls `match` with each tty and the parent of the given subsystem (and type); keeps the cards
// for which it returns a filled record.
template <typename Match>
std::vector<CardDevice> ListTtys(const char* parentSubsystem, const char* parentType, Match match) {
  std::vector<CardDevice> cards;
  UdevPtr<udev> ctx(udev_new());
  // Any udev failure yields an empty list, which callers treat as no card present.
  if (!ctx) return cards;
  UdevPtr<udev_enumerate> en(udev_enumerate_new(ctx.get()));
  if (!en) return cards;
  udev_enumerate_add_match_subsystem(en.get(), "tty");
  if (udev_enumerate_scan_devices(en.get()) < 0) return cards;

  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(en.get())) {
    UdevPtr<udev_device> tty(
        udev_device_new_from_syspath(ctx.get(), udev_list_entry_get_name(entry)));
    if (!tty) continue;
    const char* node = udev_device_get_devnode(tty.get());
    // A tty without a device node cannot be opened, so it is skipped.
    if (!node) continue;
    // Owned by tty; not unreferenced separately.
    udev_device* parent =
        udev_device_get_parent_with_subsystem_devtype(tty.get(), parentSubsystem, parentType);
    // A tty with no parent of the requested subsystem is not this kind of card.
    if (!parent) continue;
    if (std::optional<CardDevice> card = match(parent)) {
      card->devnode = node;
      const char* sysname = udev_device_get_sysname(parent);
      // A null sysname leaves the instance empty instead of failing.
      card->instance = sysname ? sysname : "";
      cards.push_back(std::move(*card));
    }
  }
  return cards;
}

}  // namespace

std::string GetSystemFamily() {
  utsname info{};
  // A failed uname gives an empty family, which OpenPolicyFor treats like any system outside the
  // 95/98 family.
  if (::uname(&info) != 0) return {};
  return info.sysname;
}

std::vector<CardDevice> ListUsbCards() {
  return ListTtys("usb", "usb_device", [](udev_device* usb) -> std::optional<CardDevice> {
    if (!SameNoCase(Attr(usb, "idVendor"), kUsbVendorId) ||
        !SameNoCase(Attr(usb, "idProduct"), kUsbProductId)) {
      return std::nullopt;
    }
    CardDevice card;
    card.friendlyName = Attr(usb, "product");
    return card;
  });
}

std::vector<CardDevice> ListPcmciaCards() {
  return ListTtys("pcmcia", nullptr, [](udev_device* pcmcia) -> std::optional<CardDevice> {
    // A missing attribute gives an empty piece, so the joined id becomes something like
    // "Orvik--5C13" and the comparison fails.
    const std::string id =
        Attr(pcmcia, "prod_id1") + "-" + Attr(pcmcia, "prod_id2") + "-" + Attr(pcmcia, "prod_id3");
    if (!SameNoCase(id, kPcmciaCardId)) return std::nullopt;
    CardDevice card;
    card.friendlyName = Attr(pcmcia, "prod_id4");
    return card;
  });
}

std::string CDeviceFinder::ExplicitPathFrom(std::string_view optionValue) {
  // A non-empty option wins over the environment; an empty option falls through to ORVIK_PORT.
  if (!optionValue.empty()) return std::string(optionValue);
  const char* env = std::getenv(kPortEnvironmentVariable);
  return env ? env : "";
}

bool CDeviceFinder::ExplicitPresent() const {
  struct stat st {};
  // Presence means only that stat succeeds on the path; the device itself is not opened or
  // checked.
  return ::stat(explicit_.c_str(), &st) == 0;
}

bool CDeviceFinder::TakePort(const std::vector<CardDevice>& cards) {
  // The path is cleared first so that a failed search leaves PortPath() empty; the first card in
  // listing order wins.
  portPath_.clear();
  if (cards.empty()) return false;
  portPath_ = cards.front().devnode;
  return true;
}

bool CDeviceFinder::FindPcmciaPort() {
  // An explicit path bypasses discovery entirely, even when a matching card is listed elsewhere.
  if (IsExplicit()) {
    portPath_.clear();
    if (!ExplicitPresent()) return false;
    portPath_ = explicit_;
    return true;
  }
  return TakePort(ListPcmciaCards());
}

bool CDeviceFinder::FindUsbPort() {
  if (IsExplicit()) {
    portPath_.clear();
    if (!ExplicitPresent()) return false;
    portPath_ = explicit_;
    return true;
  }
  return TakePort(ListUsbCards());
}

bool CDeviceFinder::CheckPcmciaName() {
  // An explicit path passes the name check unconditionally.
  if (IsExplicit()) return true;
  const auto cards = ListPcmciaCards();
  // Only the first listed card is checked, and the expected name only needs to appear somewhere
  // within its friendly name.
  return !cards.empty() &&
         cards.front().friendlyName.find(kPcmciaFriendlyName) != std::string::npos;
}

bool CDeviceFinder::CheckUsbName() {
  if (IsExplicit()) return true;
  const auto cards = ListUsbCards();
  return !cards.empty() && cards.front().friendlyName.find(kUsbFriendlyName) != std::string::npos;
}

std::string CDeviceFinder::FindPcmciaInstance() {
  // Unlike the port and name lookups, the instance is always taken from discovery, even when an
  // explicit path is set.
  const auto cards = ListPcmciaCards();
  return cards.empty() ? std::string() : cards.front().instance;
}

std::string CDeviceFinder::FindUsbInstance() {
  const auto cards = ListUsbCards();
  return cards.empty() ? std::string() : cards.front().instance;
}

}  // namespace orvik
