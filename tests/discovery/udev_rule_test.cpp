// The package's udev rule against the cards of an emulated system: which devices it matches and
// what it gives them, read the way udev reads it; and discovery with what the rule gives applied.
//
// The rule is interpreted here for the keys it uses (ACTION, SUBSYSTEM, SUBSYSTEMS, ATTR, ATTRS,
// ENV, TAG, SYMLINK, GOTO, LABEL); any other key fails the test, so the rule cannot grow past what
// is checked. As udev does, the keys that look at the parents (SUBSYSTEMS, ATTRS) must all match on
// one device, the device itself or one above it; an attribute's trailing blanks are ignored; values
// are shell-style patterns.

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <libudev.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Discovery.h"
#include "MockCards.h"

namespace orvik {
namespace {

using test::MockCard;
using test::MockSystem;

struct Key {
  std::string name;  // ACTION, ATTRS, ...
  std::string attr;  // the part in braces, if any
  std::string op;    // ==, !=, =, +=, :=
  std::string value;
};

struct Rule {
  int line = 0;
  std::vector<Key> keys;
};

// Splits the rule file into rules: comments and blank lines dropped, continued lines joined.
std::vector<Rule> ParseRules(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path;
    return {};
  }
  std::vector<Rule> rules;
  std::string line, pending;
  int number = 0, start = 0;
  while (std::getline(in, line)) {
    ++number;
    if (pending.empty()) start = number;
    if (!line.empty() && line.back() == '\\') {
      pending += line.substr(0, line.size() - 1);
      continue;
    }
    line = pending + line;
    pending.clear();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;

    Rule rule;
    rule.line = start;
    std::size_t i = first;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',')) ++i;
      if (i >= line.size()) break;
      Key key;
      while (i < line.size() && (std::isupper(static_cast<unsigned char>(line[i])) || line[i] == '_')) {
        key.name += line[i++];
      }
      if (i < line.size() && line[i] == '{') {
        const std::size_t close = line.find('}', i);
        if (close == std::string::npos) break;
        key.attr = line.substr(i + 1, close - i - 1);
        i = close + 1;
      }
      while (i < line.size() && std::string_view("=!+:-").find(line[i]) != std::string_view::npos) {
        key.op += line[i++];
      }
      if (key.name.empty() || key.op.empty() || i >= line.size() || line[i] != '"') {
        *error = "line " + std::to_string(start) + ": cannot read the rule at \"" + line.substr(i) + "\"";
        return {};
      }
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "line " + std::to_string(start) + ": unterminated value";
        return {};
      }
      key.value = line.substr(i + 1, close - i - 1);
      i = close + 1;
      rule.keys.push_back(std::move(key));
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

// What the rules gave one device.
struct Outcome {
  std::map<std::string, std::string> env;
  std::set<std::string> tags;
  std::set<std::string> links;

  bool Empty() const { return env.empty() && tags.empty() && links.empty(); }
};

std::string Trimmed(const char* value) {
  std::string text = value ? value : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

bool Matches(const std::string& pattern, const std::string& value) {
  return ::fnmatch(pattern.c_str(), value.c_str(), 0) == 0;
}

bool IsParentKey(const Key& key) { return key.name == "SUBSYSTEMS" || key.name == "ATTRS"; }

class RuleRunner {
 public:
  explicit RuleRunner(std::vector<Rule> rules) : rules_(std::move(rules)) {}

  // Runs the rules for an "add" event of `device`. Unknown keys or operators are reported in `error`.
  Outcome Run(udev_device* device, std::string* error) const {
    Outcome outcome;
    std::optional<std::string> gotoLabel;
    for (const Rule& rule : rules_) {
      if (gotoLabel) {
        if (rule.keys.size() == 1 && rule.keys[0].name == "LABEL" && rule.keys[0].value == *gotoLabel) {
          gotoLabel.reset();
        }
        continue;
      }
      std::optional<bool> matched = MatchRule(rule, device, outcome, error);
      if (!matched) return outcome;
      if (!*matched) continue;
      for (const Key& key : rule.keys) {
        if (key.op == "==" || key.op == "!=") continue;
        if (key.name == "ENV" && key.op == "=") {
          outcome.env[key.attr] = key.value;
        } else if (key.name == "TAG" && key.op == "+=") {
          outcome.tags.insert(key.value);
        } else if (key.name == "SYMLINK" && key.op == "+=") {
          outcome.links.insert(key.value);
        } else if (key.name == "GOTO" && key.op == "=") {
          gotoLabel = key.value;
        } else if (key.name == "LABEL" && key.op == "=") {
        } else {
          *error = "line " + std::to_string(rule.line) + ": " + key.name + key.op + " is not understood here";
          return outcome;
        }
      }
    }
    return outcome;
  }

 private:
  // Whether every match key of the rule holds; nothing on a key this runner does not know.
  static std::optional<bool> MatchRule(const Rule& rule, udev_device* device, const Outcome& outcome,
                                       std::string* error) {
    bool hasParentKeys = false;
    for (const Key& key : rule.keys) {
      if (key.op != "==" && key.op != "!=") continue;
      if (IsParentKey(key)) {
        hasParentKeys = true;
        continue;
      }
      std::optional<std::string> value;
      if (key.name == "ACTION") {
        value = "add";
      } else if (key.name == "SUBSYSTEM") {
        value = Trimmed(udev_device_get_subsystem(device));
      } else if (key.name == "ATTR") {
        value = Trimmed(udev_device_get_sysattr_value(device, key.attr.c_str()));
      } else if (key.name == "ENV") {
        const auto assigned = outcome.env.find(key.attr);
        value = assigned != outcome.env.end() ? assigned->second
                                              : Trimmed(udev_device_get_property_value(device, key.attr.c_str()));
      } else {
        *error = "line " + std::to_string(rule.line) + ": the key " + key.name + " is not understood here";
        return std::nullopt;
      }
      if (Matches(key.value, *value) != (key.op == "==")) return false;
    }
    if (!hasParentKeys) return true;
    // Every parent key on one device: the device itself or one above it.
    for (udev_device* at = device; at; at = udev_device_get_parent(at)) {
      bool all = true;
      for (const Key& key : rule.keys) {
        if (!IsParentKey(key)) continue;
        const std::string value = key.name == "SUBSYSTEMS" ? Trimmed(udev_device_get_subsystem(at))
                                                           : Trimmed(udev_device_get_sysattr_value(at, key.attr.c_str()));
        const bool present = key.name == "SUBSYSTEMS" || udev_device_get_sysattr_value(at, key.attr.c_str());
        if (!present || Matches(key.value, value) != (key.op == "==")) {
          all = false;
          break;
        }
      }
      if (all) return true;
    }
    return false;
  }

  std::vector<Rule> rules_;
};

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};

enum class Expect { Nothing, Ignored, Card };

struct RuleCase {
  const char* label;
  MockCard card;
  Expect bus;  // what the card's topmost device (USB device, PC Card socket) gets
  Expect tty;  // what its tty gets
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.label; }

class UdevRuleFixture : public MockSystem {
 protected:
  static RuleRunner Runner() {
    std::string error;
    std::vector<Rule> rules = ParseRules(ORVIK_UDEV_RULE, &error);
    EXPECT_EQ(error, "");
    EXPECT_FALSE(rules.empty());
    return RuleRunner(std::move(rules));
  }

  Outcome RunOn(const std::string& sysPath) {
    std::unique_ptr<udev, UdevDeleter> ctx(udev_new());
    std::unique_ptr<udev_device, UdevDeleter> device(
        udev_device_new_from_syspath(ctx.get(), ("/sys" + sysPath).c_str()));
    EXPECT_NE(device, nullptr) << sysPath;
    if (!device) return {};
    std::string error;
    const Outcome outcome = Runner().Run(device.get(), &error);
    EXPECT_EQ(error, "");
    return outcome;
  }

  static void Check(const Outcome& outcome, Expect expect) {
    switch (expect) {
      case Expect::Nothing:
        EXPECT_TRUE(outcome.Empty());
        break;
      case Expect::Ignored:
        EXPECT_EQ(outcome.env, (std::map<std::string, std::string>{{"ID_MM_DEVICE_IGNORE", "1"}}));
        EXPECT_TRUE(outcome.tags.empty());
        EXPECT_TRUE(outcome.links.empty());
        break;
      case Expect::Card:
        EXPECT_EQ(outcome.env, (std::map<std::string, std::string>{{"ID_MM_DEVICE_IGNORE", "1"}}));
        EXPECT_EQ(outcome.tags, std::set<std::string>{"uaccess"});
        EXPECT_EQ(outcome.links, std::set<std::string>{"orvik-card"});
        break;
    }
  }
};

class UdevRule : public UdevRuleFixture, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(UdevRule, GivesTheCardsTtyItsPropertiesAndNothingElse) {
  const RuleCase& c = GetParam();
  Plug(c.card);
  SCOPED_TRACE(c.label);
  {
    SCOPED_TRACE("bus device");
    Check(RunOn(c.card.devices.front().sysPath), c.bus);
  }
  {
    SCOPED_TRACE("tty");
    Check(RunOn(c.card.devices.back().sysPath), c.tty);
  }
  // The devices between (a USB interface, the usb-serial port) get nothing.
  for (std::size_t i = 1; i + 1 < c.card.devices.size(); ++i) {
    SCOPED_TRACE(c.card.devices[i].sysPath);
    Check(RunOn(c.card.devices[i].sysPath), Expect::Nothing);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, UdevRule,
    ::testing::Values(
        RuleCase{"UsbModem", test::UsbModem(), Expect::Ignored, Expect::Card},
        RuleCase{"UsbModemWithAnotherName", test::UsbModem("4b2d", "1e68", "Some Modem"), Expect::Ignored,
                 Expect::Card},
        RuleCase{"OtherUsbVendor", test::UsbModem("4b2e", "1e68"), Expect::Nothing, Expect::Nothing},
        RuleCase{"OtherUsbProduct", test::UsbModem("4b2d", "1e69"), Expect::Nothing, Expect::Nothing},
        RuleCase{"UsbSerialAdapter", test::UsbSerialCard("0403", "6001", "FT232R USB UART"), Expect::Nothing,
                 Expect::Nothing},
        RuleCase{"PcCard", test::PcmciaDataCard(), Expect::Nothing, Expect::Card},
        // Discovery compares the PC Card's strings without regard to case; so does the rule.
        RuleCase{"PcCardOtherCase", test::PcmciaCard("ORVIK", "cdma", "5c13", "x"), Expect::Nothing, Expect::Card},
        RuleCase{"OtherPcCard", test::PcmciaCard("Orvik", "CDMA", "5C14", "x"), Expect::Nothing, Expect::Nothing},
        RuleCase{"PcCardWithoutThirdString", test::PcmciaCard("Orvik", "CDMA", std::nullopt, "x"), Expect::Nothing,
                 Expect::Nothing},
        RuleCase{"OtherPcCardMaker", test::PcmciaCard("Orvi", "CDMA", "5C13", "x"), Expect::Nothing,
                 Expect::Nothing}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.label); });

// Discovery with the rule in place: the tty carries what the rule gave it, as udev would record it,
// and the card is found on the same tty with the same name as without the rule.
TEST_F(UdevRuleFixture, DiscoveryFindsTheCardWithTheRulesPropertiesApplied) {
  struct Case {
    const char* label;
    MockCard card;
    bool pcmcia;
  };
  for (const Case& c : {Case{"UsbModem", test::UsbModem(), false}, Case{"PcCard", test::PcmciaDataCard(), true}}) {
    SCOPED_TRACE(c.label);
    Plug(c.card);
    const std::string tty = "/sys" + c.card.devices.back().sysPath;
    const Outcome outcome = RunOn(c.card.devices.back().sysPath);
    for (const auto& [name, value] : outcome.env) umockdev_testbed_set_property(testbed_, tty.c_str(), name.c_str(), value.c_str());
    std::string tags = ":", links;
    for (const std::string& tag : outcome.tags) tags += tag + ":";
    for (const std::string& link : outcome.links) links += (links.empty() ? "/dev/" : " /dev/") + link;
    umockdev_testbed_set_property(testbed_, tty.c_str(), "TAGS", tags.c_str());
    umockdev_testbed_set_property(testbed_, tty.c_str(), "CURRENT_TAGS", tags.c_str());
    umockdev_testbed_set_property(testbed_, tty.c_str(), "DEVLINKS", links.c_str());

    std::unique_ptr<udev, UdevDeleter> ctx(udev_new());
    std::unique_ptr<udev_device, UdevDeleter> device(udev_device_new_from_syspath(ctx.get(), tty.c_str()));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(Trimmed(udev_device_get_property_value(device.get(), "ID_MM_DEVICE_IGNORE")), "1");
    EXPECT_EQ(Trimmed(udev_device_get_property_value(device.get(), "DEVLINKS")), "/dev/orvik-card");

    CDeviceFinder finder;
    if (c.pcmcia) {
      ASSERT_TRUE(finder.FindPcmciaPort());
      EXPECT_TRUE(finder.CheckPcmciaName());
    } else {
      EXPECT_FALSE(finder.FindPcmciaPort());
      ASSERT_TRUE(finder.FindUsbPort());
      EXPECT_TRUE(finder.CheckUsbName());
    }
    EXPECT_EQ(finder.PortPath(), c.card.devnode);
    Unplug(c.card);
  }
}

}  // namespace
}  // namespace orvik
