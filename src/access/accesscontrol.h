#pragma once

// Registration of the access-control classes with the object registry.
namespace AccessControl {
void registerObjects();
}
