#pragma once
// The coded references of reports, as the windows name them; the resolution itself belongs to
// the report module, which the engines use too.
#include "session/reports/code_etat.h"

namespace ardela::ui {

using session::ExpandCodeFileName;
using session::FindExpandFileName;

} // namespace ardela::ui
