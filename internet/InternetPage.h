// The Internet page: the first page of the window. It makes and drops the Internet connection
// through the card (the connect button, the dial's progress, the session time, the watch over a
// standing connection, a usage record when it ends), shows the card's start-up progress and the
// idle text in its status line, a clock whose colon blinks, and the signal picture.
//
// Nothing here waits: a dial is polled every 100 ms from a timer, so the window keeps answering.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QLabel>
#include <QTimer>

#include "ColorLabel.h"
#include "DialUp.h"
#include "ModemLink.h"
#include "SkinButton.h"
#include "SkinPage.h"
#include "UserPrompts.h"

namespace orvik {

// The figures of a connection: how long it has stood and what it moved.
struct SessionFigures {
  std::int64_t seconds = 0;
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
};

class CInternetPage : public CSkinPage, public IConnectionState {
 public:
  enum ConnectionState { kIdle = 1, kDialling = 2, kConnected = 3 };

  // What the page needs from the window. Any of them may be left empty.
  struct Services {
    IDialUp* dialUp = nullptr;
    IUserPrompts* prompts = nullptr;
    // The call number, user name and password to dial now, and the card's tty.
    std::function<DialRequest()> request;
    // Why no connection may be made now (a voice call, no card), or nothing.
    std::function<std::optional<std::string>()> refusal;
    // Whether the dialler's modem is the card (its name from discovery); true when not known.
    std::function<bool()> modemIsTheCard;
    // The window gives its AT port up before the dial, and takes it back (with the card's level
    // reports on) once the page is idle again.
    std::function<void()> releasePort;
    std::function<void()> resumePort;
    // Every second while connected, and once when a connection has ended (with the month it ended in).
    std::function<void(const SessionFigures&)> onSession;
    std::function<void(const SessionFigures&, int month)> onEnded;
  };

  static constexpr int kAttempts = 2;
  static constexpr std::chrono::milliseconds kPollPeriod{100};
  static constexpr std::chrono::seconds kDialCap{95};  // a dial that has not ended by then fails

  explicit CInternetPage(QWidget* parent = nullptr);
  ~CInternetPage() override;

  void SetServices(Services services) { services_ = std::move(services); }

  int connectionState() const { return state_; }
  bool IsConnectionIdle() const override { return state_ == kIdle; }
  // Tests set a state without dialling.
  void SetConnectionState(int state) { state_ = state; }

  // The connect button: idle connects, connected disconnects, dialling does nothing.
  void OnConnectButton();
  // Ends whatever is under way, as the program ends: a dial is given up, a connection is hung up
  // and its usage record written.
  void EndConnection();
  // The watch of a standing connection (every 10 s): one that is gone ends like a disconnect.
  void CheckConnection();

  // The status line: start-up progress, the dial, the idle text, the card's removal.
  void SetStatusText(const QString& text);
  QString StatusText() const { return status_->Text(); }
  QString ClockText() const { return clock_->Text(); }
  QString SessionText() const { return sessionTime_->Text(); }

  CSkinButton* ConnectButton() const { return connect_; }
  QLabel* StatusPicture() const { return picture_; }

  // The clock's text for a moment: "%d/%.2d/%.2d %.2d:%.2d", or with a blank for the colon.
  static QString ClockText(const QDateTime& now, bool colon);
  // "%.2d:%.2d:%.2d" of the hours modulo 24, the minutes and the seconds.
  static QString SessionTimeText(std::int64_t seconds);

 private:
  void Tick();
  void Connect();
  void StartAttempt();
  void PollDial();
  void EndDial(const DialStatus& status);
  void AttemptFailed(const QString& text, const std::string& reason);
  void Connected();
  void Disconnect();
  void BackToIdle(std::chrono::milliseconds idleTextAfter);
  SessionFigures Figures();
  void ShowButton(int state);

  Services services_;
  int state_ = kIdle;
  bool colon_ = true;
  int attemptsLeft_ = 0;
  DialRequest request_;
  std::optional<DialStatus> final_;  // the dial's last state, acted on at the next poll
  std::chrono::steady_clock::time_point dialStarted_;
  std::chrono::steady_clock::time_point connectedAt_;
  ByteCounts baseline_;
  SessionFigures last_;

  CColorLabel* status_ = nullptr;
  CColorLabel* sessionTime_ = nullptr;
  CColorLabel* clock_ = nullptr;
  QLabel* picture_ = nullptr;
  CSkinButton* connect_ = nullptr;
  QTimer clockTimer_;    // 1: the clock, every second
  QTimer idleTimer_;     // 2: the idle text after a failed dial or a disconnect
  QTimer sessionTimer_;  // 3: the session figures, every second while connected
  QTimer watchTimer_;    // 4: is the connection still there, every 10 s
  QTimer dialTimer_;     // the dial's progress, every 100 ms while dialling
  QTimer resumeTimer_;   // gives the AT port back once the dialler has let go of the line
  std::chrono::steady_clock::time_point resumeDeadline_;
};

}  // namespace orvik
