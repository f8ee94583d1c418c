#pragma once
// Game objects with physics components in a world of their own: a time manager and a physics manager
// in their slots, the manager as the scene's report callback, the real job queue, and the recorder's
// log emptied. Objects made through Make are destroyed with the world.
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics/tests/PhysicsRecorder.h"
#include "engine/physics/tests/PhysicsSceneFixture.h"

namespace physics_test
{
// A time manager and a physics manager in their slots, the manager as the scene's report callback.
struct MessageWorld
{
    std::optional<JobQueueScope> jobs;
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    PhysicsManager* manager = CreateObjectOfClass<PhysicsManager>();
    Object* oldTime = GetManagerFromContext(kTimeManager);
    Object* oldPhysics = GetManagerFromContext(kPhysicsManager);
    std::vector<int32_t> objects;

    // Without makeJobQueue the caller provides the job queue.
    explicit MessageWorld(bool makeJobQueue = true)
    {
        if (makeJobQueue)
            jobs.emplace();
        SetManagerPtrInContext(kTimeManager, time);
        SetManagerPtrInContext(kPhysicsManager, manager);
        GetPxScene()->setSimulationEventCallback(manager);
        PhysicsRecorder::Log().clear();
        PhysicsRecorder::s_Step = 0;
        PhysicsRecorder::s_OnMessage = nullptr;
    }
    ~MessageWorld()
    {
        PhysicsRecorder::s_OnMessage = nullptr;
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        GetPxScene()->setSimulationEventCallback(nullptr);
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysicsManager, oldPhysics);
        Object::DeleteInstance(manager);
        Object::DeleteInstance(time);
        PhysicsRecorder::Log().clear();
    }
    MessageWorld(const MessageWorld&) = delete;
    MessageWorld& operator=(const MessageWorld&) = delete;

    GameObject* Make(const char* name, std::vector<const char*> components, Vector3f at)
    {
        components.push_back(nullptr);
        GameObject* go = CreateGameObject(name, components.data());
        objects.push_back(go->GetInstanceID());
        go->GetTransform()->SetPosition(at);
        return go;
    }
    GameObject* Ground(const char* name = "Ground")
    {
        GameObject* go = Make(name, {"Transform", "BoxCollider", "PhysicsRecorder"}, Vector3f(0, 0, 0));
        go->QueryComponent<BoxCollider>()->SetSize(Vector3f(20, 1, 20));
        return go;
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            ++PhysicsRecorder::s_Step;
            CallPlayerLoopHook(kSimulateSlot);
        }
    }
};

template <class T> inline T* Get(GameObject* go)
{
    return static_cast<T*>(go->QueryComponentDerivedFrom(T::kClassID));
}

} // namespace physics_test
