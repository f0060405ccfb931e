/*
 * A tool window for driving a SimulatedCard by hand, with seven group boxes in two columns. Each
 * handler validates what it needs, calls one card method, then Refresh, then SetStatus to word the
 * result. Refresh rereads the card's state into every label and enables only the buttons that fit
 * it; a timer runs it every kRefreshMs, so changes the panel did not cause also show. The builders
 * must run before Refresh, since it writes into the widgets they create. The applied level and
 * whether the R-UIM was reported gone are kept in the panel's own fields, level_ and ruimGone_,
 * and shown from there.
 */
#include "ControlPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace orvik::sim {

namespace {

// Reads the view with its explicit length, so it need not end in a null byte.
QString Q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString YesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }

// bars must lie in 0 to 5, the range SignalBarsFor returns; the index is not checked.
QString BarsText(int bars) {
  static const std::array<const char*, 6> kNames = {"no signal", "one bar",  "two bars",
                                                    "three bars", "four bars", "five bars"};
  return QLatin1String(kNames[static_cast<std::size_t>(bars)]);
}

// Compares code units with '0' and '9', so only ASCII digits pass, and an empty string fails.
bool AsciiDigits(QStringView text) {
  return !text.isEmpty() &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Unlike AsciiDigits this accepts the empty string, which Ring uses for a call that shows no
// number.
bool DialChars(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#' || c == u'+';
  });
}

// Why the card will not take this message, in the user's words; empty when it should take it.
// The card only answers yes or no, so its limits are repeated here to say which one was hit.
QString RefusalReason(const QString& number, const QString& text, Coding coding, std::size_t stored) {
  // One leading "+" marks an international number and is not counted: "+4712345678" is checked as
  // its ten digits.
  const QStringView digits = number.startsWith(u'+') ? QStringView(number).mid(1) : QStringView(number);
  if (digits.isEmpty()) return QStringLiteral("The sender's number is empty.");
  if (!AsciiDigits(digits)) {
    return QStringLiteral("The sender's number may hold only digits, led by \"+\" when international.");
  }
  if (static_cast<std::size_t>(digits.size()) > kMaxSenderDigits) {
    return QStringLiteral("The sender's number is too long: %1 digits, at most %2.")
        .arg(digits.size())
        .arg(kMaxSenderDigits);
  }
  if (text.isEmpty()) return QStringLiteral("The text is empty; the card takes no empty message.");
  if (coding == Coding::Bits8) {
    // Counted in UTF-8 bytes, the form Deliver hands the text to the card in, so "é" takes 2 of
    // the 160.
    const qsizetype bytes = text.toUtf8().size();
    if (static_cast<std::size_t>(bytes) > kMaxBits8Length) {
      return QStringLiteral("The text is too long for 8-bit: %1 bytes, at most %2.")
          .arg(bytes)
          .arg(kMaxBits8Length);
    }
  } else {
    // A surrogate code unit means a character outside the basic plane, which UCS-2 cannot hold.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); })) {
      return QStringLiteral("UCS-2 holds only characters of the basic plane (no emoji and the like).");
    }
    // Each QChar is one two-byte UCS-2 unit, so 70 characters fill the 140 bytes.
    if (static_cast<std::size_t>(text.size()) * 2 > kMaxUcs2Length) {
      return QStringLiteral("The text is too long for UCS-2: %1 characters, at most %2.")
          .arg(text.size())
          .arg(kMaxUcs2Length / 2);
    }
  }
  // Checked last, so a message that is itself unacceptable is reported for that before a full
  // store is.
  if (stored >= SimulatedCard::kMessageStoreSize) {
    return QStringLiteral("The card's message store is full (%1 messages).")
        .arg(SimulatedCard::kMessageStoreSize);
  }
  return {};
}

// Why the card phonebook will not take this entry; empty when it should. As for messages, the
// card only says yes or no.
QString ContactRefusalReason(const QString& name, const QString& number, std::size_t held) {
  // Measured in UTF-8 bytes: 14 ASCII letters fit, but only 7 two-byte letters such as "é".
  const QByteArray bytes = name.toUtf8();
  if (bytes.isEmpty()) return QStringLiteral("The name is empty.");
  if (static_cast<std::size_t>(bytes.size()) > kPhonebookNameWidth) {
    return QStringLiteral("The name is too long: %1 bytes, at most %2.").arg(bytes.size()).arg(kPhonebookNameWidth);
  }
  // Code units below 0x20 and DEL are refused.
  if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; })) {
    return QStringLiteral("The name may not hold control characters.");
  }
  if (number.isEmpty()) return QStringLiteral("The number is empty.");
  if (!DialChars(number)) return QStringLiteral("The number may hold only 0-9, *, # and +.");
  // After DialChars every QChar is ASCII, so this character count is also a byte count.
  if (number.size() > 20) return QStringLiteral("The number is too long: %1 characters, at most 20.").arg(number.size());
  if (held >= static_cast<std::size_t>(SimulatedCard::kPhonebookSize)) {
    return QStringLiteral("The card phonebook is full (%1 entries).").arg(SimulatedCard::kPhonebookSize);
  }
  return {};
}

// Each text names the +SMSS code the card answers with after that outcome.
QString OutcomeText(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::Delivered: return QStringLiteral("delivered (+SMSS: 1)");
    case SendOutcome::Refused: return QStringLiteral("refused (+SMSS: 2)");
    case SendOutcome::Failed: return QStringLiteral("failed (+SMSS: 4)");
    case SendOutcome::Silent: return QStringLiteral("no final code (+SMSS: 5 stays)");
  }
  return {};
}

// The order decides the shown state: R-UIM gone wins over all, a spent PUK over a spent PIN, and
// both over the lock flag.
QString RuimStateText(const PinCounters& pin, bool gone) {
  if (gone) return QStringLiteral("No R-UIM");
  if (pin.pukLeft <= 0) return QStringLiteral("Blocked for good");
  if (pin.pinLeft <= 0) return QStringLiteral("PUK required");
  if (pin.lockOn) return pin.verified ? QStringLiteral("PIN given") : QStringLiteral("PIN required");
  return QStringLiteral("No PIN lock");
}

QPushButton* MakeButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAccessibleName(text);
  button->setAutoDefault(false);
  return button;
}

// Selectable so values such as the port path can be copied.
QLabel* MakeStateLabel(const QString& accessibleName, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAccessibleName(accessibleName);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// Larger attenuation is weaker: 80 and above gives 0 bars, 78-79 one, 76-77 two, 74-75 three,
// 70-73 four, below 70 five; 75 thus shows three.
int SignalBarsFor(int attenuation) {
  if (attenuation >= 80) return 0;
  if (attenuation >= 78) return 1;
  if (attenuation >= 76) return 2;
  if (attenuation >= 74) return 3;
  if (attenuation >= 70) return 4;
  return 5;
}

// Qt::Tool makes the panel a separate tool window rather than a child drawn inside the parent.
CardControlPanel::CardControlPanel(SimulatedCard& card, QWidget* parent)
    : QWidget(parent, Qt::Tool), card_(card) {
  setWindowTitle(QStringLiteral("Simulated card"));
  setAccessibleName(QStringLiteral("Simulated card"));

  // Two columns, so that the panel stays low enough to sit beside the window on a small screen:
  // the card and its traffic on the left, its stores and its state on the right.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  auto* columns = new QHBoxLayout;
  columns->setSpacing(8);
  layout->addLayout(columns);
  QVBoxLayout* column = nullptr;
  // addColumn replaces `column`, so each addBox after it lands in the new column; the lambdas
  // capture locals by reference and are used only here.
  auto addColumn = [&] {
    column = new QVBoxLayout;
    column->setSpacing(6);
    columns->addLayout(column, 1);
  };
  // Each builder gets its group box, lays out its widgets inside it and stores them in members for
  // Refresh and the handlers.
  auto addBox = [&](const QString& title, void (CardControlPanel::*build)(QWidget*)) {
    auto* box = new QGroupBox(title, this);
    box->setAccessibleName(title);
    (this->*build)(box);
    column->addWidget(box);
  };
  addColumn();
  addBox(QStringLiteral("Port"), &CardControlPanel::BuildPortBox);
  addBox(QStringLiteral("Call"), &CardControlPanel::BuildCallBox);
  addBox(QStringLiteral("Message"), &CardControlPanel::BuildMessageBox);
  addBox(QStringLiteral("Sending"), &CardControlPanel::BuildSendingBox);
  column->addStretch(1);
  addColumn();
  addBox(QStringLiteral("Contacts"), &CardControlPanel::BuildContactsBox);
  addBox(QStringLiteral("Signal"), &CardControlPanel::BuildSignalBox);
  addBox(QStringLiteral("R-UIM"), &CardControlPanel::BuildRuimBox);
  column->addStretch(1);

  status_ = MakeStateLabel(QStringLiteral("Status"), this);
  status_->setWordWrap(true);
  status_->setFrameShape(QFrame::StyledPanel);
  // At least two lines tall, so a status that wraps does not change the window's height.
  status_->setMinimumHeight(status_->fontMetrics().lineSpacing() * 2 + 6);
  status_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  layout->addWidget(status_);
  SetStatus(QStringLiteral("Ready."));

  setFixedWidth(640);
  // Fills the labels once before the first timer tick; every builder has created its widgets by
  // now.
  Refresh();
  ShowLevelHint();
  ShowTextSize();

  refreshTimer_ = new QTimer(this);
  refreshTimer_->setInterval(kRefreshMs);
  // Periodic rereads pick up changes the panel does not make, such as the program opening the port
  // or pausing level reports.
  connect(refreshTimer_, &QTimer::timeout, this, &CardControlPanel::Refresh);
  refreshTimer_->start();
}

void CardControlPanel::BuildPortBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Port:"), box), 0, 0);
  portPath_ = MakeStateLabel(QStringLiteral("Port path"), box);
  grid->addWidget(portPath_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Program:"), box), 1, 0);
  hostState_ = MakeStateLabel(QStringLiteral("Port state"), box);
  grid->addWidget(hostState_, 1, 1, 1, 2);
  pullOut_ = MakeButton(QStringLiteral("Pull out"), box);
  putBack_ = MakeButton(QStringLiteral("Put back"), box);
  grid->addWidget(pullOut_, 2, 1);
  grid->addWidget(putBack_, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("Data call:"), box), 3, 0);
  dataCall_ = MakeStateLabel(QStringLiteral("Data call state"), box);
  grid->addWidget(dataCall_, 3, 1);
  dropDataCall_ = MakeButton(QStringLiteral("Drop data call"), box);
  grid->addWidget(dropDataCall_, 3, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  connect(pullOut_, &QPushButton::clicked, this, &CardControlPanel::PullOut);
  connect(putBack_, &QPushButton::clicked, this, &CardControlPanel::PutBack);
  connect(dropDataCall_, &QPushButton::clicked, this, &CardControlPanel::DropDataCall);
}

void CardControlPanel::BuildCallBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Number:"), box), 0, 0);
  callNumber_ = new QLineEdit(QStringLiteral("0811111"), box);
  callNumber_->setAccessibleName(QStringLiteral("Caller's number"));
  callNumber_->setPlaceholderText(QStringLiteral("no number shown"));
  grid->addWidget(callNumber_, 0, 1);
  ring_ = MakeButton(QStringLiteral("Ring"), box);
  grid->addWidget(ring_, 0, 2);
  answer_ = MakeButton(QStringLiteral("Far end answers"), box);
  hangUp_ = MakeButton(QStringLiteral("Far end hangs up"), box);
  auto* row = new QHBoxLayout;
  row->addWidget(answer_);
  row->addWidget(hangUp_);
  grid->addLayout(row, 1, 0, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("State:"), box), 2, 0);
  callState_ = MakeStateLabel(QStringLiteral("Call state"), box);
  grid->addWidget(callState_, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  connect(ring_, &QPushButton::clicked, this, &CardControlPanel::Ring);
  // Return in the number field rings, as the button does.
  connect(callNumber_, &QLineEdit::returnPressed, this, &CardControlPanel::Ring);
  connect(answer_, &QPushButton::clicked, this, &CardControlPanel::FarEndAnswers);
  connect(hangUp_, &QPushButton::clicked, this, &CardControlPanel::FarEndHangsUp);
}

void CardControlPanel::BuildMessageBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("From:"), box), 0, 0);
  smsNumber_ = new QLineEdit(QStringLiteral("0811111"), box);
  smsNumber_->setAccessibleName(QStringLiteral("Sender's number"));
  smsNumber_->setToolTip(QStringLiteral("Digits; lead with \"+\" for an international number"));
  grid->addWidget(smsNumber_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Text:"), box), 1, 0);
  smsText_ = new QLineEdit(box);
  smsText_->setAccessibleName(QStringLiteral("Message text"));
  smsText_->setPlaceholderText(QStringLiteral("the message's text"));
  grid->addWidget(smsText_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Coding:"), box), 2, 0);
  coding_ = new QComboBox(box);
  coding_->setAccessibleName(QStringLiteral("Coding"));
  coding_->addItem(QStringLiteral("8-bit"), static_cast<int>(Coding::Bits8));
  coding_->addItem(QStringLiteral("UCS-2 (Unicode)"), static_cast<int>(Coding::Ucs2));
  grid->addWidget(coding_, 2, 1);
  textSize_ = MakeStateLabel(QStringLiteral("Text size"), box);
  textSize_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Wide enough for the longest count, so the layout does not jump while typing.
  textSize_->setMinimumWidth(textSize_->fontMetrics().horizontalAdvance(QStringLiteral("888 of 160 bytes")));
  grid->addWidget(textSize_, 2, 2);
  storeCount_ = MakeStateLabel(QStringLiteral("Messages on the card"), box);
  grid->addWidget(storeCount_, 3, 0, 1, 2);
  deliver_ = MakeButton(QStringLiteral("Deliver"), box);
  grid->addWidget(deliver_, 3, 2);
  // The text edit cannot take line ends: this one comes ready-made.
  deliverTricky_ = MakeButton(QStringLiteral("Deliver tricky message"), box);
  deliverTricky_->setToolTip(
      QStringLiteral("An 8-bit message whose text holds OK, ERROR, CNI:, +NORUIM and SMSR with their line ends, and <=>"));
  grid->addWidget(deliverTricky_, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  connect(deliver_, &QPushButton::clicked, this, &CardControlPanel::Deliver);
  connect(deliverTricky_, &QPushButton::clicked, this, &CardControlPanel::DeliverTricky);
  // Return in the text field delivers; editing the text or changing the coding updates the size
  // count.
  connect(smsText_, &QLineEdit::returnPressed, this, &CardControlPanel::Deliver);
  connect(smsText_, &QLineEdit::textChanged, this, &CardControlPanel::ShowTextSize);
  connect(coding_, &QComboBox::currentIndexChanged, this, &CardControlPanel::ShowTextSize);
}

void CardControlPanel::BuildSendingBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Next send:"), box), 0, 0);
  sendResult_ = new QComboBox(box);
  sendResult_->setAccessibleName(QStringLiteral("Next send"));
  sendResult_->setToolTip(QStringLiteral("How the network ends the program's next sending (one packet)"));
  sendResult_->addItem(QStringLiteral("Delivered (+SMSS: 1)"), static_cast<int>(SendOutcome::Delivered));
  sendResult_->addItem(QStringLiteral("Refused (+SMSS: 2)"), static_cast<int>(SendOutcome::Refused));
  sendResult_->addItem(QStringLiteral("Failed (+SMSS: 4)"), static_cast<int>(SendOutcome::Failed));
  sendResult_->addItem(QStringLiteral("No final code (+SMSS: 5)"), static_cast<int>(SendOutcome::Silent));
  grid->addWidget(sendResult_, 0, 1, 1, 2);
  // ApplySendResult reads this box to choose between a one-shot and a standing outcome.
  everySend_ = new QCheckBox(QStringLiteral("Every send until changed"), box);
  everySend_->setAccessibleName(QStringLiteral("Every send"));
  everySend_->setToolTip(QStringLiteral("A long message goes out in several packets: tick to end each of them so"));
  grid->addWidget(everySend_, 1, 0, 1, 2);
  applySendResult_ = MakeButton(QStringLiteral("Set send result"), box);
  grid->addWidget(applySendResult_, 1, 2);
  sendState_ = MakeStateLabel(QStringLiteral("Send results"), box);
  sendState_->setWordWrap(true);
  grid->addWidget(sendState_, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  connect(applySendResult_, &QPushButton::clicked, this, &CardControlPanel::ApplySendResult);
}

void CardControlPanel::BuildContactsBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Name:"), box), 0, 0);
  contactName_ = new QLineEdit(box);
  contactName_->setAccessibleName(QStringLiteral("Contact name"));
  contactName_->setPlaceholderText(QStringLiteral("up to 14 bytes"));
  grid->addWidget(contactName_, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Number:"), box), 1, 0);
  contactNumber_ = new QLineEdit(box);
  contactNumber_->setAccessibleName(QStringLiteral("Contact number"));
  contactNumber_->setPlaceholderText(QStringLiteral("0-9 * # +, up to 20"));
  grid->addWidget(contactNumber_, 1, 1, 1, 2);
  contactCount_ = MakeStateLabel(QStringLiteral("Contacts on the card"), box);
  grid->addWidget(contactCount_, 2, 0, 1, 2);
  addContact_ = MakeButton(QStringLiteral("Add to card"), box);
  grid->addWidget(addContact_, 2, 2);
  grid->setColumnStretch(1, 1);
  connect(addContact_, &QPushButton::clicked, this, &CardControlPanel::AddContact);
  connect(contactNumber_, &QLineEdit::returnPressed, this, &CardControlPanel::AddContact);
}

void CardControlPanel::BuildSignalBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Attenuation:"), box), 0, 0);
  levelSlider_ = new QSlider(Qt::Horizontal, box);
  levelSlider_->setAccessibleName(QStringLiteral("Signal attenuation"));
  levelSlider_->setToolTip(QStringLiteral("In -dBm: smaller is stronger"));
  // 60 to 99 spans every threshold of SignalBarsFor; the slider starts at level_, which only
  // ApplyLevel changes.
  levelSlider_->setRange(60, 99);
  levelSlider_->setValue(level_);
  levelSlider_->setPageStep(2);
  grid->addWidget(levelSlider_, 0, 1);
  applyLevel_ = MakeButton(QStringLiteral("Apply level"), box);
  grid->addWidget(applyLevel_, 0, 2);
  levelHint_ = MakeStateLabel(QStringLiteral("Chosen level"), box);
  grid->addWidget(levelHint_, 1, 0, 1, 3);
  levelNow_ = MakeStateLabel(QStringLiteral("Reported level"), box);
  grid->addWidget(levelNow_, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  // Moving the slider only updates the hint; the card's level changes only on Apply level.
  connect(levelSlider_, &QSlider::valueChanged, this, &CardControlPanel::ShowLevelHint);
  connect(applyLevel_, &QPushButton::clicked, this, &CardControlPanel::ApplyLevel);
}

void CardControlPanel::BuildRuimBox(QWidget* box) {
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("Lock:"), box), 0, 0);
  lockChoice_ = new QComboBox(box);
  lockChoice_->setAccessibleName(QStringLiteral("Lock choice"));
  lockChoice_->addItem(QStringLiteral("None"), static_cast<int>(LockSetting::None));
  lockChoice_->addItem(QStringLiteral("PIN required"), static_cast<int>(LockSetting::Pin));
  lockChoice_->addItem(QStringLiteral("PUK required"), static_cast<int>(LockSetting::Puk));
  lockChoice_->addItem(QStringLiteral("Blocked for good"), static_cast<int>(LockSetting::Blocked));
  lockChoice_->addItem(QStringLiteral("No R-UIM"), static_cast<int>(LockSetting::NoRuim));
  grid->addWidget(lockChoice_, 0, 1);
  applyLock_ = MakeButton(QStringLiteral("Apply lock"), box);
  grid->addWidget(applyLock_, 0, 2);
  ruimGoneButton_ = MakeButton(QStringLiteral("Report R-UIM gone"), box);
  grid->addWidget(ruimGoneButton_, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("State:"), box), 2, 0);
  ruimState_ = MakeStateLabel(QStringLiteral("R-UIM state"), box);
  grid->addWidget(ruimState_, 2, 1, 1, 2);
  ruimCounters_ = MakeStateLabel(QStringLiteral("R-UIM counters"), box);
  grid->addWidget(ruimCounters_, 3, 0, 1, 3);
  ruimCodes_ = MakeStateLabel(QStringLiteral("Expected codes"), box);
  grid->addWidget(ruimCodes_, 4, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  connect(applyLock_, &QPushButton::clicked, this, &CardControlPanel::ApplyLock);
  connect(ruimGoneButton_, &QPushButton::clicked, this, &CardControlPanel::ReportRuimGone);
}

void CardControlPanel::Refresh() {
  const std::string path = card_.SlavePath();
  // An empty slave path means the card is pulled out.
  const bool plugged = !path.empty();
  portPath_->setText(plugged ? Q(path) : QStringLiteral("none (pulled out)"));
  hostState_->setText(!plugged                ? QStringLiteral("no port to open")
                      : card_.HostHasPort()   ? QStringLiteral("has the port open")
                                              : QStringLiteral("does not have the port open"));
  pullOut_->setEnabled(plugged);
  putBack_->setEnabled(!plugged);
  // A data call counts only while the card is plugged in.
  const bool dataCall = plugged && card_.InDataMode();
  dataCall_->setText(dataCall ? QStringLiteral("connected") : QStringLiteral("none"));
  dropDataCall_->setEnabled(dataCall);

  const CallState call = card_.Call();
  callState_->setText(Q(CallStateName(call)));
  // Ring only when idle, Answer only while a call is being dialled, Hang up for any call.
  ring_->setEnabled(call == CallState::Idle);
  answer_->setEnabled(call == CallState::Dialling);
  hangUp_->setEnabled(call != CallState::Idle);
  // While it rings it is the caller who gives up before anyone answers.
  const QString hangUpText = call == CallState::Ringing ? QStringLiteral("Caller hangs up") : QStringLiteral("Far end hangs up");
  hangUp_->setText(hangUpText);
  hangUp_->setAccessibleName(hangUpText);

  storeCount_->setText(QStringLiteral("On the card: %1 of %2")
                           .arg(card_.Messages().size())
                           .arg(SimulatedCard::kMessageStoreSize));

  const SendOutcomes outcomes = card_.PendingSendOutcomes();
  const QString now = QStringLiteral("The card answers +SMSS: %1 now.").arg(card_.SendStatus());
  // A set `next` means a one-shot outcome is waiting ahead of the standing one.
  sendState_->setText(outcomes.next ? QStringLiteral("Next send: %1; later ones: %2. %3")
                                          .arg(OutcomeText(*outcomes.next), OutcomeText(outcomes.every), now)
                                    : QStringLiteral("Every send: %1. %2").arg(OutcomeText(outcomes.every), now));

  contactCount_->setText(QStringLiteral("On the card: %1 of %2")
                             .arg(card_.Phonebook().size())
                             .arg(SimulatedCard::kPhonebookSize));

  levelNow_->setText(QStringLiteral("The card reports %1 (%2), reports %3.")
                         .arg(level_)
                         .arg(BarsText(SignalBarsFor(level_)),
                              card_.LevelReportsOn() ? QStringLiteral("on")
                                                     : QStringLiteral("paused by the program")));

  const PinCounters pin = card_.Pin();
  // The R-UIM gone state comes from the panel's own flag, not from the card.
  ruimState_->setText(RuimStateText(pin, ruimGone_));
  ruimCounters_->setText(QStringLiteral("PIN tries left: %1   PUK tries left: %2\nLock on: %3   Verified: %4")
                             .arg(pin.pinLeft)
                             .arg(pin.pukLeft)
                             .arg(YesNo(pin.lockOn), YesNo(pin.verified)));
  // The card keeps its PUK to itself; it only changes through SetPuk, which nothing calls on the
  // card the program runs, so the power-on PUK is the one it expects.
  ruimCodes_->setText(QStringLiteral("The card expects PIN %1, PUK %2.")
                          .arg(Q(pin.pin), Q(CardOptions{}.puk)));
}

void CardControlPanel::PullOut() {
  card_.Unplug();
  Refresh();
  SetStatus(QStringLiteral("The card is pulled out: its port is gone."));
}

void CardControlPanel::PutBack() {
  std::string why;
  // On failure Plug's reason in `why` goes into the status.
  const bool ok = card_.Plug(&why);
  Refresh();
  if (ok) {
    SetStatus(QStringLiteral("The card is back, powered on, at %1.").arg(Q(card_.SlavePath())));
  } else {
    SetStatus(QStringLiteral("The card could not come back: %1.").arg(Q(why)), true);
  }
}

void CardControlPanel::DropDataCall() {
  const bool dropped = card_.DropDataCall();
  Refresh();
  if (dropped) {
    SetStatus(QStringLiteral("The network dropped the data call: the card sent NO CARRIER."));
  } else {
    SetStatus(QStringLiteral("No data call is on."), true);
  }
}

void CardControlPanel::Ring() {
  const QString number = callNumber_->text().trimmed();
  // An empty number passes this check and rings as a call that shows no number.
  if (!DialChars(number)) {
    SetStatus(QStringLiteral("The caller's number may hold only 0-9, *, # and +."), true);
    return;
  }
  // Ring returns false when a call is already on.
  const bool ok = card_.Ring(number.toStdString());
  Refresh();
  if (!ok) {
    SetStatus(QStringLiteral("A call is already on; the far end must hang up first."), true);
  } else if (number.isEmpty()) {
    SetStatus(QStringLiteral("The card rings with a call that shows no number."));
  } else {
    SetStatus(QStringLiteral("The card rings with a call from %1.").arg(number));
  }
}

void CardControlPanel::FarEndAnswers() {
  // Checked first, so answering from the wrong state gets its own message.
  if (card_.Call() != CallState::Dialling) {
    Refresh();
    SetStatus(QStringLiteral("No outgoing call is being dialled."), true);
    return;
  }
  card_.FarEndAnswer();
  Refresh();
  SetStatus(QStringLiteral("The far end answers the call."));
}

void CardControlPanel::FarEndHangsUp() {
  // The state is read before hanging up to word the status; the hangup is made even when idle.
  const CallState before = card_.Call();
  card_.FarEndHangup();
  Refresh();
  if (before == CallState::Idle) {
    SetStatus(QStringLiteral("No call is on."), true);
  } else if (before == CallState::Ringing) {
    SetStatus(QStringLiteral("The caller gave up: a missed call."));
  } else {
    SetStatus(QStringLiteral("The far end hung up."));
  }
}

void CardControlPanel::Deliver() {
  const QString number = smsNumber_->text().trimmed();
  const QString text = smsText_->text();
  const auto coding = static_cast<Coding>(coding_->currentData().toInt());
  // A refusal reason found here is only used for wording: the card decides.
  const QString reason = RefusalReason(number, text, coding, card_.Messages().size());
  // toStdString gives UTF-8, the same bytes RefusalReason counted.
  const bool ok = card_.DeliverSms(number.toStdString(), text.toStdString(), coding);
  Refresh();
  if (!ok) {
    SetStatus(QStringLiteral("Not delivered. %1")
                  .arg(reason.isEmpty() ? QStringLiteral("The card refused the message.") : reason),
              true);
    return;
  }
  SetStatus(QStringLiteral("A message from %1 reached the card (%2).").arg(number, coding_->currentText()));
}

void CardControlPanel::DeliverTricky() {
  const QString number = smsNumber_->text().trimmed();
  // A one-character text passes every text check, so any reason found here concerns the number or
  // a full store.
  const QString reason = RefusalReason(number, QStringLiteral("x"), Coding::Bits8, card_.Messages().size());
  const bool ok = card_.DeliverSms(number.toStdString(), kTrickySmsText, Coding::Bits8);
  Refresh();
  if (!ok) {
    SetStatus(QStringLiteral("Not delivered. %1")
                  .arg(reason.isEmpty() ? QStringLiteral("The card refused the message.") : reason),
              true);
    return;
  }
  SetStatus(QStringLiteral("A message from %1 whose text holds OK, ERROR, CNI:, +NORUIM and SMSR lines and <=> "
                           "reached the card (8-bit, %2 bytes).")
                .arg(number)
                .arg(kTrickySmsText.size()));
}

void CardControlPanel::ApplySendResult() {
  const auto outcome = static_cast<SendOutcome>(sendResult_->currentData().toInt());
  const bool every = everySend_->isChecked();
  // Ticked sets the standing outcome for all sends; unticked sets only the next one.
  every ? card_.SetSendOutcomeForAll(outcome) : card_.SetNextSendOutcome(outcome);
  Refresh();
  SetStatus(every ? QStringLiteral("Every send from now on ends %1.").arg(OutcomeText(outcome))
                  : QStringLiteral("The next send ends %1.").arg(OutcomeText(outcome)));
}

void CardControlPanel::AddContact() {
  const QString name = contactName_->text();
  const QString number = contactNumber_->text().trimmed();
  const QString reason = ContactRefusalReason(name, number, card_.Phonebook().size());
  // The card returns the new entry's index, 0 when it refuses the entry.
  const int index = card_.AddContact(name.toStdString(), number.toStdString());
  Refresh();
  if (!index) {
    SetStatus(QStringLiteral("Not added. %1")
                  .arg(reason.isEmpty() ? QStringLiteral("The card refused the entry.") : reason),
              true);
    return;
  }
  SetStatus(QStringLiteral("%1 (%2) is entry %3 on the card.").arg(name, number).arg(index));
}

void CardControlPanel::ApplyLevel() {
  level_ = levelSlider_->value();
  card_.SetLevel(level_);
  Refresh();
  SetStatus(QStringLiteral("The card reports attenuation %1 from its next level report: %2.")
                .arg(level_)
                .arg(BarsText(SignalBarsFor(level_))));
}

void CardControlPanel::ApplyLock() {
  const auto lock = static_cast<LockSetting>(lockChoice_->currentData().toInt());
  card_.SetLock(lock);
  // Set only by the No R-UIM choice and cleared by every other one.
  ruimGone_ = lock == LockSetting::NoRuim;
  Refresh();
  const PinCounters pin = card_.Pin();
  switch (lock) {
    case LockSetting::None:
      SetStatus(QStringLiteral("The R-UIM has no PIN lock now."));
      break;
    case LockSetting::Pin:
      SetStatus(QStringLiteral("The R-UIM asks for the PIN (%1) from now on.").arg(Q(pin.pin)));
      break;
    case LockSetting::Puk:
      // The power-on PUK is shown, for the same reason as in Refresh.
      SetStatus(QStringLiteral("The R-UIM asks for the PUK (%1) from now on.").arg(Q(CardOptions{}.puk)));
      break;
    case LockSetting::Blocked:
      SetStatus(QStringLiteral("The R-UIM is blocked for good."));
      break;
    case LockSetting::NoRuim:
      SetStatus(QStringLiteral("The card has no R-UIM now (no report sent)."));
      break;
  }
}

void CardControlPanel::ReportRuimGone() {
  card_.ReportNoRuim();
  // Stays set until a lock other than No R-UIM is applied, so the state keeps showing No R-UIM.
  ruimGone_ = true;
  Refresh();
  SetStatus(QStringLiteral("The card reported its R-UIM gone."));
}

void CardControlPanel::ShowLevelHint() {
  const int value = levelSlider_->value();
  levelHint_->setText(QStringLiteral("Chosen: %1, the program shows %2.").arg(value).arg(BarsText(SignalBarsFor(value))));
}

void CardControlPanel::ShowTextSize() {
  const QString text = smsText_->text();
  // 8-bit counts UTF-8 bytes against 160; UCS-2 counts characters against 70.
  if (static_cast<Coding>(coding_->currentData().toInt()) == Coding::Bits8) {
    textSize_->setText(QStringLiteral("%1 of %2 bytes").arg(text.toUtf8().size()).arg(kMaxBits8Length));
  } else {
    textSize_->setText(QStringLiteral("%1 of %2 chars").arg(text.size()).arg(kMaxUcs2Length / 2));
  }
}

void CardControlPanel::SetStatus(const QString& text, bool refused) {
  status_->setText(text);
  // Starting from the window's palette on every call means a red refusal returns to the normal
  // colour with the next success.
  QPalette palette = this->palette();
  if (refused) palette.setColor(QPalette::WindowText, QColor(0xb0, 0x00, 0x20));
  status_->setPalette(palette);
}

}  // namespace orvik::sim
