/*
 * Drives the menu's new-items badge, the filling of a text placeholder, and the in-level menu. The
 * badge compares the sum of the stored item counts with a seen count, and MenuBackHandler::Leave
 * is what brings the seen count up to that sum when a level is left. Counts and flags live in
 * GameProgress under one store number, so the classes share them without knowing each other's
 * instances. The button and the back handler subscribe in OnEnable and unsubscribe in OnDisable.
 */
#include "game/ui/MenuButtons.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/ItemCatalog.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The seen count and the visited flag are written and read back under this number, so both sides
// must use the same one.
constexpr int32_t kMenuStore = 1;

rt::String* MenuKey(const char* key)
{
    return rt::StringNew(key);
}

// The stored count of every catalogue item (its identifier as the key, default 0); f sees each.
template <class F> void ForEachItemCount(F f)
{
    // Without a catalogue f is never called, so the total below is 0 and no item counts as
    // present.
    if (!ItemCatalog::IsInstantiated())
        return;
    auto* catalog = ItemCatalog::get_Instance()->m_catalog;
    if (catalog == nullptr)
        return;
    for (auto entry : *catalog)
        f(GameProgress::GetInt(entry.Key, 0, kMenuStore, nullptr));
}

// Returns the configuration only when its data is there too, so callers need a single null test
// before asking for options.
BuildConfig* MenuConfig()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr ? config : nullptr;
}
} // namespace

int32_t NewItemsButton::GetSeenCount()
{
    return GameProgress::GetInt(MenuKey(kSeenCountKey), 0, kMenuStore, nullptr);
}

void NewItemsButton::SetSeenCount(int32_t count)
{
    GameProgress::SetInt(MenuKey(kSeenCountKey), count, kMenuStore);
}

bool NewItemsButton::AnyItemCounted()
{
    bool any = false;
    // The walk does not stop at the first hit; the flag merely stays true once set.
    ForEachItemCount([&](int32_t n) { any = any || n > 0; });
    return any;
}

int32_t NewItemsButton::TotalItemCount()
{
    int32_t total = 0;
    ForEachItemCount([&](int32_t n) { total += n; });
    return total;
}

void NewItemsButton::OnEnable()
{
    Refresh();
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &NewItemsButton::OnCommand>(this));
}

void NewItemsButton::OnDisable()
{
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &NewItemsButton::OnCommand>(this));
}

// OnCommand unwraps the event and passes its command number here; numbers other than the refresh
// one are ignored.
void NewItemsButton::OnEvent(int32_t value)
{
    if (value == kRefreshEvent)
        Refresh();
}

void NewItemsButton::OnPressed()
{
    // From now on the badge depends on the counts; until this flag is set, Refresh asks for the
    // badge regardless of them.
    GameProgress::SetBool(MenuKey(kVisitedKey), true, kMenuStore);
    if (GameSession* session = GameSession::get_Instance(); TE::Object::op_Implicit(session))
        session->OpenOtherScene(0);
}

void NewItemsButton::Refresh()
{
    const bool visible = GameProgress::GetBool(MenuKey(kVisibleKey), false, kMenuStore, nullptr);
    const bool visited = GameProgress::GetBool(MenuKey(kVisitedKey), false, kMenuStore, nullptr);
    BuildConfig* config = MenuConfig();
    // A missing configuration counts as the option being off, so the stored flag then decides
    // whether the button's object is active. With the option on, the active state is left as it
    // is.
    if (config == nullptr || !config->get_Option08())
        get_gameObject()->SetActive(visible);
    // With 3 seen and a total of 5 the badge is shown; with 3 and 3 it is not. The test is for
    // equality, so any difference between the two counts.
    if (visited && (!AnyItemCounted() || GetSeenCount() == TotalItemCount()))
        return;
    ShowBadge();
}

void NewItemsButton::ShowBadge()
{
    // m_badgeShown keeps repeated refreshes from adding a second badge.
    if (!TE::Object::op_Implicit(m_badgePrefab) || m_badgeShown)
        return;
    auto* badge = rt::As<TE::GameObject>(TE::Object::Instantiate(m_badgePrefab));
    if (!TE::Object::op_Implicit(badge))
        return;
    badge->get_transform()->set_parent(get_transform());
    // Set after the parent, because a local position is measured from the parent.
    badge->get_transform()->set_localPosition(TE::Vector3{1.1f, 1.1f, -1.0f});
    m_badgeShown = true;
}

// Depth first: a child is tested, then everything below it, then its next sibling. The parent
// itself is not tested, and with several objects of the same name the first in this order is
// returned.
TE::Transform* PlaceholderTextCopier::FindChildRecursive(TE::Transform* parent, rt::String* name)
{
    if (!TE::Object::op_Implicit(parent))
        return nullptr;
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        TE::Transform* child = parent->GetChild(i);
        if (rt::StringEquals(child->get_gameObject()->get_name(), name))
            return child;
        if (TE::Transform* found = FindChildRecursive(child, name))
            return found;
    }
    return nullptr;
}

void PlaceholderTextCopier::Apply(TE::GameObject* source, TE::GameObject* target)
{
    if (!TE::Object::op_Implicit(source) || !TE::Object::op_Implicit(target))
        return;
    TE::TextMesh* targetText = target->GetComponent<TE::TextMesh>();
    if (!TE::Object::op_Implicit(targetText) || targetText->get_text() == nullptr)
        return;
    const std::string text = rt::StringToUtf8(targetText->get_text());
    // The marker is plain ASCII, so a search over UTF-8 bytes cannot hit the middle of another
    // character.
    const size_t at = text.find(kMarker);
    // Once filled, a text normally has no marker left, so applying a new value needs the marker
    // text to be put back first.
    if (at == std::string::npos)
        return;
    TE::Transform* found = FindChildRecursive(source->get_transform(), rt::StringNew(kSourceName));
    TE::TextMesh* sourceText = TE::Object::op_Implicit(found) ? found->GetComponent<TE::TextMesh>() : nullptr;
    // Without a source text the marker stays in the target; a source text that is null, by
    // contrast, fills it with nothing.
    if (!TE::Object::op_Implicit(sourceText))
        return;
    const std::string value =
        sourceText->get_text() ? rt::StringToUtf8(sourceText->get_text()) : std::string();
    std::string filled = text;
    // The search goes on behind the inserted value, so a value that itself contains the marker
    // cannot loop forever. "Won {0} of {0}" with "5" is filled at position 4, searched again from
    // 5, filled at 9, and ends as "Won 5 of 5".
    for (size_t pos = filled.find(kMarker); pos != std::string::npos;
         pos = filled.find(kMarker, pos + value.size()))
        filled.replace(pos, std::char_traits<char>::length(kMarker), value);
    targetText->set_text(rt::StringNew(filled.c_str()));
}

void MenuBackHandler::Unpause()
{
    if (GameTime::get_IsPaused())
        GameTime::SetPaused(false);
}

void MenuBackHandler::Show()
{
    if (!TE::Object::op_Implicit(m_menuPanel))
        return;
    // The panel is activated before its clip starts; a panel without an animation is simply shown.
    m_menuPanel->SetActive(true);
    if (auto* animation = m_menuPanel->GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
        animation->Play(rt::StringNew(kShowClip));
}

void MenuBackHandler::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &MenuBackHandler::OnKey>(this));
}

void MenuBackHandler::OnDisable()
{
    // The delegate is a new object with the same method and target as the one added in OnEnable,
    // so both must name the same method.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &MenuBackHandler::OnKey>(this));
}

void MenuBackHandler::OnKey(int32_t key)
{
    if (key == kEscapeKey)
        Leave();
}

// Static, so it works on the session and the stored counts alone and needs no panel or handler
// instance.
void MenuBackHandler::Leave()
{
    // Stored before any scene load and even without a session, so items gained up to now no longer
    // count as new for the badge.
    NewItemsButton::SetSeenCount(NewItemsButton::TotalItemCount());
    GameSession* session = GameSession::get_Instance();
    if (!TE::Object::op_Implicit(session))
        return;
    // The scene the level was entered from: a named scene or another level the session returns to.
    const int32_t from = session->get_PreviousMode();
    rt::String* scene = session->get_ReturnScene();
    // Both conditions are needed: mode 3 with an empty scene name, or a scene name with any mode
    // other than 3 or 4, goes to the fixed scene.
    if ((from == 3 || from == 4) && scene != nullptr && rt::StringLength(scene) > 0)
        session->LoadNamedScene(scene, true);
    else
        session->LoadFixedScene(true);
}

void MenuBackHandler::ResumeAndReport()
{
    Unpause();
    ReportOpen();
}

void MenuBackHandler::ReportOpen()
{
    BuildConfig* config = MenuConfig();
    // The null test on the configuration has to come before its analytics option is read.
    if (OnlineServicesManager::get_Analytics() == nullptr || config == nullptr ||
        !config->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    const int32_t count = GameProgress::GetInt(MenuKey(kOpenCountKey), 0, kMenuStore, nullptr);
    // The count goes out as text: a stored 7 is sent as "7", and nothing stored as "0".
    parameters->set_Item(MenuKey(kOpenParameter), rt::StringNew(std::to_string(count).c_str()));
    AnalyticsEvents::LogEvent(MenuKey(kOpenEvent), parameters);
}

void NewItemsButton::RegisterClass(rt::Image* image)
{
    using N = NewItemsButton;
    // Passed for the methods that are static in C++; the others are registered without it and take
    // an instance.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<N, PressButton>(image, game::kGameNamespace, "NewItemsButton",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(N, m_badgePrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(N, m_badgeShown, rt::FieldAttr::Private)
        .constructor<&N::Ctor>()
        .TORVO_RT_METHOD(N, GetSeenCount, S)
        .TORVO_RT_METHOD(N, SetSeenCount, S)
        .TORVO_RT_METHOD(N, AnyItemCounted, S)
        .TORVO_RT_METHOD(N, TotalItemCount, S)
        .TORVO_RT_METHOD(N, OnEnable)
        .TORVO_RT_METHOD(N, OnDisable)
        .TORVO_RT_METHOD(N, OnEvent)
        .TORVO_RT_METHOD(N, OnCommand)
        .TORVO_RT_METHOD(N, OnPressed, S)
        .TORVO_RT_METHOD(N, Refresh)
        .TORVO_RT_METHOD(N, ShowBadge);
    rt::ClassBuilder<PlaceholderTextCopier, TE::MonoBehaviour>(image, game::kGameNamespace,
                                                               "PlaceholderTextCopier", rt::TypeAttr::Public)
        .constructor<&PlaceholderTextCopier::Ctor>()
        .TORVO_RT_METHOD(PlaceholderTextCopier, Apply);
    using M = MenuBackHandler;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MenuBackHandler",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_menuPanel, rt::FieldAttr::Public)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Unpause, S)
        .TORVO_RT_METHOD(M, Show)
        .TORVO_RT_METHOD(M, OnEnable)
        .TORVO_RT_METHOD(M, OnDisable)
        .TORVO_RT_METHOD(M, OnKey)
        .TORVO_RT_METHOD(M, Leave, S)
        .TORVO_RT_METHOD(M, ResumeAndReport, S)
        .TORVO_RT_METHOD(M, ReportOpen, S);
}
