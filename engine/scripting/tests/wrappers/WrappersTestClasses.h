#pragma once
// Script classes of the wrapper tests: the engine's script-side base classes ("TorvoEngine.dll") and
// game scripts ("Assembly-CSharp.dll"): behaviours with and without interfaces, message receivers, a
// script-data class and static start-up methods. Plus the engine stand-in component Rigidbody2D.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/scripting/ScriptingTypes.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"

namespace wrtest
{
// What the script methods did, in call order.
std::vector<std::string>& Calls();

struct ScriptObject : rt::Object
{
    void* m_CachedPtr;
};
struct ScriptComponent : ScriptObject
{
};
struct ScriptTransform : ScriptComponent
{
};
struct ScriptGameObject : ScriptObject
{
};
struct ScriptBehaviour : ScriptComponent
{
};
struct ScriptMonoBehaviour : ScriptBehaviour
{
};
struct ScriptScriptableObject : ScriptObject
{
    void Ctor();
};
struct ScriptRigidbody2D : ScriptComponent
{
};
struct ScriptTextAsset : ScriptObject
{
};

// Interfaces: one a behaviour implements, one the engine stand-in's script class implements.
struct IDamageable : rt::Object
{
};
struct IPhysical : rt::Object
{
};

struct Enemy : ScriptMonoBehaviour
{
    int32_t hits;
    void OnHit(int32_t amount);
};
struct Boss : Enemy
{
};
struct Helper : ScriptMonoBehaviour
{
    // Runs from OnHit when set (may destroy the game object).
    static inline std::function<void(Helper*)> s_onHit;
    void OnHit(int32_t amount);
    void Throws();
};
struct Settings : ScriptScriptableObject
{
    int32_t level;
};

// Static methods for the run-time-initialise-on-load lists.
struct Boot : rt::Object
{
    static void Early();
    static void Late();
    static void Throws();
    static void WithArgument(int32_t value);
    void Instance();
};
struct BootChild : Boot
{
};

// The engine's attribute reader as far as adding components uses it: Boss requires a Rigidbody2D,
// Helper may occur once per game object.
struct AttributeHelperEngine : rt::Object
{
    static rt::Object* GetParentTypeDisallowingMultipleInclusion(rt::Object* type);
    static rt::Array<rt::Object*>* GetRequiredComponents(rt::Object* type);
};

void RegisterWrappersTestClasses();

// Engine stand-in with its real class ID, to test engine-class and interface matches.
class Rigidbody2D : public Torvo::Component
{
    TORVO_DECLARE_CLASS(Rigidbody2D, Torvo::Component, 50)

public:
    Rigidbody2D(MemoryLabel label, CreationRegistration mode) : Torvo::Component(label, mode) {}
};
void RegisterWrappersTestEngineClasses();

// Script class lookups by name.
ScriptingClassPtr Klass(const char* nameSpace, const char* name);
ScriptingObjectPtr TypeOf(const char* nameSpace, const char* name);
} // namespace wrtest
