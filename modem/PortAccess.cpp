/*
 * Turns a refused open of the card's tty into advice for the user. PortAccessProblem answers only
 * permission errors. For those, TtyAccessGroup finds the group to join: the node's group when it
 * has both read and write rights and is not gid 0, else "dialout", also used when stat fails.
 * NoPermissionText then ends its adduser line with that group.
 */
#include "PortAccess.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace orvik {

bool IsPermissionError(int err) { return err == EACCES || err == EPERM; }

std::string TtyAccessGroup(const std::string& path) {
  static constexpr const char* kDefault = "dialout";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return kDefault;
  if (st.st_gid == 0 || (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return kDefault;
  long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 4096);
  group entry{};
  group* found = nullptr;
  // getgrgid_r reports ERANGE while the buffer is too small, so the buffer doubles (4096, 8192, …)
  // and stops growing once it reaches 1 MiB.
  while (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  // With no entry or an empty name, the numeric gid stands in, for example "20".
  if (!found || !found->gr_name || !*found->gr_name) return std::to_string(st.st_gid);
  return found->gr_name;
}

std::string NoPermissionText(std::string_view path, std::string_view group) {
  std::string text = "You may not open the card's port ";
  text.append(path).append(
      ": permission denied.\n\n"
      "The udev rule of the orvik-manager package lets the person at the computer open the card: "
      "with the package installed, take the card out and plug it in again.\n\n"
      "Or join the group that may open the port, then log out and in again:\n"
      "    sudo adduser $USER ");
  text.append(group);
  return text;
}

std::optional<std::string> PortAccessProblem(const std::string& path, int err) {
  if (!IsPermissionError(err)) return std::nullopt;
  return NoPermissionText(path, TtyAccessGroup(path));
}

}  // namespace orvik
