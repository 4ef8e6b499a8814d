#pragma once

namespace quarn {

// Gives the heap's free pages back to the system. The allocator keeps what a burst of work freed (many
// clients' calls, say) for later use; after such a burst the program's resident memory goes back down.
// Costs a walk over the heap: for after a burst, not for every call.
void ReturnFreedMemory();

} // namespace quarn
