#pragma once

// Registration of the point-of-sale module's classes with the object registry.
namespace Pos {
void registerObjects();
}
