// The kit's test hooks: call counts, injected failures, live objects and a scene's Bullet world.
#include "platform/physics3d/src/KitScene.h"

namespace physx
{
namespace testhooks
{
PxU32 callCount(Operation op)
{
    return s_CallCounts[op].load();
}

void resetCallCounts()
{
    for (auto& c : s_CallCounts)
        c = 0;
}

void failNext(Operation op, PxU32 count)
{
    s_FailCounts[op] = count;
}

PxU32 liveObjectCount()
{
    return s_LiveObjects.load();
}

void* bulletWorld(PxScene& scene)
{
    return static_cast<SceneImpl&>(scene).m_World;
}

void flushPending(PxScene& scene)
{
    SceneImpl& impl = static_cast<SceneImpl&>(scene);
    impl.FlushCompounds();
    impl.FlushJoints();
}
} // namespace testhooks
} // namespace physx
