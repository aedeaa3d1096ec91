#pragma once

namespace Gui {

// Hands the lower libraries the windows they show (progress, questions) through their handler seams.
// The program calls it at start.
void registerTypes();

} // namespace Gui
