#include "ReportDispatcher.h"

#include "ModemLink.h"

namespace orvik {

ReportAction DecideReport(std::string_view unitText) {
  ReportAction action;
  switch (ClassifyReport(unitText)) {
    case ReportKind::CallerId:
      action.showPage = kPhonePageNumber;
      [[fallthrough]];
    case ReportKind::CallBegin:
    case ReportKind::CallEnd:
    case ReportKind::MissedCall:
      action.kind = ReportAction::Kind::Call;
      action.text = std::string(unitText);
      break;
    case ReportKind::NewMessage:
      action.kind = ReportAction::Kind::NewMessage;
      action.showPage = kReceiveSmsPageNumber;
      action.text = std::string(unitText);
      break;
    case ReportKind::UimGone:
      action.kind = ReportAction::Kind::UimGone;
      break;
    case ReportKind::Level:
      if (const auto level = ParseLevelReport(unitText)) {
        action.kind = ReportAction::Kind::Level;
        action.level = *level;
        action.image = SignalImageForLevel(*level);
      }
      break;
    case ReportKind::None:
      break;
  }
  return action;
}

void ReportQueue::Push(const ModemResponse& unit) {
  // A report completes its unit at its own line's end. A unit that did not end so is a reply,
  // whether or not it came in time (a card phonebook listing after its wait, say), and whatever
  // its data holds.
  if (unit.isReply || !unit.completedByReport) return;
  units_.push_back(unit.text);
}

std::optional<ReportAction> ReportQueue::Next() {
  while (!units_.empty()) {
    ReportAction action = DecideReport(units_.front());
    units_.pop_front();
    if (action.kind != ReportAction::Kind::None) return action;
  }
  return std::nullopt;
}

CardJob HandleCallReport(ICallReceiver* receiver, std::string unitText) {
  if (receiver) co_await receiver->OnCallReport(std::move(unitText));
  co_return true;
}

CardJob HandleNewMessage(IMessageReceiver* receiver, std::string unitText) {
  co_await card::Send(kLevelReportsOff);
  bool read = true;
  if (receiver) read = co_await receiver->ReadNewMessage(std::move(unitText));
  co_await card::Send(kLevelReportsOn);
  co_return read;
}

}  // namespace orvik
