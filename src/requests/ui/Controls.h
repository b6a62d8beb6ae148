#pragma once
// The requests windows' buttons and labels: the program's named controls.
#include "widgets/namedcontrols.h"

namespace velm::requests {

using widgets::namedButton;
using widgets::namedLabel;

}  // namespace velm::requests
