#pragma once
// The mail windows' buttons and labels: the program's named controls.
#include "widgets/namedcontrols.h"

namespace velm::mail {

using widgets::namedButton;
using widgets::namedLabel;

}  // namespace velm::mail
