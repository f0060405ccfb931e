// The dial states' texts and names, and the check of a dial request. DialStateText and
// DialRequestRefusal are declared in DialUp.h; these are the helpers around them.
#pragma once

#include <string_view>

#include "DialUp.h"

namespace orvik {

// The state's name as in DialState ("OpenPort", "Connected"), for the log; "state N" style text is
// left to the caller for values that have none (empty here).
std::string_view DialStateName(int state);

// Connected and Disconnected end a dial; every other state is on the way.
constexpr bool IsFinalDialState(int state) {
  return state == static_cast<int>(DialState::Connected) || state == static_cast<int>(DialState::Disconnected);
}

}  // namespace orvik
