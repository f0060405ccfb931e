// The dispatch of the card's reports: which action each unit asks for, in which order they are
// handled, and the card work that goes with them. The window only routes the actions.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "ReplyFramer.h"
#include "Reports.h"
#include "Seams.h"

namespace orvik {

// The pages a report brings to the front.
inline constexpr int kPhonePageNumber = 2;
inline constexpr int kReceiveSmsPageNumber = 4;

inline constexpr std::string_view kUimGoneText = "UIM is not present!";

struct ReportAction {
  enum class Kind {
    None,
    Call,        // hand the unit to the call receiver
    NewMessage,  // read the new message (level reports off around it)
    UimGone,     // "UIM is not present!", then the program ends
    Level,       // show the signal image
  };
  Kind kind = Kind::None;
  int showPage = 0;   // shown first when not 0
  std::string text;   // the unit's text (Call, NewMessage)
  int level = 0;      // Level: the card's attenuation
  int image = 0;      // Level: the signal image for it

  bool operator==(const ReportAction&) const = default;
};

// What one unit of the card asks for. The first marker present decides, in the order of
// ReportKind; a level report without a comma asks for nothing.
ReportAction DecideReport(std::string_view unitText);

// Units wait here in arrival order until the window is free to handle them: while a sequence talks
// to the card (the start-up, a page's work, the reading of a new message) reports wait their turn,
// as they did when every exchange held the window. A unit that was the reply to the command in
// flight is that command's data, whatever it holds, and never becomes a report; so is a unit that
// was not completed at a report's line (a reply that came after its wait).
class ReportQueue {
 public:
  void Push(const ModemResponse& unit);
  // The next unit's action; units that ask for nothing are skipped.
  std::optional<ReportAction> Next();
  bool Empty() const { return units_.empty(); }
  std::size_t Size() const { return units_.size(); }
  void Clear() { units_.clear(); }

 private:
  std::deque<std::string> units_;
};

// The card work of a call report: the receiver deals with it.
CardJob HandleCallReport(ICallReceiver* receiver, std::string unitText);
// The card work of a new message: level reports off, the receiver reads it, level reports on
// again, whatever the receiver did.
CardJob HandleNewMessage(IMessageReceiver* receiver, std::string unitText);

}  // namespace orvik
