#pragma once
// The requests windows' buttons and labels: the program's named controls,
// and the colours the windows share.
#include <cstdint>

#include "widgets/namedcontrols.h"

namespace velm::requests {

using widgets::namedButton;
using widgets::namedLabel;

// The light yellow of the resolving windows' headings ($BBGGRR: red 251, green 249, blue 210).
inline constexpr std::uint32_t kLightYellow = 0xD2F9FB;

}  // namespace velm::requests
