#include "heap.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Heap {

void keepFreedMemory()
{
#ifdef __GLIBC__
    // Free memory at the top of a heap is given back only past this much.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    // A heap that grows takes this much more at once, so that it grows seldom.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

} // namespace Heap
