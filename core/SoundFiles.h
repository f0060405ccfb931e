// Where the program's own sounds are, and which file a sound setting plays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvik {

// The program's data directory, found from the running executable: "<exe dir>/../share/orvik-manager/"
// (with a trailing slash, ".." resolved lexically). Empty when the executable cannot be found.
std::string ProgramDataDir();
// `dataDir` + "Sound/" (empty stays empty): the folder holding "Phone/" and "Sms/".
std::string SoundDirIn(std::string_view dataDir);

// The file a sound setting plays: for style "2" the chosen path, otherwise (style "1" or any value
// that is not a style) `defaultPath`; nothing when that path is not a usable sound file path
// (empty, too long, or holding control characters). An empty `defaultPath` means "no sound".
std::optional<std::string> SoundToPlay(std::string_view style, std::string_view chosenPath,
                                       std::string_view defaultPath);

}  // namespace orvik
