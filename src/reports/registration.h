#pragma once

namespace ardela::reports {

// Adds the report functions and the script classes to the engines' list and lets the report
// module run the scripts of its templates. Later calls do nothing.
void RegisterReportsLayer();

} // namespace ardela::reports
