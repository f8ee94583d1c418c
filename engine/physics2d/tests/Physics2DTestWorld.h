// The 2D test world: objects built in code and stepped through the 2D step slot as the player steps them,
// and Recorder2D components that log the collision, trigger and joint-break messages they receive.
#pragma once

#include <gtest/gtest.h>

#include <box2d/box2d.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/tests/support/EngineTestMain.h"

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/math/Plane.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshFilter.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/textures/Sprite.h"
#include "engine/physics/AnimatorMoveRecord.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Physics2DClasses.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"
#include "engine/textures/SpriteOutline.h"

using objects_test::LogCapture;

// One received message.
struct Message2D
{
    // Value of g_Step2D when the message came. Steps raises the counter before it runs a step, so
    // messages of the first step carry 1, and one sent before any step carries 0.
    int step;
    std::string receiver;
    std::string message;
    // Empty when no other object was given, so a test reading it cannot tell that from an object
    // with an empty name.
    std::string other;
};

// The list is built on first use, and being an inline function's static it is one list for every
// source that includes the header.
inline std::vector<Message2D>& Messages2D()
{
    static std::vector<Message2D> s_Messages;
    return s_Messages;
}
inline int g_Step2D = 0;

// Records every 2D collision and trigger message its game object receives.
class Recorder2D : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Recorder2D, Torvo::Component, 1990)

public:
    Recorder2D(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
    // Copies the names into strings, so an entry stays readable after the objects it speaks of are
    // destroyed.
    void Record(const char* message, Object* other)
    {
        Messages2D().push_back({g_Step2D, GetGameObject().GetName(), message,
                                other != nullptr ? other->GetName() : std::string()});
        // Runs after the push, so a hook that counts messages already finds the present one.
        if (s_OnMessage != nullptr)
            s_OnMessage(*this, message);
    }
    // Called after each recorded message (tests that change the world from a callback).
    static inline void (*s_OnMessage)(Recorder2D& self, const char* message) = nullptr;
};

// The closing nullptr ends each list; no length is passed with it.
inline const char* const kStaticBox[] = {"Transform", "BoxCollider2D", "Recorder2D", nullptr};
inline const char* const kBodyBox[] = {"Transform", "Rigidbody2D", "BoxCollider2D", "Recorder2D", nullptr};
inline const char* const kBodyCircle[] = {"Transform", "Rigidbody2D", "CircleCollider2D", "Recorder2D", nullptr};
inline const char* const kBodyOnly[] = {"Transform", "Rigidbody2D", "Recorder2D", nullptr};
inline const char* const kBoxOnly[] = {"Transform", "BoxCollider2D", nullptr};

// A time manager and 2D settings in their slots; objects made here are destroyed at the end.
struct World2D
{
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    Physics2DSettings* settings = CreateObjectOfClass<Physics2DSettings>();
    // Members are initialised in order of declaration, before the constructor's body, so these two
    // still see the managers that the body then replaces.
    Object* oldTime = GetManagerFromContext(kTimeManager);
    Object* oldSettings = GetManagerFromContext(kPhysics2DSettings);
    // Instance IDs rather than pointers: a test may destroy an object itself, and the destructor
    // then skips the ID that no longer resolves.
    std::vector<int32_t> objects;

    World2D()
    {
        time->Reset();
        time->SetFixedDeltaTime(0.02f);
        SetManagerPtrInContext(kTimeManager, time);
        settings->Reset();
        SetManagerPtrInContext(kPhysics2DSettings, settings);
        settings->AfterLoad(0);
        Messages2D().clear();
        g_Step2D = 0;
    }
    ~World2D()
    {
        // Backwards, because a parent has to exist before it can be passed to Make: children go
        // before their parents.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = Object::IDToPointer(*it))
                DestroyObject(o);
        // The slots get their former managers back before the two instances are deleted, so
        // neither slot is left pointing at a deleted object.
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysics2DSettings, oldSettings);
        Object::DeleteInstance(settings);
        Object::DeleteInstance(time);
        Messages2D().clear();
    }
    GameObject* Make(const char* name, const char* const* components, float x, float y,
                     Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, components);
        EXPECT_NE(go, nullptr);
        objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform()->SetParent(parent);
        // Set after the parent, and as a world position: a child asked for (3, 5) under a parent
        // at (0, 5) stands at (3, 5), not at (3, 10).
        go->GetTransform()->SetPosition(Vector3f(x, y, 0));
        return go;
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // Raised first, so what is sent during the step is logged under that step's own
            // number.
            ++g_Step2D;
            CallPlayerLoopHook(kPhysics2DStepSlot);
        }
    }
};

template <class T> T* Get(GameObject* go)
{
    return go->QueryComponent<T>();
}

// Both ends of the step range are included. To count only what follows a moment, pass the step
// number read at that moment plus one.
inline int Count(const std::string& receiver, const std::string& message, int fromStep = 0, int toStep = 1 << 30)
{
    int n = 0;
    for (const Message2D& m : Messages2D())
        if (m.receiver == receiver && m.message == message && m.step >= fromStep && m.step <= toStep)
            ++n;
    return n;
}

inline int FirstStep(const std::string& receiver, const std::string& message)
{
    // The log is in order of arrival and the step counter only rises within one world, so the
    // first match is also the earliest step. Without a match the result is -1.
    for (const Message2D& m : Messages2D())
        if (m.receiver == receiver && m.message == message)
            return m.step;
    return -1;
}

inline const char* const kStaticPolygon[] = {"Transform", "PolygonCollider2D", nullptr};

inline PolygonCollider2D* PolygonWithPaths(World2D& w, const char* name, const std::vector<Polygon2D::Path>& paths)
{
    GameObject* go = w.Make(name, kStaticPolygon, 0, 0);
    PolygonCollider2D* polygon = Get<PolygonCollider2D>(go);
    // Drops the outline the collider was given when it was added; otherwise the new paths would
    // come on top of it.
    polygon->m_Points.Clear();
    for (const Polygon2D::Path& p : paths)
        polygon->m_Points.AddPath(p);
    // The points are edited directly, so the refresh has to follow the last path for the fixtures
    // to match them.
    polygon->RefreshPoints();
    return polygon;
}
