#pragma once

// Registration of the card reader classes with the object registry.
namespace RFID {
void registerObjects();
}
