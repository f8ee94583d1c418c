/*
 * Instantiates the heap template once, matching the header's extern declaration.
 */
#include "engine/core/memory/TorvoDefaultAllocator.h"

template class TorvoDefaultAllocator<LowLevelAllocator>;
