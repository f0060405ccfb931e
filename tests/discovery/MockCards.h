// Cards as the kernel shows them in sysfs, built in an emulated sysfs and /dev (umockdev), and a
// fixture that gives each test an empty one. The test binary runs under umockdev-wrapper, which
// preloads the library that points libudev and open() of /dev nodes at the emulation.
#pragma once

#include <gtest/gtest.h>
#include <umockdev.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::test {

// One sysfs device in umockdev's record form (P:, N:, E:, A: lines).
struct MockDevice {
  std::string sysPath;  // below /sys, for example /devices/.../1-2
  std::string lines;    // everything after the P: line
};

// A card and the devices that make it up, listed from the bus device down to its tty.
struct MockCard {
  std::vector<MockDevice> devices;
  std::string devnode;   // /dev/... of the tty
  std::string instance;  // the bus device's own name
};

// Sysfs attribute files end with a newline; the record form writes it as "\n".
inline std::string Attribute(std::string_view name, std::string_view value) {
  return "A: " + std::string(name) + "=" + std::string(value) + "\\n\n";
}

// A tty's node and properties; udev names the node by DEVNAME, and the emulation removes the
// node with the device when the device has a dev attribute.
// usb-serial ttys are major 188 with the tty's number as minor; PC Card serial ports are ttyS
// (major 4, minor 64 + number).
inline std::string TtyLines(std::string_view ttyName, int major, int firstMinor) {
  const std::string name(ttyName);
  const std::size_t digits = name.find_last_not_of("0123456789") + 1;
  const int minor = firstMinor + (digits < name.size() ? std::stoi(name.substr(digits)) : 0);
  return "N: " + name + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
         "\nE: MAJOR=" + std::to_string(major) + "\nE: MINOR=" + std::to_string(minor) + "\n" +
         Attribute("dev", std::to_string(major) + ":" + std::to_string(minor));
}

// A USB serial adapter at the root hub port `port` (instance "1-<port>"), whose first interface
// carries the tty `ttyName`, as usb-serial drivers lay it out.
inline MockCard UsbSerialCard(std::string_view vendor, std::string_view product,
                              std::string_view productName, int port = 2,
                              std::string_view ttyName = "ttyUSB0") {
  const std::string instance = "1-" + std::to_string(port);
  const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/" + instance;
  const std::string interface = usb + "/" + instance + ":1.0";
  const std::string serial = interface + "/" + std::string(ttyName);
  const std::string tty = serial + "/tty/" + std::string(ttyName);
  MockCard card;
  card.devnode = "/dev/" + std::string(ttyName);
  card.instance = instance;
  card.devices = {
      {usb, "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n" +
                Attribute("idVendor", vendor) + Attribute("idProduct", product) +
                Attribute("product", productName)},
      {interface, "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=option\n" +
                      Attribute("bInterfaceNumber", "00")},
      {serial, "E: SUBSYSTEM=usb-serial\nE: DRIVER=option1\n"},
      {tty, TtyLines(ttyName, 188, 0)},
  };
  return card;
}

inline MockCard UsbModem(std::string_view vendor = "4b2d", std::string_view product = "1e68",
                         std::string_view productName = "Orvik CDMA2000 1x USB Card") {
  return UsbSerialCard(vendor, product, productName);
}

// A 16-bit PC Card in socket 0 (instance "0.0") with a serial function, tty `ttyName`. An absent
// id leaves its attribute file out, as for a card whose CIS lacks that string.
inline MockCard PcmciaCard(std::optional<std::string_view> id1, std::optional<std::string_view> id2,
                           std::optional<std::string_view> id3, std::optional<std::string_view> id4,
                           std::string_view ttyName = "ttyS4") {
  const std::string socket = "/devices/pci0000:00/0000:00:1e.0/0000:15:00.0/0.0";
  const std::string tty = socket + "/tty/" + std::string(ttyName);
  std::string ids;
  const std::optional<std::string_view> values[] = {id1, id2, id3, id4};
  for (int i = 0; i < 4; ++i) {
    if (values[i]) ids += Attribute("prod_id" + std::to_string(i + 1), *values[i]);
  }
  MockCard card;
  card.devnode = "/dev/" + std::string(ttyName);
  card.instance = "0.0";
  card.devices = {
      {socket, "E: SUBSYSTEM=pcmcia\nE: DRIVER=serial_cs\n" + ids},
      {tty, TtyLines(ttyName, 4, 64)},
  };
  return card;
}

inline MockCard PcmciaDataCard() {
  return PcmciaCard("Orvik", "CDMA", "5C13", "Orvik CDMA2000 1x Data Card");
}

// A fresh emulated system per test; whatever a test plugs in is pulled out again, tty first.
class MockSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* preload = std::getenv("LD_PRELOAD");
    ASSERT_TRUE(preload && std::strstr(preload, "libumockdev-preload"))
        << "run this test under umockdev-wrapper (ctest does)";
    testbed_ = umockdev_testbed_new();
    ASSERT_NE(testbed_, nullptr);
  }

  void TearDown() override {
    if (!testbed_) return;
    while (!plugged_.empty()) Unplug(plugged_.back());
    g_object_unref(testbed_);
    testbed_ = nullptr;
  }

  // Adds the card's devices in one record, tty first as umockdev-record writes them.
  void Plug(const MockCard& card) {
    std::string record;
    for (auto it = card.devices.rbegin(); it != card.devices.rend(); ++it) {
      record += "P: " + it->sysPath + "\n" + it->lines + "\n";
    }
    GError* error = nullptr;
    const gboolean added = umockdev_testbed_add_from_string(testbed_, record.c_str(), &error);
    ASSERT_TRUE(added) << (error ? error->message : "") << "\n" << record;
    plugged_.push_back(card);
  }

  // Removes the card's devices bottom-up: the tty before the devices above it.
  void Unplug(const MockCard& card) {
    for (auto it = card.devices.rbegin(); it != card.devices.rend(); ++it) {
      umockdev_testbed_remove_device(testbed_, ("/sys" + it->sysPath).c_str());
    }
    auto it = std::find_if(plugged_.begin(), plugged_.end(), [&](const MockCard& c) {
      return c.devnode == card.devnode && c.instance == card.instance;
    });
    if (it != plugged_.end()) plugged_.erase(it);
  }

  UMockdevTestbed* testbed_ = nullptr;

 private:
  std::vector<MockCard> plugged_;
};

}  // namespace orvik::test
