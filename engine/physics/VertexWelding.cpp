/*
 * Merges equal vertices in place through a hash table with chained buckets. Each vertex is looked
 * up by position among those kept so far: a match only records the kept index in the remap, while
 * a new vertex moves down to the next free slot and becomes the head of its chain. The indices are
 * rewritten last, and the position-only entry point runs the same pass with an empty attribute
 * array.
 */
#include "engine/physics/VertexWelding.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace
{
uint32_t FloatBits(float value)
{
    // -0 and +0 compare equal, so they must also land in the same bucket.
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t BucketOf(const Vector3f& p, uint32_t mask)
{
    // Unsigned arithmetic wraps, so large bit patterns are harmless. The shifts fold high bits
    // down: 1.0f is 0x3F800000 and 2.0f is 0x40000000, whose low bits are all zero and would
    // otherwise share a bucket.
    const uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}

bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameAttributes(const WeldVertexAttributes& a, const WeldVertexAttributes& b)
{
    // Written as a negated <= so that a NaN difference counts as unequal.
    for (int i = 0; i != 4; ++i)
        if (!(std::fabs(a.values[i] - b.values[i]) <= 1e-6f))
            return false;
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}
} // namespace

bool WeldVerticesWithAttributes(dynamic_array<Vector3f>& positions,
                                dynamic_array<WeldVertexAttributes>& attributes,
                                dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = positions.size();
    const bool withAttributes = !attributes.empty();
    if (count > kMaxWeldVertices || (withAttributes && attributes.size() != count))
    {
        remap.clear();
        return false;
    }
    remap.resize_uninitialized(count);

    // A power of two makes buckets - 1 a valid mask; 5 vertices get 8 buckets, none get 1.
    uint32_t buckets = 1;
    while (buckets < count)
        buckets <<= 1;
    // Bucket heads, then one chain link per kept vertex; -1 is empty.
    std::unique_ptr<int32_t[]> table(new int32_t[buckets + count]);
    int32_t* heads = table.get();
    int32_t* next = heads + buckets;
    for (uint32_t i = 0; i != buckets + count; ++i)
        heads[i] = -1;

    size_t kept = 0;
    for (size_t i = 0; i != count; ++i)
    {
        const Vector3f p = positions[i];
        const uint32_t bucket = BucketOf(p, buckets - 1);
        int32_t match = -1;
        // The chain starts with the most recently kept vertex, which wins among several matches.
        for (int32_t k = heads[bucket]; k != -1; k = next[k])
        {
            if (SamePosition(positions[(size_t)k], p) &&
                (!withAttributes || SameAttributes(attributes[(size_t)k], attributes[i])))
            {
                match = k;
                break;
            }
        }
        if (match != -1)
        {
            remap[i] = (uint16_t)match;
            continue;
        }
        // kept never exceeds i, so this overwrites no vertex still to be read. For A, B, A, C the
        // last one moves to slot 2 and the remap is 0, 1, 0, 2.
        positions[kept] = p;
        if (withAttributes)
            attributes[kept] = attributes[i];
        remap[i] = (uint16_t)kept;
        next[kept] = heads[bucket];
        heads[bucket] = (int32_t)kept;
        ++kept;
    }

    if (kept == count)
        return false;
    positions.resize_uninitialized(kept);
    if (withAttributes)
        attributes.resize_uninitialized(kept);
    // An index past the vertices has no remap entry and stays as it is.
    for (uint16_t& index : indices)
        index = index < count ? remap[index] : index;
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                  dynamic_array<uint16_t>& remap)
{
    dynamic_array<WeldVertexAttributes> noAttributes(kMemDynamicArray);
    return WeldVerticesWithAttributes(positions, noAttributes, indices, remap);
}
