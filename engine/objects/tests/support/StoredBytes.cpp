/*
 * Walks a type tree and its bytes in step, reversing scalars in place and passing the advanced
 * position from node to node.
 */
#include "engine/objects/tests/support/StoredBytes.h"

#include "engine/serialize/TransferFlags.h"
#include "engine/serialize/TypeTree.h"

#include <algorithm>
#include <cstring>

namespace objects_test
{
size_t SwapScalars(const TypeTreeIterator& node, uint8_t* bytes, size_t position)
{
    if (node->m_IsArray)
    {
        const TypeTreeIterator element = node.FirstChild().Next();
        int32_t count;
        // The count is read before its own bytes are reversed, so the input must be in host byte
        // order.
        std::memcpy(&count, bytes + position, 4);
        std::reverse(bytes + position, bytes + position + 4);
        position += 4;
        if (element->m_ByteSize == 1 && element.FirstChild().IsNull())
            position += static_cast<size_t>(count);
        else
        {
            for (int32_t i = 0; i < count; ++i)
                position = SwapScalars(element, bytes, position);
        }
    }
    else if (node.FirstChild().IsNull())
    {
        if (node->m_ByteSize > 1)
            std::reverse(bytes + position, bytes + position + node->m_ByteSize);
        position += static_cast<size_t>(node->m_ByteSize);
    }
    else
    {
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            position = SwapScalars(child, bytes, position);
    }
    // Padding counts from the start of bytes, not from the node: position 5 moves to 8, and 8
    // stays.
    if (node->m_MetaFlag & kMetaFlagAlignBytes)
        position = (position + 3) & ~size_t{3};
    return position;
}
} // namespace objects_test
