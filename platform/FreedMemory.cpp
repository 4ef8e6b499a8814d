/*
 * Hands the heap's free memory back to the kernel through glibc.
 */
#include "platform/FreedMemory.h"

#include <malloc.h>

namespace quarn {

void ReturnFreedMemory() {
    ::malloc_trim(0);
}

} // namespace quarn
