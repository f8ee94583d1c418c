// TorvoEngine.QueryTriggerInteraction: whether a scene query hits trigger colliders. Shared by the physics
// queries and the camera's ray test.
#pragma once

#include <cstdint>

namespace TorvoEngine
{
// 0 uses the manager's queries-hit-triggers setting, 1 ignores triggers, 2 hits them.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
} // namespace TorvoEngine
