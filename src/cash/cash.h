#pragma once

// Registration of the cash module's creatable classes with the object registry.
namespace Cash {
void registerObjects();
}
