/*
 * Runs the card's own phonebook work as coroutines. Each change first checks its index and fields
 * without touching the card, then turns the level reports off, sends its command or commands,
 * reads the whole listing back through Read and turns the level reports on before Report tells the
 * person what failed. Read is the one place the store's card list is replaced and the view told,
 * so the list follows the card after every change, whether the card took it or not.
 */
#include "UimPhoneBook.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "CommandBuilder.h"
#include "ModemLink.h"
#include "PhoneBookRules.h"

namespace orvik {
namespace {

// The card index as a number, when it is 1 to 5 digits and not 0.
std::optional<long> PositiveIndex(std::string_view index) {
  // A field IsIndexField refuses gives nothing before std::stol sees it; "0" passes that check and
  // is refused below, since 0 in an add command means the first free index.
  if (!IsIndexField(index)) return std::nullopt;
  const long value = std::stol(std::string(index));
  if (value <= 0) return std::nullopt;
  return value;
}

// Joins indices with ", " for a message, e.g. {9, 4} gives "9, 4".
std::string IndexList(const std::vector<long>& indices) {
  std::string list;
  for (const long index : indices) list += (list.empty() ? "" : ", ") + std::to_string(index);
  return list;
}

}  // namespace

// The pause comes before the list is replaced and the view told. The parsed entries are stored
// whatever the reply's last line was, none when nothing came back; the result says only whether it
// ended in OK.
Steps<bool> UimPhoneBookRules::Read() {
  const CardReply reply = co_await card::SendLong(kReadUimPhoneBookCommand);
  co_yield kAfterUimRead;
  store_.SetCardEntries(ParseUimPhoneBookReply(reply.text));
  view_.ListChanged();
  co_return UimCommandSucceeded(reply.text);
}

// Silent only when there is no problem and the read worked; otherwise any problem is followed by a
// sentence on the list's state.
void UimPhoneBookRules::Report(const std::string& problem, bool readOk) {
  if (problem.empty() && readOk) return;
  const std::string state = readOk ? "The list shows what the card holds now."
                                   : "The card's phonebook could not be read, so the list is empty until it is "
                                     "read again.";
  view_.Tell(problem.empty() ? state : problem + " " + state);
}

// Unlike Reload, this leaves the level reports as they are and tells nothing.
CardJob UimPhoneBookRules::ReadUimPhoneBook() { co_return co_await Read(); }

// Report with no problem tells something only when this read failed.
CardJob UimPhoneBookRules::Reload() {
  co_await card::Send(kLevelReportsOff);
  const bool read = co_await Read();
  co_await card::Send(kLevelReportsOn);
  Report("", read);
  co_return read;
}

CardJob UimPhoneBookRules::Add(std::string name, std::string number) {
  if (const std::optional<std::string> problem = CardFieldProblem(name, number)) {
    view_.Tell(*problem);
    co_return false;
  }
  // AddUimEntryCommand takes the number before the name.
  const std::optional<std::string> command = AddUimEntryCommand(number, name);
  if (!command) {
    view_.Tell("The contact cannot be written to the card.");
    co_return false;
  }
  // Reports stay off across the command and the reread, and come back on only after both.
  co_await card::Send(kLevelReportsOff);
  const bool added = UimCommandSucceeded((co_await card::Send(*command)).text);
  const bool read = co_await Read();
  co_await card::Send(kLevelReportsOn);

  std::string problem;
  if (!added) {
    problem = "The card did not add \"" + name + "\".";
    // The full message needs a good read, because the count comes from the fresh listing: 250
    // entries against kUimPhoneBookSize of 250 adds it.
    if (read && store_.CardEntries().size() >= kUimPhoneBookSize) {
      problem += " Its phonebook is full (" + std::to_string(kUimPhoneBookSize) + " contacts).";
    }
  }
  Report(problem, read);
  co_return added;
}

CardJob UimPhoneBookRules::Modify(std::string index, std::string name, std::string number) {
  // The index is sent as its plain number, so "007" goes out as 7.
  const std::optional<long> value = PositiveIndex(index);
  if (!value) {
    view_.Tell("This contact has no index on the card (\"" + index + "\"), so it cannot be changed there.");
    co_return false;
  }
  if (const std::optional<std::string> problem = CardFieldProblem(name, number)) {
    view_.Tell(*problem);
    co_return false;
  }
  const std::optional<std::string> command = ModifyUimEntryCommand(std::to_string(*value), number, name);
  if (!command) {
    view_.Tell("The contact cannot be written to the card.");
    co_return false;
  }
  co_await card::Send(kLevelReportsOff);
  const bool changed = UimCommandSucceeded((co_await card::Send(*command)).text);
  const bool read = co_await Read();
  co_await card::Send(kLevelReportsOn);

  Report(changed ? "" : "The card did not change the contact at index " + std::to_string(*value) + ".", read);
  co_return changed;
}

CardJob UimPhoneBookRules::Delete(std::vector<std::string> indices) {
  std::vector<long> values;
  std::size_t withoutIndex = 0;
  // Fields that do not parse are counted, never sent, and still make the result false.
  for (const std::string& index : indices) {
    if (const std::optional<long> value = PositiveIndex(index)) {
      values.push_back(*value);
    } else {
      ++withoutIndex;
    }
  }
  // The card keeps its indices when an entry goes; the highest first still holds for a card that
  // would close them up.
  std::sort(values.begin(), values.end(), std::greater<>());
  // After the descending sort equal indices sit together, so unique keeps one of each: {"3", "7",
  // "3"} becomes 7, 3.
  values.erase(std::unique(values.begin(), values.end()), values.end());

  std::string problem;
  if (withoutIndex > 0) {
    problem = withoutIndex == 1 ? "A contact without an index on the card was not deleted."
                                : std::to_string(withoutIndex) + " contacts without an index on the card were not deleted.";
  }
  // With nothing to send the card is not touched: true only when the list was empty to begin with.
  if (values.empty()) {
    if (!problem.empty()) view_.Tell(problem);
    co_return withoutIndex == 0;
  }

  co_await card::Send(kLevelReportsOff);
  std::vector<long> refused;
  for (const long value : values) {
    const std::optional<std::string> command = DeleteUimEntryCommand(std::to_string(value));
    // A command that cannot be built counts as refused, like one the card does not answer with OK;
    // the loop goes on with the rest either way.
    if (!command || !UimCommandSucceeded((co_await card::Send(*command)).text)) refused.push_back(value);
  }
  const bool read = co_await Read();
  co_await card::Send(kLevelReportsOn);

  if (!refused.empty()) {
    // Refused {9, 4} adds "The card did not delete the contacts at indices 9, 4.".
    problem += (problem.empty() ? "" : " ") + std::string("The card did not delete the contact") +
               (refused.size() > 1 ? "s at indices " : " at index ") + IndexList(refused) + ".";
  }
  Report(problem, read);
  co_return refused.empty() && withoutIndex == 0;
}

CardJob UimPhoneBookRules::DeleteAll() {
  co_await card::Send(kLevelReportsOff);
  const bool deleted = UimCommandSucceeded((co_await card::Send(kDeleteAllUimCommand)).text);
  const bool read = co_await Read();
  co_await card::Send(kLevelReportsOn);

  // left is the store's count after the reread; the result needs the command, the read and an
  // empty list together.
  const std::size_t left = store_.CardEntries().size();
  std::string problem;
  if (!deleted) {
    problem = "The card did not delete its contacts.";
  } else if (read && left > 0) {
    problem = "The card still holds " + std::to_string(left) + (left > 1 ? " contacts." : " contact.");
  }
  Report(problem, read);
  co_return deleted && read && left == 0;
}

}  // namespace orvik
