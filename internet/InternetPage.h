// The Internet page: the first page of the window. It shows the card's start-up progress and the
// idle text in its status line, a clock whose colon blinks, the session time of a connection,
// the signal picture and the connect button.
#pragma once

#include <QLabel>
#include <QTimer>

#include "ColorLabel.h"
#include "ModemLink.h"
#include "SkinButton.h"
#include "SkinPage.h"

namespace orvik {

class CInternetPage : public CSkinPage, public IConnectionState {
 public:
  enum ConnectionState { kIdle = 1, kDialling = 2, kConnected = 3 };

  explicit CInternetPage(QWidget* parent = nullptr);

  int connectionState() const { return state_; }
  bool IsConnectionIdle() const override { return state_ == kIdle; }
  // Until the dial-up service is there, only tests change the state.
  void SetConnectionState(int state) { state_ = state; }

  // The status line: start-up progress, the idle text, the card's removal.
  void SetStatusText(const QString& text);
  QString StatusText() const { return status_->Text(); }
  QString ClockText() const { return clock_->Text(); }

  CSkinButton* ConnectButton() const { return connect_; }
  QLabel* StatusPicture() const { return picture_; }

  // The clock's text for a moment: "%d/%.2d/%.2d %.2d:%.2d", or with a blank for the colon.
  static QString ClockText(const QDateTime& now, bool colon);

 private:
  void Tick();

  int state_ = kIdle;
  bool colon_ = true;
  CColorLabel* status_ = nullptr;
  CColorLabel* sessionTime_ = nullptr;
  CColorLabel* clock_ = nullptr;
  QLabel* picture_ = nullptr;
  CSkinButton* connect_ = nullptr;
  QTimer clockTimer_;
};

}  // namespace orvik
