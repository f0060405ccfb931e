// The seams between the rules and what lies outside them: sound, the file chooser, the clock, and
// the receivers of what the card reports unasked. The program answers them with Qt and the pages;
// tests answer them with their own. The message boxes have their seam in UserPrompts.h.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "Steps.h"

namespace orvik {

class ISound {
 public:
  virtual ~ISound() = default;
  // Plays the sound file once, or over and over until Stop(); returns at once.
  virtual void PlayOnce(const std::string& path) = 0;
  virtual void PlayLooping(const std::string& path) = 0;
  virtual void Stop() = 0;
};

class IFileChooser {
 public:
  virtual ~IFileChooser() = default;
  // Asks the person for a file to open, starting in `startDir` (empty: wherever the chooser likes);
  // nothing when they cancel. `filter` is a Qt-style name filter, types separated by ";;", for
  // example "Wave Files (*.wav);;All Files (*.*)".
  virtual std::optional<std::string> ChooseFile(std::string_view title, std::string_view filter,
                                                std::string_view startDir) = 0;
  // Asks for a file to write, suggesting `suggested` (a name, or a path); the chooser asks before
  // it names a file that exists. Nothing when they cancel (or where no chooser can save).
  virtual std::optional<std::string> ChooseSaveFile(std::string_view /*title*/, std::string_view /*filter*/,
                                                    std::string_view /*suggested*/) {
    return std::nullopt;
  }
};

class IClock {
 public:
  virtual ~IClock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

class SystemClock : public IClock {
 public:
  std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
};

// The card's reports, handed on by the report dispatcher. Each returns a sequence that the window
// runs like any other card work; while it runs, further reports wait their turn.
class ICallReceiver {
 public:
  virtual ~ICallReceiver() = default;
  // A unit holding "VOICE CALL : BEGIN", "VOICE CALL : END", "MISSED_CALL :" or "CNI:".
  virtual CardJob OnCallReport(std::string unitText) = 0;
};

class IMessageReceiver {
 public:
  virtual ~IMessageReceiver() = default;
  // Reads the message the card just announced. The caller has turned the card's level reports off
  // and turns them on again when this has ended, whatever it did: the receiver leaves them alone.
  virtual CardJob ReadNewMessage(std::string unitText) = 0;
};

// The readers of the card's stores that the start-up sequence runs.
class ICardMessageReader {
 public:
  virtual ~ICardMessageReader() = default;
  virtual CardJob ReadCardMessages() = 0;
};

class ICardPhonebookReader {
 public:
  virtual ~ICardPhonebookReader() = default;
  virtual CardJob ReadUimPhoneBook() = 0;
};

// Card work the pages hand to the window: it runs after whatever talks to the card now.
class ICardJobs {
 public:
  virtual ~ICardJobs() = default;
  virtual void RunCardJob(CardJob job) = 0;
};

}  // namespace orvik
