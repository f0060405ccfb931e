// Text of the rules (UTF-8 in std::string) as Qt shows it.
#pragma once

#include <string_view>

#include <QString>

namespace orvik {

inline QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace orvik
