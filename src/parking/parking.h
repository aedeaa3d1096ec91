#pragma once

// Registration of the parking module's creatable classes with the object registry.
namespace Parking {
void registerObjects();
}
