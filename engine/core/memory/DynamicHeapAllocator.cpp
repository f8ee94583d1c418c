/*
 * Holds the one explicit instantiation that the header's extern template declaration refers to.
 */
#include "engine/core/memory/DynamicHeapAllocator.h"

template class DynamicHeapAllocator<LowLevelAllocator>;
