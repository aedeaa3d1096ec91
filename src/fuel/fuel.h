#pragma once

// Registration of the fuel and value logging classes with the object registry.
namespace Fuel {
void registerObjects();
}
