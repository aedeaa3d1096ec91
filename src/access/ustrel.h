#pragma once

// Registration of the gate-entry and presence-register classes of a site with the object registry.
namespace Ustrel {
void registerObjects();
}
