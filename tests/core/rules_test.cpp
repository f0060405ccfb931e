// The shell's small rules: stored-setting defaults, report recognition, signal images and the
// R-UIM lock reply.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Reports.h"
#include "Settings.h"
#include "Startup.h"

namespace orvik {
namespace {

// Builds settings with only the number, user and password set; every other field keeps its
// default-constructed value.
AppSettings Triple(std::string number, std::string user, std::string password) {
  AppSettings s;
  s.phoneNumber = std::move(number);
  s.userName = std::move(user);
  s.password = std::move(password);
  return s;
}

// When all three of the triple are empty, the service defaults fill them and the volume becomes
// "4". phoneVoice and smsStyle have no default and stay empty.
TEST(SettingDefaults, AllThreeEmptyBecomeTheServiceDefaults) {
  AppSettings s;
  ApplySettingDefaults(s);
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.userName, "j6");
  EXPECT_EQ(s.password, "j6");
  EXPECT_EQ(s.volumeLevel, "4");
  EXPECT_EQ(s.phoneVoice, "");
  EXPECT_EQ(s.smsStyle, "");
}

TEST(SettingDefaults, AnyStoredPartKeepsAllThreeAsRead) {
  // If any one of the three holds text, none of them is defaulted; Triple("", "me", "") keeps its
  // empty number. A stored volume of "0" is not replaced by "4".
  for (const AppSettings& stored : {Triple("#777", "", ""), Triple("", "me", ""), Triple("", "", "secret")}) {
    AppSettings s = stored;
    s.volumeLevel = "0";
    ApplySettingDefaults(s);
    EXPECT_EQ(s.phoneNumber, stored.phoneNumber);
    EXPECT_EQ(s.userName, stored.userName);
    EXPECT_EQ(s.password, stored.password);
    EXPECT_EQ(s.volumeLevel, "0");
  }
}

// Puts a text value at the index of each named key. A key that is not in kSettingKeys matches
// nothing and is skipped without a message.
StoredSettings StoredTexts(std::initializer_list<std::pair<std::string_view, std::string>> values) {
  StoredSettings stored;
  for (const auto& [key, text] : values) {
    for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
      if (kSettingKeys[i] == key) stored[i] = {StoredSetting::Kind::Text, text};
    }
  }
  return stored;
}

// An unknown key gives kSettingKeys.size(), one past the last index, so callers must pass known
// keys.
std::size_t KeyIndex(std::string_view key) {
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
    if (kSettingKeys[i] == key) return i;
  }
  return kSettingKeys.size();
}

// Whatever a value holds, it is read as stored and nothing needs writing back for it: the program
// judges a value where it uses it.
TEST(StoredSettings, TextsAreKeptAsStored) {
  // Several values here are ones the validators below reject, such as a 40-digit number or a
  // volume of "9". They are still read unchanged.
  const std::pair<std::string_view, std::string> cases[] = {
      {"Phonenumber", "0812-345 67"},
      {"Phonenumber", "#777,,"},
      {"Phonenumber", std::string(40, '7')},
      {"Phonenumber", "call me"},
      {"Phonenumber", "#777\rATH"},
      {"Username", "a, b"},
      {"Password", std::string(300, 'x')},
      {"VolumeLevel", "9"},
      {"VolumeLevel", "44"},
      {"PhoneVoice", "/no/such/file.wav"},
      {"SmsVoice", std::string("a\0b", 3)},
      {"PhoneStyle", "3"},
      {"SmsStyle", "seven"},
  };
  for (const auto& [key, text] : cases) {
    // The rest of the triple is stored too, so that its defaults do not come into it.
    StoredSettings stored = StoredTexts({{"Phonenumber", "#777"}, {"Username", "me"}, {"Password", "pw"},
                                         {"VolumeLevel", "2"}});
    // The case is set after the base store, so it replaces the base value when the keys are the
    // same.
    stored[KeyIndex(key)] = {StoredSetting::Kind::Text, text};
    const AppSettings settings = SettingsFromStore(stored);
    EXPECT_EQ(*SettingField(settings, key), text) << key << " = " << text;
    // Every value equals what is stored, so nothing is written back.
    EXPECT_TRUE(SettingKeysToWrite(stored, settings).empty()) << key << " = " << text;
  }
}

TEST(StoredSettings, DefaultsAndChangesAreWritten) {
  // An empty store: the defaults are written, the keys without one are not.
  StoredSettings empty;
  AppSettings settings = SettingsFromStore(empty);
  // In an empty store, the defaulted triple and the volume are written. Keys without a default
  // stay empty, which equals missing, and are not written.
  EXPECT_EQ(SettingKeysToWrite(empty, settings),
            (std::vector<std::string_view>{"Phonenumber", "Username", "Password", "VolumeLevel"}));

  // Empty texts take the defaults as missing ones do.
  const StoredSettings blank = StoredTexts({{"Phonenumber", ""}, {"Username", ""}, {"Password", ""}, {"VolumeLevel", ""}});
  // Empty texts are treated as missing, so they give the same settings as the empty store.
  EXPECT_EQ(SettingsFromStore(blank), settings);

  // A changed value is written, and only it.
  const StoredSettings stored = StoredTexts({{"Phonenumber", "0812-345 67"}, {"VolumeLevel", "9"}, {"SmsVoice", "/a.wav"}});
  settings = SettingsFromStore(stored);
  // A stored number stops the triple's defaults, so the user name stays empty instead of "j6".
  // Only SmsVoice differs from the store, so only it is written.
  EXPECT_EQ(settings.userName, "");  // a stored number keeps the triple as read
  settings.smsVoice = "/b.wav";
  EXPECT_EQ(SettingKeysToWrite(stored, settings), (std::vector<std::string_view>{"SmsVoice"}));
  // Emptied: written as empty, not left to come back.
  settings.smsVoice.clear();
  // Clearing the value writes an empty text, so the old "/a.wav" is not read back the next time.
  EXPECT_EQ(SettingKeysToWrite(stored, settings), (std::vector<std::string_view>{"SmsVoice"}));
}

// A value that is not a plain text (a list, a typed value) reads as empty and is never replaced by
// that blank: only a value the program set replaces it.
TEST(StoredSettings, AValueThatIsNotTextIsLeftAloneUnlessChanged) {
  StoredSettings stored = StoredTexts({{"Phonenumber", "#777"}, {"Username", "me"}});
  stored[KeyIndex("Password")].kind = StoredSetting::Kind::NotText;
  stored[KeyIndex("VolumeLevel")].kind = StoredSetting::Kind::NotText;
  // Password reads as empty and the volume takes its default for use. Neither is written, because
  // the program did not set them; setting both makes both keys due for writing.
  AppSettings settings = SettingsFromStore(stored);
  EXPECT_EQ(settings.password, "");
  EXPECT_EQ(settings.volumeLevel, "4");  // the default, for use; not written over the stored value
  EXPECT_TRUE(SettingKeysToWrite(stored, settings).empty());
  settings.password = "new";
  settings.volumeLevel = "1";
  EXPECT_EQ(SettingKeysToWrite(stored, settings), (std::vector<std::string_view>{"Password", "VolumeLevel"}));

  // All three of the triple unreadable: the defaults are used and the stored values kept.
  StoredSettings triple;
  for (const auto key : {"Phonenumber", "Username", "Password"}) triple[KeyIndex(key)].kind = StoredSetting::Kind::NotText;
  // All three of the triple count as empty, so the defaults apply, but they are not written over
  // the stored values. VolumeLevel, never stored here, is written with its default.
  settings = SettingsFromStore(triple);
  EXPECT_EQ(settings.phoneNumber, "#777");
  EXPECT_EQ(SettingKeysToWrite(triple, settings), (std::vector<std::string_view>{"VolumeLevel"}));
}

TEST(SettingValidators, AcceptOnlyWhatTheirUserCanTake) {
  struct Case {
    bool (*check)(std::string_view);
    const char* name;
    std::string value;
    bool ok;
  };
  // A number is 1 to 32 dial characters. A credential may be empty and holds up to 255 characters,
  // including spaces, commas and quotes, but no LF or DEL. A volume is one digit from 0 to 4, and
  // a play style is "1" or "2". A path is non-empty with no zero byte or tab, and the
  // 4097-character path is refused.
  const Case cases[] = {
      {IsDialableNumber, "number", "#777", true},
      {IsDialableNumber, "number", "+8613800138000", true},
      {IsDialableNumber, "number", std::string(32, '1'), true},
      {IsDialableNumber, "number", std::string(33, '1'), false},
      {IsDialableNumber, "number", std::string(40, '7'), false},
      {IsDialableNumber, "number", "", false},
      {IsDialableNumber, "number", "0812-345 67", false},
      {IsDialableNumber, "number", "#777,,", false},
      {IsDialableNumber, "number", "#777\rATH", false},  // would end the dial command early
      {IsDialableNumber, "number", "call me", false},
      {IsDialUpCredential, "credential", "", true},
      {IsDialUpCredential, "credential", "user@example.net", true},
      {IsDialUpCredential, "credential", "a, b \"quoted\"", true},
      {IsDialUpCredential, "credential", std::string(255, 'x'), true},
      {IsDialUpCredential, "credential", std::string(256, 'x'), false},
      {IsDialUpCredential, "credential", "a\nb", false},
      {IsDialUpCredential, "credential", "a\x7f", false},
      {IsVolumeLevel, "volume", "0", true},
      {IsVolumeLevel, "volume", "4", true},
      {IsVolumeLevel, "volume", "5", false},
      {IsVolumeLevel, "volume", "9", false},
      {IsVolumeLevel, "volume", "-1", false},
      {IsVolumeLevel, "volume", "44", false},
      {IsVolumeLevel, "volume", "", false},
      {IsPlayStyle, "style", "1", true},
      {IsPlayStyle, "style", "2", true},
      {IsPlayStyle, "style", "3", false},
      {IsPlayStyle, "style", "", false},
      {IsSoundFilePath, "path", "/usr/share/sounds/ring tone.wav", true},
      {IsSoundFilePath, "path", "", false},
      {IsSoundFilePath, "path", std::string("a\0b", 3), false},
      {IsSoundFilePath, "path", "/tmp/a\tb.wav", false},
      {IsSoundFilePath, "path", "/" + std::string(4096, 'x'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.check(c.value), c.ok) << c.name << ": " << c.value;
}

TEST(SettingValues, EveryKeyHasItsField) {
  AppSettings s;
  // Each key has a field. Writing the key's own name into it, then checking two fields, shows
  // "Phonenumber" and "SmsStyle" reaching phoneNumber and smsStyle.
  for (const auto key : kSettingKeys) {
    ASSERT_NE(SettingField(s, key), nullptr) << key;
    *SettingField(s, key) = std::string(key);
  }
  EXPECT_EQ(s.phoneNumber, "Phonenumber");
  EXPECT_EQ(s.smsStyle, "SmsStyle");
}

TEST(Reports, FirstMarkerInOrderDecides) {
  struct Case {
    const char* unit;
    ReportKind kind;
  };
  // Markers are tried in a fixed order, not in the order they appear in the text. MissedCall wins
  // over the CNI line before it, and CallEnd wins over the level line after it. A marker counts
  // only at a line start, so "SMSR" at the very start gives None.
  const Case cases[] = {
      {"\r\nVOICE CALL : BEGIN\r\n", ReportKind::CallBegin},
      {"\r\nVOICE CALL : END\r\n", ReportKind::CallEnd},
      {"\r\nMISSED_CALL : 0811111\r\n", ReportKind::MissedCall},
      {"\r\nRING\r\n\r\nCNI:0811111\r\n", ReportKind::CallerId},
      {"\r\nCNI:0811111\r\n\r\nMISSED_CALL : 0811111\r\n", ReportKind::MissedCall},
      {"\r\nSMSR\r\n", ReportKind::NewMessage},
      {"\r\n+NORUIM, RUIM card is not present!\r\n", ReportKind::UimGone},
      {"\r\n*SKT*LEVEL:1, 75,0\r\n", ReportKind::Level},
      {"\r\nVOICE CALL : END\r\n*SKT*LEVEL:1, 75,0\r\n", ReportKind::CallEnd},
      // Replies to commands carry none of the markers.
      {"AT+RSMS=0\r\r\nOK\r\n", ReportKind::None},
      {"AT+RLOCK?\r\r\n+RLOCK: NORUIM,0,0\r\n\r\nOK\r\n", ReportKind::None},
      {"SMSR without its line start", ReportKind::None},
      {"", ReportKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyReport(c.unit), c.kind) << c.unit;
}

TEST(Reports, LevelIsReadTwoCharactersAfterTheFirstComma) {
  // The level is read from the two characters after the first comma, up to the next comma, so ",
  // 75,0" gives 75.
  EXPECT_EQ(ParseLevelReport("\r\n*SKT*LEVEL:1, 75,0\r\n"), 75);
  // A missing second comma, an empty number, non-digits or a number too large all give 0. Only a
  // text with no comma at all, the reply to turning level reports off, gives no level.
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1, 80"), 0);  // no second comma: an empty number
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:0\r\n"), std::nullopt);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1,,"), 0);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1, xx,0"), 0);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1, 99999999999999999999,0"), 0);
}

TEST(Reports, SignalImageThresholds) {
  // 80 and above give 109, 78 to 79 give 110, 76 to 77 give 111, 74 to 75 give 112, 70 to 73 give
  // 113, and below 70 gives 114.
  const std::pair<int, int> cases[] = {{99, 109}, {80, 109}, {79, 110}, {78, 110}, {77, 111}, {76, 111},
                                       {75, 112}, {74, 112}, {73, 113}, {70, 113}, {69, 114}, {0, 114}};
  for (const auto& [level, image] : cases) EXPECT_EQ(SignalImageForLevel(level), image) << level;
}

TEST(UimLockReply, StateFromTheFirstTextInTheOrder) {
  struct Case {
    const char* reply;
    UimState state;
    bool pinEnabled;
  };
  // After the "+RLOCK: " tag, NOLOCK gives Ready with the PIN off, and READY gives Ready with it
  // on. PIN and PUN ask for a code, and PUN with "permanently blocked" gives Blocked. NORUIM gives
  // NoCard even when READY follows it. An unknown text, a reply without the tag, or an empty reply
  // all give NoCard.
  const Case cases[] = {
      {"AT+RLOCK?\r\r\n+RLOCK: NOLOCK,3,10\r\n\r\nOK\r\n", UimState::Ready, false},
      {"\r\n+RLOCK: READY,3,10\r\n\r\nOK\r\n", UimState::Ready, true},
      {"\r\n+RLOCK: PIN,2,10\r\n\r\nOK\r\n", UimState::PinRequired, false},
      {"\r\n+RLOCK: PUN,0,9\r\n\r\nOK\r\n", UimState::PukRequired, false},
      {"\r\n+RLOCK: PUN,0,0,permanently blocked\r\n", UimState::Blocked, false},
      {"\r\n+RLOCK: NORUIM,READY,\r\n", UimState::NoCard, false},
      {"\r\n+RLOCK: SOMETHING\r\n", UimState::NoCard, false},
      {"\r\nOK\r\n", UimState::NoCard, false},
      {"", UimState::NoCard, false},
      // The texts count only after the tag.
      {"READY, \r\n+RLOCK: PIN,3,10\r\n", UimState::PinRequired, false},
  };
  for (const Case& c : cases) {
    const UimReading r = ParseUimState(c.reply);
    EXPECT_EQ(r.state, c.state) << c.reply;
    // Only the READY case has the PIN enabled; every other case expects it off.
    EXPECT_EQ(r.pinEnabled, c.pinEnabled) << c.reply;
  }
}

}  // namespace
}  // namespace orvik
