#pragma once

// The process's heap: memory a thread frees stays with its heap for the next burst of work (a synchronisation
// builds and drops records by the ten thousand) instead of going back to the system, to be asked for again page by
// page under the address-space lock that every thread of the process shares.
namespace Heap {

// Once at start, before other threads allocate.
void keepFreedMemory();

} // namespace Heap
