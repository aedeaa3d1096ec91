#pragma once

namespace Gui {

// Makes the windows that the lower libraries find by class name known to the meta-type system.
// The program calls it at start, which also keeps their code in a statically linked program.
void registerTypes();

} // namespace Gui
