#pragma once
// Helpers over stored object bytes that several transfer tests share.
#include <cstddef>
#include <cstdint>

class TypeTreeIterator;

namespace objects_test
{
// Reverses every multi-byte scalar of a stream as its type tree describes it, from `position` on: the
// byte-swapped twin of a record. Byte arrays, strings and typeless bytes keep their order. Answers the
// position after the node.
size_t SwapScalars(const TypeTreeIterator& node, uint8_t* bytes, size_t position);
} // namespace objects_test
