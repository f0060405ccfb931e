// Why the card's tty could not be opened, told so that a person can fix it. The common case on a
// first run is the tty's rights: serial ttys belong to root and the group dialout, and a user in
// neither may not open them until the package's udev rule gives the person at the computer access
// (it takes effect when the card is plugged in again) or the user joins the group.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik {

// Whether an open(2) failed for lack of permission (EACCES, EPERM).
bool IsPermissionError(int err);

// The group a user would join to open the tty at `path`: the node's group when that group may read
// and write it and is not root's, else "dialout", the group of serial ttys on Debian.
std::string TtyAccessGroup(const std::string& path);

// What to say about the tty at `path` that `group` may open and this user may not.
std::string NoPermissionText(std::string_view path, std::string_view group);

// The text for a tty that open(2) refused with `err`: NoPermissionText for a permission error,
// nothing for other errors (the caller says its own, general words).
std::optional<std::string> PortAccessProblem(const std::string& path, int err);

}  // namespace orvik
