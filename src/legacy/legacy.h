#pragma once

// Registration of the older ports and devices with the object registry.
namespace Legacy {
void registerObjects();
}
