#pragma once
// What a culling group's script delegate received, as the culling-group tests record and compare it.
#include <cstdint>
#include <ostream>

namespace culling_group_seen
{
// Sphere index, previous and current state.
struct Seen
{
    int32_t index;
    int32_t previous;
    int32_t current;
    bool operator==(const Seen& o) const
    {
        return index == o.index && previous == o.previous && current == o.current;
    }
};
inline std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << s.index << ", 0x" << std::hex << s.previous << " -> 0x" << s.current << std::dec
               << "}";
}
} // namespace culling_group_seen
