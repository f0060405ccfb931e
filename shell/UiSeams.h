// The program's seams to the person and the desktop, besides the message boxes of UserPrompts.h:
// modal dialogs and opening a web or mail address. Tests put their own answers behind them.
#pragma once

#include <functional>

#include <QDialog>
#include <QUrl>

#include "UserPrompts.h"

namespace orvik {

class IModalRunner {
 public:
  virtual ~IModalRunner() = default;
  // Runs the dialog modally and returns its result code.
  virtual int Run(QDialog& dialog) = 0;
};

using UrlOpener = std::function<void(const QUrl&)>;

// The receivers of what the card reports unasked, filled in by the pages that deal with calls and
// messages, and the readers of the card's stores run during the start-up sequence.
class ICallReceiver {
 public:
  virtual ~ICallReceiver() = default;
  virtual void OnCallReport(const std::string& unitText) = 0;
};

class IMessageReceiver {
 public:
  virtual ~IMessageReceiver() = default;
  // Reads the message the card just announced; resumes the card's level reports when done.
  virtual void ReadNewMessage(const std::string& unitText) = 0;
};

class ICardStoreReader {
 public:
  virtual ~ICardStoreReader() = default;
  virtual void ReadCardMessages() = 0;
  virtual void ReadUimPhoneBook() = 0;
};

class ICallHistory {
 public:
  virtual ~ICallHistory() = default;
  virtual void SaveCallHistory() = 0;
};

}  // namespace orvik
