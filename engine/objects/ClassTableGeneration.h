#pragma once
// Changes whenever the class table is emptied (ResetClassRegistryForTests): what was remembered of the
// table before (a class ID found by name) no longer holds. Class IDs stay otherwise: a class registers
// once and keeps its ID for the life of the process.
#include <cstdint>

namespace class_registry_detail
{
extern uint32_t g_ClassTableGeneration;
} // namespace class_registry_detail

inline uint32_t ClassTableGeneration()
{
    return class_registry_detail::g_ClassTableGeneration;
}
