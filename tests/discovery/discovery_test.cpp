// Finding the card among the ttys of an emulated system, and the user's path that overrides it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Discovery.h"
#include "MockCards.h"

namespace orvik {
namespace {

using test::MockCard;
using test::MockSystem;
using test::PcmciaCard;
using test::PcmciaDataCard;
using test::UsbModem;
using test::UsbSerialCard;

// What a caller does: the PC Card first, then the USB modem.
std::optional<std::string> FindCardPort(CDeviceFinder& finder) {
  // Asks for the PC Card first and, through the short-circuit of `||`, searches for the USB modem
  // only when no PC Card is found; after the first search that succeeds, the finder's PortPath is
  // returned, otherwise nullopt.
  if (finder.FindPcmciaPort() || finder.FindUsbPort()) return finder.PortPath();
  return std::nullopt;
}

// One row of the parameterized USB test: the ids and product string written into the emulated
// device, whether the finder should find it, and whether its name check should pass.
struct UsbCase {
  const char* label;
  const char* vendor;
  const char* product;
  const char* productName;
  bool found;
  bool nameMatches;
};

// Lets gtest name a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const UsbCase& c, std::ostream* os) { *os << c.label; }

// Every row runs in a fresh emulated system from MockSystem, so no row sees another row's card.
class UsbModemDiscovery : public MockSystem, public ::testing::WithParamInterface<UsbCase> {};

TEST_P(UsbModemDiscovery, FindsOnlyTheModemByItsIds) {
  const UsbCase& c = GetParam();
  // UsbModem puts the adapter at root hub port 2 with tty ttyUSB0, which is why the expectations
  // below name "1-2" and "/dev/ttyUSB0".
  const MockCard card = UsbModem(c.vendor, c.product, c.productName);
  Plug(card);

  const std::vector<CardDevice> cards = ListUsbCards();
  // Only a USB device is plugged, so the PC Card list must stay empty whatever the ids are.
  EXPECT_TRUE(ListPcmciaCards().empty());
  CDeviceFinder finder;
  EXPECT_FALSE(finder.FindPcmciaPort());
  ASSERT_EQ(finder.FindUsbPort(), c.found);
  if (c.found) {
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].devnode, "/dev/ttyUSB0");
    EXPECT_EQ(cards[0].instance, "1-2");
    EXPECT_EQ(cards[0].friendlyName, c.productName);
    EXPECT_EQ(finder.PortPath(), "/dev/ttyUSB0");
    EXPECT_EQ(finder.FindUsbInstance(), "1-2");
    EXPECT_EQ(FindCardPort(finder), "/dev/ttyUSB0");
  } else {
    EXPECT_TRUE(cards.empty());
    // A card that is not found gives an empty instance rather than an error.
    EXPECT_EQ(finder.FindUsbInstance(), "");
    EXPECT_EQ(FindCardPort(finder), std::nullopt);
  }
  // The name check is separate from the id match: "ShortenedName" and "TheDataCardsName" are found
  // by their ids but fail the name check.
  EXPECT_EQ(finder.CheckUsbName(), c.nameMatches);
  EXPECT_FALSE(finder.CheckPcmciaName());
}

// The rows expect the ids to match with case ignored, the product name to pass when the product
// string contains it ("Rev.B" suffix), and swapped or changed ids not to be found.
INSTANTIATE_TEST_SUITE_P(
    Ids, UsbModemDiscovery,
    ::testing::Values(
        UsbCase{"TheModem", "4b2d", "1e68", "Orvik CDMA2000 1x USB Card", true, true},
        UsbCase{"UpperCaseIds", "4B2D", "1E68", "Orvik CDMA2000 1x USB Card", true, true},
        UsbCase{"NameWithinALongerString", "4b2d", "1e68", "Orvik CDMA2000 1x USB Card Rev.B",
                true, true},
        UsbCase{"ShortenedName", "4b2d", "1e68", "Orvik CDMA2000 1x", true, false},
        UsbCase{"TheDataCardsName", "4b2d", "1e68", "Orvik CDMA2000 1x Data Card", true, false},
        UsbCase{"OtherVendor", "4b2e", "1e68", "Orvik CDMA2000 1x USB Card", false, false},
        UsbCase{"OtherProduct", "4b2d", "1e69", "Orvik CDMA2000 1x USB Card", false, false},
        UsbCase{"IdsSwapped", "1e68", "4b2d", "Orvik CDMA2000 1x USB Card", false, false}),
    [](const auto& info) { return std::string(info.param.label); });

struct PcmciaCase {
  const char* label;
  std::optional<const char*> id1, id2, id3, id4;
  bool found;
  bool nameMatches;
};

void PrintTo(const PcmciaCase& c, std::ostream* os) { *os << c.label; }

class PcmciaCardDiscovery : public MockSystem, public ::testing::WithParamInterface<PcmciaCase> {};

TEST_P(PcmciaCardDiscovery, FindsOnlyTheCardByItsIdStrings) {
  const PcmciaCase& c = GetParam();
  // PcmciaCard takes optional string_views; an empty optional stays empty, so that id's attribute
  // file is left out of the record.
  auto view = [](std::optional<const char*> s) -> std::optional<std::string_view> {
    if (s) return *s;
    return std::nullopt;
  };
  Plug(PcmciaCard(view(c.id1), view(c.id2), view(c.id3), view(c.id4)));

  const std::vector<CardDevice> cards = ListPcmciaCards();
  EXPECT_TRUE(ListUsbCards().empty());
  CDeviceFinder finder;
  ASSERT_EQ(finder.FindPcmciaPort(), c.found);
  if (c.found) {
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].devnode, "/dev/ttyS4");
    EXPECT_EQ(cards[0].instance, "0.0");
    // The friendly name is the fourth id string; with none ("NoFourthId"), an empty name is
    // expected.
    EXPECT_EQ(cards[0].friendlyName, c.id4.value_or(""));
    EXPECT_EQ(finder.PortPath(), "/dev/ttyS4");
    EXPECT_EQ(finder.FindPcmciaInstance(), "0.0");
  } else {
    EXPECT_TRUE(cards.empty());
    EXPECT_EQ(finder.FindPcmciaInstance(), "");
    EXPECT_EQ(FindCardPort(finder), std::nullopt);
  }
  EXPECT_EQ(finder.CheckPcmciaName(), c.nameMatches);
  EXPECT_FALSE(finder.CheckUsbName());
}

// The rows expect the first three id strings to select the card with case ignored and the fourth
// only to decide the name check; "IdsRunTogether" shifts the strings by one field and is not
// found.
INSTANTIATE_TEST_SUITE_P(
    IdStrings, PcmciaCardDiscovery,
    ::testing::Values(
        PcmciaCase{"TheCard", "Orvik", "CDMA", "5C13", "Orvik CDMA2000 1x Data Card", true, true},
        PcmciaCase{"LowerCaseIds", "orvik", "cdma", "5c13", "Orvik CDMA2000 1x Data Card", true,
                   true},
        PcmciaCase{"TheUsbModemsName", "Orvik", "CDMA", "5C13", "Orvik CDMA2000 1x USB Card", true,
                   false},
        PcmciaCase{"NoFourthId", "Orvik", "CDMA", "5C13", std::nullopt, true, false},
        PcmciaCase{"OtherModel", "Orvik", "CDMA", "5C14", "Orvik CDMA2000 1x Data Card", false,
                   false},
        PcmciaCase{"NoThirdId", "Orvik", "CDMA", std::nullopt, "Orvik CDMA2000 1x Data Card",
                   false, false},
        PcmciaCase{"IdsRunTogether", "Orvik-CDMA", "5C13", std::nullopt,
                   "Orvik CDMA2000 1x Data Card", false, false}),
    [](const auto& info) { return std::string(info.param.label); });

using Discovery = MockSystem;

// The other maker's adapter takes port 1 and ttyUSB0, and the platform tty has no USB device above
// it; only the tty under the matching ids may be picked.
TEST_F(Discovery, PicksTheModemAmongOtherTtys) {
  // A serial adapter of another maker on an earlier port, and a tty with no USB device above it.
  Plug(UsbSerialCard("067b", "2303", "USB-Serial Controller", 1, "ttyUSB0"));
  // A MockCard written inline: its single tty device, its devnode and its instance name.
  Plug({{{"/devices/platform/serial8250/tty/ttyS0", test::TtyLines("ttyS0", 4, 64)}},
        "/dev/ttyS0",
        "serial8250"});
  Plug(UsbSerialCard("4b2d", "1e68", "Orvik CDMA2000 1x USB Card", 3, "ttyUSB1"));

  const std::vector<CardDevice> cards = ListUsbCards();
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].devnode, "/dev/ttyUSB1");
  EXPECT_EQ(cards[0].instance, "1-3");
  CDeviceFinder finder;
  EXPECT_EQ(FindCardPort(finder), "/dev/ttyUSB1");
  EXPECT_TRUE(finder.CheckUsbName());
  EXPECT_EQ(finder.FindUsbInstance(), "1-3");
}

// The same finder is asked twice: first the PC Card wins over the modem, then, once it is
// unplugged, the modem is found and the PC Card's name check fails.
TEST_F(Discovery, ThePcCardComesFirstAndTheModemWhenItIsPulled) {
  const MockCard pcCard = PcmciaDataCard();
  Plug(UsbModem());
  Plug(pcCard);
  ASSERT_EQ(ListUsbCards().size(), 1u);
  ASSERT_EQ(ListPcmciaCards().size(), 1u);

  CDeviceFinder finder;
  EXPECT_EQ(FindCardPort(finder), "/dev/ttyS4");
  EXPECT_TRUE(finder.CheckPcmciaName());

  Unplug(pcCard);
  EXPECT_EQ(FindCardPort(finder), "/dev/ttyUSB0");
  EXPECT_TRUE(finder.CheckUsbName());
  EXPECT_FALSE(finder.CheckPcmciaName());
}

TEST_F(Discovery, APulledCardIsGoneAndFoundAgainWhenReplugged) {
  const MockCard modem = UsbModem();
  Plug(modem);
  CDeviceFinder finder;
  ASSERT_TRUE(finder.FindUsbPort());
  ASSERT_EQ(finder.PortPath(), "/dev/ttyUSB0");

  // After the unplug, the finder finds nothing and reports an empty instance, even though it found
  // the modem before.
  Unplug(modem);
  EXPECT_FALSE(finder.FindUsbPort());
  EXPECT_TRUE(ListUsbCards().empty());
  EXPECT_FALSE(finder.CheckUsbName());
  EXPECT_EQ(finder.FindUsbInstance(), "");

  // Back in, on the next tty number (as when a program still held the old one open).
  Plug(UsbSerialCard("4b2d", "1e68", "Orvik CDMA2000 1x USB Card", 2, "ttyUSB1"));
  // Replugged at the same port 2 but on ttyUSB1: the new tty is reported, and the instance is
  // again "1-2".
  EXPECT_TRUE(finder.FindUsbPort());
  EXPECT_EQ(finder.PortPath(), "/dev/ttyUSB1");
  EXPECT_TRUE(finder.CheckUsbName());
  EXPECT_EQ(finder.FindUsbInstance(), "1-2");
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
 public:
  // Saves the old value before changing it, so the destructor can restore it, or unset the
  // variable if it had none.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Not copyable, so the old value is restored only once.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file that stands for a device the user names; not under /dev, so the emulation leaves it be.
class TempPort {
 public:
  TempPort() {
    // mkstemp fills in the XXXXXX of this buffer in place; if it fails, path_ stays empty, which
    // the tests check before they use it.
    char name[] = "/tmp/orvik-port-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
      ::close(fd);
      path_ = name;
    }
  }
  ~TempPort() { Remove(); }
  TempPort(const TempPort&) = delete;
  TempPort& operator=(const TempPort&) = delete;

  const std::string& Path() const { return path_; }
  // May run twice, once from a test and once from the destructor; the second unlink's error is
  // ignored.
  void Remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

 private:
  std::string path_;
};

// With a path given, both searches return it and both name checks pass, though real cards are
// plugged; once the file is gone, neither search finds anything, so the plugged cards are not used
// instead.
TEST_F(Discovery, AGivenPathReplacesDiscoveryWhileItExists) {
  // Both cards are there; neither may stand in for the path the user gave.
  Plug(UsbModem());
  Plug(PcmciaDataCard());
  TempPort port;
  ASSERT_FALSE(port.Path().empty());

  CDeviceFinder finder(port.Path());
  EXPECT_TRUE(finder.IsExplicit());
  EXPECT_EQ(FindCardPort(finder), port.Path());
  ASSERT_TRUE(finder.FindUsbPort());
  EXPECT_EQ(finder.PortPath(), port.Path());
  EXPECT_TRUE(finder.CheckPcmciaName());
  EXPECT_TRUE(finder.CheckUsbName());

  port.Remove();
  EXPECT_FALSE(finder.FindPcmciaPort());
  EXPECT_FALSE(finder.FindUsbPort());
  EXPECT_EQ(FindCardPort(finder), std::nullopt);
}

TEST_F(Discovery, ANamedPathNeedsNoCardAndNoName) {
  TempPort port;
  ASSERT_FALSE(port.Path().empty());
  // The option passed below is empty, so ExplicitPathFrom takes the path from this variable.
  ScopedEnv env(kPortEnvironmentVariable, port.Path());

  CDeviceFinder finder(CDeviceFinder::ExplicitPathFrom(""));
  EXPECT_EQ(FindCardPort(finder), port.Path());
  EXPECT_TRUE(finder.CheckUsbName());
  EXPECT_TRUE(finder.CheckPcmciaName());
}

TEST(ExplicitPath, TheOptionComesBeforeTheEnvironment) {
  struct Case {
    const char* option;
    std::optional<std::string> env;
    const char* expected;
  };
  // Rows: the variable is used only when the option is empty, the option wins when both are set,
  // and with neither set the path is empty.
  for (const Case& c : {Case{"", std::nullopt, ""},
                        Case{"", "/dev/ttyACM3", "/dev/ttyACM3"},
                        Case{"/dev/ttyUSB2", std::nullopt, "/dev/ttyUSB2"},
                        Case{"/dev/ttyUSB2", "/dev/ttyACM3", "/dev/ttyUSB2"}}) {
    SCOPED_TRACE(std::string("option \"") + c.option + "\", ORVIK_PORT " +
                 c.env.value_or("unset"));
    ScopedEnv env(kPortEnvironmentVariable, c.env);
    EXPECT_EQ(CDeviceFinder::ExplicitPathFrom(c.option), c.expected);
    // A finder counts as explicit exactly when the chosen path is not empty.
    EXPECT_EQ(CDeviceFinder(CDeviceFinder::ExplicitPathFrom(c.option)).IsExplicit(),
              *c.expected != '\0');
  }
}

}  // namespace
}  // namespace orvik
