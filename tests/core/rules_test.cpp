// The shell's small rules: stored-setting defaults, report recognition, signal images and the
// R-UIM lock reply.
#include <gtest/gtest.h>

#include <string>

#include "Reports.h"
#include "Settings.h"
#include "Startup.h"

namespace orvik {
namespace {

AppSettings Triple(std::string number, std::string user, std::string password) {
  AppSettings s;
  s.phoneNumber = std::move(number);
  s.userName = std::move(user);
  s.password = std::move(password);
  return s;
}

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

TEST(SettingValues, AbsurdValuesReadAsEmpty) {
  struct Case {
    const char* key;
    std::string value;
    bool usable;
  };
  const Case cases[] = {
      {"Phonenumber", "#777", true},
      {"Phonenumber", "+8613800138000", true},
      {"Phonenumber", "#777\rATH", false},  // would end the dial command early
      {"Phonenumber", "call me", false},
      {"Phonenumber", std::string(33, '1'), false},
      {"Username", "user@example.net", true},
      {"Username", "a\nb", false},
      {"Password", std::string(256, 'x'), false},
      {"VolumeLevel", "4", true},
      {"VolumeLevel", "0", true},
      {"VolumeLevel", "5", false},
      {"VolumeLevel", "-1", false},
      {"VolumeLevel", "44", false},
      {"PhoneVoice", "/usr/share/sounds/ring.wav", true},
      {"SmsVoice", std::string("a\0b", 3), false},
      {"PhoneStyle", "2", true},
      {"SmsStyle", "3", false},
      {"NoSuchKey", "1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsableSettingValue(c.key, c.value), c.usable ? c.value : "") << c.key << " = " << c.value;
  }
}

TEST(SettingValues, EveryKeyHasItsField) {
  AppSettings s;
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
  EXPECT_EQ(ParseLevelReport("\r\n*SKT*LEVEL:1, 75,0\r\n"), 75);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1, 80"), 0);  // no second comma: an empty number
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:0\r\n"), std::nullopt);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1,,"), 0);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1, xx,0"), 0);
  EXPECT_EQ(ParseLevelReport("*SKT*LEVEL:1, 99999999999999999999,0"), 0);
}

TEST(Reports, SignalImageThresholds) {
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
    EXPECT_EQ(r.pinEnabled, c.pinEnabled) << c.reply;
  }
}

}  // namespace
}  // namespace orvik
