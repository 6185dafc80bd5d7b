// Program-lifetime memory. Whatever memory manager is current when a block is
// asked for (a level's, dropped whole when the level ends), registries that
// live as long as the program keep their storage on the C heap: containers
// with SystemAllocator, objects built inside a SystemHeapScope (while one
// lives on a thread, the global allocation functions serve the program's own
// code on that thread from the C heap). Such blocks may be freed from any
// context: a block is always given back where it came from.
#pragma once

#include "platform/heap_allocator.h"

namespace vix {

template <class T> using SystemAllocator = plat::HeapAllocator<T>;
using SystemHeapScope = plat::HeapScope;

} // namespace vix
