// The control panel of the simulated card: a small tool window beside the program started with
// --simulate, with which the user makes the card ring, receive a message (a hostile one too), end
// the program's sendings as chosen, hold contacts, change its signal level, lock or lose its R-UIM,
// drop the data call, and be pulled out and put back. It is the button form of orvik-cardsim's
// control lines. Plain Qt on purpose: it is not part of the card manager's own look.
#pragma once

#include <QString>
#include <QWidget>

#include "SimulatedCard.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace orvik::sim {

// The bars the card manager shows for a reported attenuation (smaller is stronger): 0 means
// no signal.
int SignalBarsFor(int attenuation);

class CardControlPanel : public QWidget {
  Q_OBJECT

 public:
  // A top-level tool window titled "Simulated card". The card must outlive the panel.
  explicit CardControlPanel(SimulatedCard& card, QWidget* parent = nullptr);

  // How often the shown state is read back from the card, which the program changes too.
  static constexpr int kRefreshMs = 500;

 public Q_SLOTS:
  // Reads the card's state into the panel.
  void Refresh();

 private:
  void BuildPortBox(QWidget* box);
  void BuildCallBox(QWidget* box);
  void BuildMessageBox(QWidget* box);
  void BuildSendingBox(QWidget* box);
  void BuildContactsBox(QWidget* box);
  void BuildSignalBox(QWidget* box);
  void BuildRuimBox(QWidget* box);

  void PullOut();
  void PutBack();
  void DropDataCall();
  void Ring();
  void FarEndAnswers();
  void FarEndHangsUp();
  void Deliver();
  void DeliverTricky();
  void ApplySendResult();
  void AddContact();
  void ApplyLevel();
  void ApplyLock();
  void ReportRuimGone();

  void ShowLevelHint();
  void ShowTextSize();
  void SetStatus(const QString& text, bool refused = false);

  SimulatedCard& card_;
  QTimer* refreshTimer_ = nullptr;

  // Whether the card has been told its R-UIM is gone; the card has no getter for it and only
  // this panel changes it.
  bool ruimGone_ = false;
  // The attenuation last given to the card (the card powers on with 75).
  int level_ = 75;

  QLabel* portPath_ = nullptr;
  QLabel* hostState_ = nullptr;
  QPushButton* pullOut_ = nullptr;
  QPushButton* putBack_ = nullptr;
  QLabel* dataCall_ = nullptr;
  QPushButton* dropDataCall_ = nullptr;

  QLineEdit* callNumber_ = nullptr;
  QPushButton* ring_ = nullptr;
  QPushButton* answer_ = nullptr;
  QPushButton* hangUp_ = nullptr;
  QLabel* callState_ = nullptr;

  QLineEdit* smsNumber_ = nullptr;
  QLineEdit* smsText_ = nullptr;
  QComboBox* coding_ = nullptr;
  QLabel* textSize_ = nullptr;
  QPushButton* deliver_ = nullptr;
  QPushButton* deliverTricky_ = nullptr;
  QLabel* storeCount_ = nullptr;

  QComboBox* sendResult_ = nullptr;
  QCheckBox* everySend_ = nullptr;
  QPushButton* applySendResult_ = nullptr;
  QLabel* sendState_ = nullptr;

  QLineEdit* contactName_ = nullptr;
  QLineEdit* contactNumber_ = nullptr;
  QPushButton* addContact_ = nullptr;
  QLabel* contactCount_ = nullptr;

  QSlider* levelSlider_ = nullptr;
  QLabel* levelHint_ = nullptr;
  QPushButton* applyLevel_ = nullptr;
  QLabel* levelNow_ = nullptr;

  QComboBox* lockChoice_ = nullptr;
  QPushButton* applyLock_ = nullptr;
  QPushButton* ruimGoneButton_ = nullptr;
  QLabel* ruimState_ = nullptr;
  QLabel* ruimCounters_ = nullptr;
  QLabel* ruimCodes_ = nullptr;

  QLabel* status_ = nullptr;
};

}  // namespace orvik::sim
