#include "game/ui/ScreenServices.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "game/core/GameConstants.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

void GameStateAccess::StartServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: services started"));
    OnlineServicesManager::RaiseSessionStarting();
}

void PageDot::Select(bool selected)
{
    m_selected = selected;
    if (TorvoEngine::Object::op_Implicit(m_selectedObject))
        m_selectedObject->SetActive(selected);
    if (TorvoEngine::Object::op_Implicit(m_unselectedObject))
        m_unselectedObject->SetActive(!selected);
}

void RegisterScreenServiceClasses(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    using G = GameStateAccess;
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "GameStateAccess",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .staticField("s_instance", &G::s_instance, P)
        .field("m_state", &G::m_state, P)
        .field("m_changes", &G::m_changes, P)
        .field("m_servicesStarted", &G::m_servicesStarted, P)
        .constructor<&G::Ctor>()
        .method<&G::Awake>("Awake")
        .method<&G::OnDestroy>("OnDestroy")
        .method<&G::get_Instance>("get_Instance", S)
        .method<&G::SetState>("SetState")
        .method<&G::StartServices>("StartServices");
    using L = LoadingOverlay;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LoadingOverlay", rt::TypeAttr::Public)
        .staticField("s_shown", &L::s_shown, P)
        .method<&L::Show>("Show", S)
        .method<&L::Hide>("Hide", S)
        .method<&L::get_IsShown>("get_IsShown", S);
    rt::ClassBuilder<GameStartup>(image, game::kGameNamespace, "GameStartup", rt::TypeAttr::Public)
        .staticField("s_isDone", &GameStartup::s_isDone, P)
        .method<&GameStartup::get_IsDone>("get_IsDone", S)
        .method<&GameStartup::MarkDone>("MarkDone", S);
    rt::ClassBuilder<PageDot, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PageDot",
                                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_selected", &PageDot::m_selected, P)
        .field("m_selectedObject", &PageDot::m_selectedObject, rt::FieldAttr::Public)
        .field("m_unselectedObject", &PageDot::m_unselectedObject, rt::FieldAttr::Public)
        .constructor<&PageDot::Ctor>()
        .method<&PageDot::SetSelected>("SetSelected")
        .method<&PageDot::SetUnselected>("SetUnselected");
}
