// Small utilities of the screens: an ordering of engine objects by name, a group of objects shown and
// hidden together, a registry that finds script component types by short name and adds them, a record
// of two parallel text lists, a record with one scale-like float, and the debug facade over the
// engine's logging and drawing.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct GameObject;
struct Component;
} // namespace TorvoEngine

struct NameComparer : rt::Object
{
    // The current culture's order of the two objects' names (a null object raises).
    int32_t Compare(TorvoEngine::Object* a, TorvoEngine::Object* b);
};

struct GameObjectGroupToggle : TorvoEngine::MonoBehaviour
{
    bool m_initiallyActive;
    rt::Array<TorvoEngine::GameObject*>* m_objects;
    bool m_active;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start() { ApplyInitialState(); }
    void ApplyInitialState();
    void Toggle();

    static void RegisterClass(rt::Image* image);

private:
    void Apply(bool active);
};

struct ComponentTypeRegistry : rt::Object
{
    static inline rt::Dictionary<rt::String*, rt::Object*>* s_types = nullptr;

    // The script component type of that short name (the first one met over the loaded images), or null.
    static rt::Object* FindType(rt::String* name);
    // The new component of the named type on the target (null when no type has the name); a null
    // target raises the argument-null error.
    static TorvoEngine::Component* AddComponentByName(TorvoEngine::GameObject* target, rt::String* name);
};

struct StringPairLists : rt::Object
{
    rt::Object* m_owner;
    rt::List<rt::String*>* m_keys;
    rt::List<rt::String*>* m_values;

    void Ctor(rt::Object* owner);
    // The pairs' keys and values in their order (a null table adds nothing).
    void Ctor(rt::Object* owner, rt::Dictionary<rt::String*, rt::String*>* pairs);
};

struct UnitScaleRecord : rt::Object
{
    rt::Object* m_reference;
    int32_t m_value;
    float m_scale;

    void Ctor() { m_scale = 1.0f; }
};

// The debug facade: ordinary messages only in debug builds, warnings with arguments and errors always.
// A format with exactly one engine-object argument is logged unformatted with that object as context;
// otherwise the class library's composite formatting ("{0}") fills it — never printf.
struct DebugHelper : rt::Object
{
    static bool IsDebugBuild();
    static void Break();
    static void DrawRay(TorvoEngine::Vector3 start, TorvoEngine::Vector3 direction);
    static void DrawRayColored(TorvoEngine::Vector3 start, TorvoEngine::Vector3 direction, TorvoEngine::Color color,
                               float duration, bool depthTest);
    static void DrawLine(TorvoEngine::Vector3 start, TorvoEngine::Vector3 end);
    static void DrawLineColored(TorvoEngine::Vector3 start, TorvoEngine::Vector3 end, TorvoEngine::Color color,
                                float duration, bool depthTest);
    static void Log(rt::Object* message);
    static void LogFormat(rt::String* format, rt::Array<rt::Object*>* args);
    static void LogWarning(rt::Object* message);
    static void LogWarningFormat(rt::String* format, rt::Array<rt::Object*>* args);
    static void LogError(rt::Object* message);
    static void LogErrorFormat(rt::String* format, rt::Array<rt::Object*>* args);
    static void LogException(rt::Exception* exception);
};

void RegisterScreenUtilityClasses(rt::Image* image);
