#pragma once

#include "ui/shell/fabrique_cadres.h"

namespace ardela::ui {

// The screens of the shell itself.
void RegisterShellFrames(FabriqueCadres& fabrique);

} // namespace ardela::ui
