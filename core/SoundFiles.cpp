/*
 * Finds the installed data folder from the running executable's link under /proc, and picks the
 * file a play style names, giving nothing for a path that fails IsSoundFilePath.
 */
#include "SoundFiles.h"

#include <filesystem>
#include <system_error>

#include "Settings.h"

namespace orvik {

std::string ProgramDataDir() {
  std::error_code error;
  // With an error_code, read_symlink reports failure through error instead of throwing. Either
  // kind of failure gives an empty string.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return {};
  std::filesystem::path dir = (exe.parent_path() / ".." / "share" / "orvik-manager").lexically_normal();
  std::string text = dir.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

std::string SoundDirIn(std::string_view dataDir) {
  if (dataDir.empty()) return {};
  std::string dir(dataDir);
  // The slash is added only when missing, so "a/" and "a" both give "a/Sound/".
  if (dir.back() != '/') dir += '/';
  return dir + "Sound/";
}

std::optional<std::string> SoundToPlay(std::string_view style, std::string_view chosenPath,
                                       std::string_view defaultPath) {
  const std::string_view path = style == "2" ? chosenPath : defaultPath;
  if (!IsSoundFilePath(path)) return std::nullopt;
  return std::string(path);
}

}  // namespace orvik
