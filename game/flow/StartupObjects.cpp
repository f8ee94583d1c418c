/*
 * Runs a one-time set-up guarded by the static s_initialised, which all instances share. Awake
 * calls Initialise, which hooks the log callback, sets the frame rate and passes the general
 * prefabs and then the matching platform prefabs through CreateOnce. HandleLog works without an
 * instance and turns logged exceptions into events.
 */
#include "game/flow/StartupObjects.h"

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PlatformObject::Ctor()
{
    // Starts with an empty platform list, which matches no platform: an entry without platforms
    // creates nothing.
    m_platforms = rt::NewObject<rt::List<int32_t>>();
    m_prefab = nullptr;
}

void PlatformObject::RegisterClass(rt::Image* image)
{
    using P = PlatformObject;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "PlatformObject",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_platforms, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_prefab, rt::FieldAttr::Public)
        .constructor<&P::Ctor>();
}

void StartupObjects::Ctor()
{
    MonoBehaviour::Ctor();
    m_platformObjects = rt::NewObject<rt::List<PlatformObject*>>();
    m_objects = rt::NewObject<rt::List<TE::GameObject*>>();
}

void StartupObjects::CreateOnce(TE::GameObject* prefab)
{
    if (!TE::Object::op_Implicit(prefab))
        return;
    rt::String* name = prefab->get_name();
    // The name is the only identity checked, so an unrelated object of the same name also prevents
    // the copy.
    if (TE::Object::op_Implicit(TE::GameObject::Find(name)))
        return;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!TE::Object::op_Implicit(copy))
        return;
    // The copy must carry the prefab's exact name, because that is what the Find above searches
    // for on a later call.
    copy->set_name(name);
    copy->SetActive(true);
}

void StartupObjects::Initialise()
{
    // The flag belongs to the class, not the instance, so lists on a second StartupObjects are
    // ignored once the first has finished.
    if (s_initialised)
        return;
    // Hooked before any prefab is created, so exceptions logged while the objects come up are
    // forwarded too. The delegate has no target and doesn't depend on this component staying
    // alive.
    TE::Application::add_logMessageReceived(rt::NewDelegate<TE::LogCallback, &StartupObjects::HandleLog>());
    TE::Application::set_targetFrameRate(kFrameRate);
    for (int32_t i = 0; m_objects != nullptr && i < m_objects->get_Count(); ++i)
        CreateOnce(m_objects->get_Item(i));
    CreatePlatformObjects();
    // Set last: if a step above raises, the set-up does not count as done.
    s_initialised = true;
}

void StartupObjects::CreatePlatformObjects()
{
    const int32_t platform = DeviceInfo::get_ActivePlatform();
    for (int32_t i = 0; m_platformObjects != nullptr && i < m_platformObjects->get_Count(); ++i)
    {
        PlatformObject* entry = m_platformObjects->get_Item(i);
        // Incomplete entries are passed over rather than stopping the loop; a missing prefab is
        // caught in CreateOnce.
        if (entry == nullptr || entry->m_platforms == nullptr || !entry->m_platforms->Contains(platform))
            continue;
        CreateOnce(entry->m_prefab);
    }
}

void StartupObjects::HandleLog(rt::String* message, rt::String* stackTrace, TE::LogType type)
{
    // Ordinary messages, warnings and errors end here; only the Exception type is sent on.
    if (type != TE::LogType::Exception)
        return;
    auto* event = rt::NewObject<ExceptionLoggedEvent>();
    event->m_message = message;
    event->m_stackTrace = stackTrace;
    EventManager::Send<ExceptionLoggedEvent>(event);
}

void StartupObjects::RegisterClass(rt::Image* image)
{
    // Registered along with its user, so that one call covers both classes.
    PlatformObject::RegisterClass(image);
    using S = StartupObjects;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "StartupObjects",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_platformObjects, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_objects, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(S, s_initialised, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Awake)
        .TORVO_RT_METHOD(S, get_IsInitialised, St)
        .TORVO_RT_METHOD(S, Initialise)
        .TORVO_RT_METHOD(S, CreatePlatformObjects)
        .TORVO_RT_METHOD(S, HandleLog, St);
}
