/*
 * Gives script code a set of independent helpers, tied together by the registration function at
 * the end. The group toggle sends each change through Apply, which remembers the last state for
 * the next Toggle. The type registry fills a static table on its first real lookup and answers
 * later ones from it. The formatted log calls share DebugText, which picks both the text and the
 * context object before the engine's logger is called.
 */
#include "game/ui/screens/ScreenUtilities.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/scenery/Layouts.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

int32_t NameComparer::Compare(TE::Object* a, TE::Object* b)
{
    return ObjectNameComparison::Compare(a, b);
}

void GameObjectGroupToggle::Apply(bool active)
{
    // Recorded before the loop and even without an array, so Toggle flips the state last asked
    // for, not the state the objects are really in.
    m_active = active;
    // A null array means nothing to switch, but a null element raises in Deref and ends the loop,
    // with the objects before it already switched.
    for (int32_t i = 0; m_objects != nullptr && i < m_objects->Length(); ++i)
        TE::Deref((*m_objects)[i])->SetActive(active);
}

// Can be called again later to return the group to its configured state, whatever toggles came
// between.
void GameObjectGroupToggle::ApplyInitialState()
{
    Apply(m_initiallyActive);
}

// With m_initiallyActive true, Start applies true, the first Toggle applies false and the second
// true again.
void GameObjectGroupToggle::Toggle()
{
    Apply(!m_active);
}

rt::Object* ComponentTypeRegistry::FindType(rt::String* name)
{
    // An empty name is answered before the table exists, so it does not trigger the scan of the
    // images.
    if (name == nullptr || rt::StringLength(name) == 0)
        return nullptr;
    // The scan covers the images loaded at the first real lookup and is not repeated; a class that
    // joins an image afterwards is not found.
    if (s_types == nullptr)
    {
        s_types = rt::NewObject<rt::Dictionary<rt::String*, rt::Object*>>();
        rt::Class* base = rt::ClassOf<TE::MonoBehaviour>();
        for (int i = 0; i < rt::ImageGetCount(); ++i)
        {
            rt::Image* image = rt::ImageGetAt(i);
            for (int j = 0; j < rt::ImageGetClassCount(image); ++j)
            {
                rt::Class* klass = rt::ImageGetClassAt(image, j);
                // Generic definitions are skipped because a component needs a concrete type, and
                // classes outside the MonoBehaviour family cannot be added to a game object as
                // scripts.
                if (klass == nullptr || rt::ClassIsGenericDefinition(klass) || !rt::ClassIsSubclassOf(klass, base))
                    continue;
                rt::String* shortName = rt::StringNew(rt::ClassGetName(klass));
                // The key carries no namespace, so classes A.Door and B.Door both ask for "Door".
                // The first in image order keeps it; without this test the second Add would raise
                // on the duplicate key.
                if (!s_types->ContainsKey(shortName))
                    s_types->Add(shortName, rt::ClassGetTypeObject(klass));
            }
        }
    }
    rt::Object* type = nullptr;
    s_types->TryGetValue(name, &type);
    return type;
}

TE::Component* ComponentTypeRegistry::AddComponentByName(TE::GameObject* target, rt::String* name)
{
    // Tested ahead of the name, so a null or destroyed target raises even when the name is unknown
    // too.
    if (!TE::Object::op_Implicit(target))
        rt::RaiseArgumentNullException("target");
    rt::Object* type = FindType(name);
    if (type == nullptr)
        return nullptr;
    return target->Internal_AddComponentWithType(type);
}

void StringPairLists::Ctor(rt::Object* owner)
{
    m_owner = owner;
    m_keys = rt::NewList<rt::String*>();
    m_values = rt::NewList<rt::String*>();
}

void StringPairLists::Ctor(rt::Object* owner, rt::Dictionary<rt::String*, rt::String*>* pairs)
{
    // The shorter constructor creates both lists first, so they exist, though empty, when the
    // table is null.
    Ctor(owner);
    if (pairs == nullptr)
        return;
    // Both lists grow together, which keeps equal indices paired: the table {a: 1, b: 2} gives
    // keys [a, b] and values [1, 2], and a value is found at its key's index.
    for (auto pair : *pairs)
    {
        m_keys->Add(pair.Key);
        m_values->Add(pair.Value);
    }
}

namespace
{
// The text of a format call: with one engine-object argument the format itself (logged with the object
// as context); otherwise the composite formatting of the arguments, and a format the arguments do not
// fill (an index past them, a broken brace) is logged as it stands.
rt::String* DebugText(rt::String* format, rt::Array<rt::Object*>* args, TE::Object** context)
{
    *context = nullptr;
    // A single argument of another kind, such as a text or a boxed number, fails the cast and goes
    // on to normal formatting, as does a single null.
    if (args != nullptr && args->Length() == 1)
        if (auto* object = rt::As<TE::Object>((*args)[0]))
        {
            *context = object;
            return format;
        }
    // A bad format costs the substitution, not the message: "{0}/{1}" with the one argument 3
    // raises inside StringFormat and is returned as "{0}/{1}", while "{0}" gives "3".
    try
    {
        // A null argument array is replaced by an empty one, so a format without placeholders
        // still goes through the same formatting and "{0}" ends in the catch below.
        return rt::StringFormat(format, args != nullptr ? args : rt::NewArray<rt::Object*>(0));
    }
    catch (const rt::ManagedException&)
    {
        return format;
    }
}
} // namespace

bool DebugHelper::IsDebugBuild()
{
    return TE::Debug::get_isDebugBuild();
}

void DebugHelper::Break()
{
    TE::Debug::Break();
}

void DebugHelper::DrawRay(TE::Vector3 start, TE::Vector3 direction)
{
    TE::Debug::DrawRay(start, direction);
}

void DebugHelper::DrawRayColored(TE::Vector3 start, TE::Vector3 direction, TE::Color color, float duration,
                                 bool depthTest)
{
    TE::Debug::DrawRay(start, direction, color, duration, depthTest);
}

void DebugHelper::DrawLine(TE::Vector3 start, TE::Vector3 end)
{
    TE::Debug::DrawLine(start, end);
}

void DebugHelper::DrawLineColored(TE::Vector3 start, TE::Vector3 end, TE::Color color, float duration, bool depthTest)
{
    TE::Debug::DrawLine(start, end, color, duration, depthTest);
}

void DebugHelper::Log(rt::Object* message)
{
    if (IsDebugBuild())
        TE::Debug::Log(message);
}

void DebugHelper::LogFormat(rt::String* format, rt::Array<rt::Object*>* args)
{
    // Tested before DebugText runs, so other builds do not pay for formatting a text that would be
    // dropped.
    if (!IsDebugBuild())
        return;
    TE::Object* context = nullptr;
    rt::String* text = DebugText(format, args, &context);
    // The overload with a context is used only when DebugText found an engine object; it ties the
    // log entry to that object.
    if (context != nullptr)
        TE::Debug::Log(text, context);
    else
        TE::Debug::Log(text);
}

void DebugHelper::LogWarning(rt::Object* message)
{
    if (IsDebugBuild())
        TE::Debug::LogWarning(message);
}

// There is no build test here, unlike in LogWarning, so the text is formatted and logged in
// release builds as well.
void DebugHelper::LogWarningFormat(rt::String* format, rt::Array<rt::Object*>* args)
{
    TE::Object* context = nullptr;
    rt::String* text = DebugText(format, args, &context);
    if (context != nullptr)
        TE::Debug::LogWarning(text, context);
    else
        TE::Debug::LogWarning(text);
}

void DebugHelper::LogError(rt::Object* message)
{
    TE::Debug::LogError(message);
}

void DebugHelper::LogErrorFormat(rt::String* format, rt::Array<rt::Object*>* args)
{
    TE::Object* context = nullptr;
    rt::String* text = DebugText(format, args, &context);
    if (context != nullptr)
        TE::Debug::LogError(text, context);
    else
        TE::Debug::LogError(text);
}

// Exceptions follow the rule of plain messages, not that of LogError: outside a debug build one
// passed here is not logged.
void DebugHelper::LogException(rt::Exception* exception)
{
    if (IsDebugBuild())
        TE::Debug::LogException(exception);
}

void GameObjectGroupToggle::RegisterClass(rt::Image* image)
{
    using G = GameObjectGroupToggle;
    // Apply is not registered, so script code changes the group through Toggle and
    // ApplyInitialState.
    rt::ClassBuilder<G, TE::MonoBehaviour>(image, game::kGameNamespace, "GameObjectGroupToggle",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_initiallyActive, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(G, m_objects, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(G, m_active, rt::FieldAttr::Private)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, ApplyInitialState)
        .TORVO_RT_METHOD(G, Toggle);
}

void RegisterScreenUtilityClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<NameComparer>(image, ns, "NameComparer", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(NameComparer, Compare);
    GameObjectGroupToggle::RegisterClass(image);
    rt::ClassBuilder<ComponentTypeRegistry>(image, ns, "ComponentTypeRegistry", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(ComponentTypeRegistry, s_types, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(ComponentTypeRegistry, FindType, S)
        .TORVO_RT_METHOD(ComponentTypeRegistry, AddComponentByName, S);
    using P = StringPairLists;
    // The two constructors are overloads of Ctor, and &P::Ctor alone would be ambiguous as a
    // template argument; each cast names the signature that is meant.
    rt::ClassBuilder<P>(image, ns, "StringPairLists", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_owner, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_keys, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_values, rt::FieldAttr::Public)
        .constructor<static_cast<void (P::*)(rt::Object*)>(&P::Ctor)>()
        .constructor<static_cast<void (P::*)(rt::Object*, rt::Dictionary<rt::String*, rt::String*>*)>(&P::Ctor)>();
    using U = UnitScaleRecord;
    rt::ClassBuilder<U>(image, ns, "UnitScaleRecord", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(U, m_reference, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(U, m_value, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(U, m_scale, rt::FieldAttr::Public)
        .constructor<&U::Ctor>();
    using D = DebugHelper;
    rt::ClassBuilder<D>(image, ns, "DebugHelper", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(D, IsDebugBuild, S)
        .TORVO_RT_METHOD(D, Break, S)
        .TORVO_RT_METHOD(D, DrawRay, S)
        .TORVO_RT_METHOD(D, DrawRayColored, S)
        .TORVO_RT_METHOD(D, DrawLine, S)
        .TORVO_RT_METHOD(D, DrawLineColored, S)
        .TORVO_RT_METHOD(D, Log, S)
        .TORVO_RT_METHOD(D, LogFormat, S)
        .TORVO_RT_METHOD(D, LogWarning, S)
        .TORVO_RT_METHOD(D, LogWarningFormat, S)
        .TORVO_RT_METHOD(D, LogError, S)
        .TORVO_RT_METHOD(D, LogErrorFormat, S)
        .TORVO_RT_METHOD(D, LogException, S);
}
