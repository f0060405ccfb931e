// The four ways the PIN page sets up its controls, chosen by the start-up sequence from the
// R-UIM's lock state.
#pragma once

namespace orvik {

enum class PinPageState {
  LockOn,    // the PIN lock is on and satisfied
  LockOff,   // no PIN lock
  PinEntry,  // the card waits for the PIN
  PukEntry,  // the PIN is blocked: the card waits for the PUK and a new PIN
};

}  // namespace orvik
