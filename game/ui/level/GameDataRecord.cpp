/*
 * Builds the level's eight full-screen screens once and then swaps them as the game state changes.
 * Awake clones the prefabs into hidden children and caches a component of each for the getters. A
 * state event then goes through SlotOfState to a slot number, through Screen to an object, and to
 * SetActiveScreen, which hides the old screen and shows the new one. m_currentScreen ties the
 * steps together: it tells which screen to hide next and which one SetCurrentScreenActive acts on.
 */
#include "game/ui/level/GameDataRecord.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/level/PartButtonBar.h"
#include "game/ui/level/PartControlScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// The two negative results mean different things to OnGameStateChanged: -1 clears the display, -2
// leaves it alone. States that share a slot, such as 6 and 7, keep the same screen through the
// change.
int32_t GameDataRecord::SlotOfState(int32_t state)
{
    switch (state)
    {
    case 1:
    case 14:
        return 0;
    case 6:
    case 7:
        return 1;
    case 4:
    case 5:
        return 2;
    case 9:
    case 10:
        return 3;
    case 8:
        return 4;
    case 13:
        return 5;
    case 18:
        return 6;
    case 23:
        return 7;
    case kNoScreenState:
        return -1;
    default:
        return -2;
    }
}

TE::GameObject* GameDataRecord::Screen(int32_t slot)
{
    // The position in this array is the slot number SlotOfState returns, so the order must match
    // its cases: state 13 gives slot 5, which is m_screen5. A slot out of range gives null, which
    // SetActiveScreen takes as no screen.
    TE::GameObject* const screens[kSlotCount] = {m_screen0, m_screen1, m_screen2, m_screen3,
                                                 m_screen4, m_screen5, m_screen6, m_screen7};
    return slot >= 0 && slot < kSlotCount ? screens[slot] : nullptr;
}

TE::GameObject* GameDataRecord::InstantiateScreen(TE::GameObject* prefab)
{
    // A slot without a prefab stays null; the component lookups and the switching below test for
    // that.
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab)));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    copy->set_name(prefab->get_name());
    TE::Transform* set = get_transform();
    copy->get_transform()->set_position(set->get_position());
    copy->get_transform()->SetParent(set, true);
    // Starts hidden, so nothing shows until a state event picks a screen.
    copy->SetActive(false);
    return copy;
}

namespace
{
TE::MonoBehaviour* FirstScript(TE::GameObject* screen)
{
    return TE::Object::op_Implicit(screen) ? screen->GetComponent<TE::MonoBehaviour>() : nullptr;
}
} // namespace

void GameDataRecord::Awake()
{
    rt::Frame frame;
    m_screen0 = InstantiateScreen(m_screenPrefab0);
    m_screen1 = InstantiateScreen(m_screenPrefab1);
    m_screen2 = InstantiateScreen(m_screenPrefab2);
    m_screen3 = InstantiateScreen(m_screenPrefab3);
    m_screen4 = InstantiateScreen(m_screenPrefab4);
    m_screen5 = InstantiateScreen(m_screenPrefab5);
    m_screen6 = InstantiateScreen(m_screenPrefab6);
    m_screen7 = InstantiateScreen(m_screenPrefab7);
    m_screenComponent0 = FirstScript(m_screen0);
    // Slot 1 asks for its concrete type, so this is null when the screen carries no
    // PartControlScreen, even if it has other scripts.
    m_screenComponent1 = TE::Object::op_Implicit(m_screen1) ? m_screen1->GetComponent<PartControlScreen>() : nullptr;
    m_screenComponent2 = FirstScript(m_screen2);
    m_screenComponent3 = FirstScript(m_screen3);
    m_screenComponent4 = FirstScript(m_screen4);
    m_screenComponent5 = FirstScript(m_screen5);
    m_screenComponent6 = FirstScript(m_screen6);
    m_screenComponent7 = FirstScript(m_screen7);
    m_sectionChild = nullptr;
    // The search must include inactive objects, because InstantiateScreen has just deactivated
    // this screen. With several bars the first one found is kept.
    if (TE::Object::op_Implicit(m_screen1))
        if (rt::Array<PartButtonBar*>* bars = m_screen1->GetComponentsInChildren<PartButtonBar>(true);
            bars != nullptr && bars->Length() > 0)
            m_sectionChild = (*bars)[0];
}

void GameDataRecord::OnEnable()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &GameDataRecord::OnGameStateChanged>(this));
}

void GameDataRecord::OnDisable()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &GameDataRecord::OnGameStateChanged>(this));
}

void GameDataRecord::SetCurrentScreenActive(bool active)
{
    if (TE::Object::op_Implicit(m_currentScreen))
        m_currentScreen->SetActive(active);
}

void GameDataRecord::Hide()
{
    // Switches off the whole set and leaves m_currentScreen as it is, so Show brings back the same
    // choice.
    get_gameObject()->SetActive(false);
}

void GameDataRecord::Show()
{
    get_gameObject()->SetActive(true);
}

void GameDataRecord::SetActiveScreen(TE::GameObject* screen)
{
    rt::Frame frame;
    // A repeated screen is left untouched, so one turned off through SetCurrentScreenActive stays
    // off when a state of the same slot arrives.
    if (TE::Object::op_Equality(screen, m_currentScreen))
        return;
    // Must run while m_currentScreen still names the old screen; after the assignment it would
    // hide the new one.
    SetCurrentScreenActive(false);
    m_currentScreen = screen;
    if (TE::Object::op_Implicit(screen))
        screen->SetActive(true);
}

void GameDataRecord::OnGameStateChanged(GameStateChangedEvent event)
{
    rt::Frame frame;
    const int32_t slot = SlotOfState(event.state);
    // -2 has to be caught before the sign test below, which would otherwise treat it like -1 and
    // hide the screen.
    if (slot == -2)
        return;
    SetActiveScreen(slot >= 0 ? Screen(slot) : nullptr);
}

void GameDataRecord::RegisterClass(rt::Image* image)
{
    using G = GameDataRecord;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<G, TE::MonoBehaviour>(image, game::kGameNamespace, "GameDataRecord",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_screenPrefab0, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab1, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab2, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab3, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab4, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab5, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab6, Stored)
        .TORVO_RT_FIELD(G, m_screenPrefab7, Stored)
        .TORVO_RT_FIELD(G, m_screen0, P)
        .TORVO_RT_FIELD(G, m_screen1, P)
        .TORVO_RT_FIELD(G, m_screen2, P)
        .TORVO_RT_FIELD(G, m_screen3, P)
        .TORVO_RT_FIELD(G, m_screen4, P)
        .TORVO_RT_FIELD(G, m_screen5, P)
        .TORVO_RT_FIELD(G, m_screen6, P)
        .TORVO_RT_FIELD(G, m_screen7, P)
        .TORVO_RT_FIELD(G, m_screenComponent0, P)
        .TORVO_RT_FIELD(G, m_screenComponent1, P)
        .TORVO_RT_FIELD(G, m_screenComponent2, P)
        .TORVO_RT_FIELD(G, m_screenComponent3, P)
        .TORVO_RT_FIELD(G, m_screenComponent4, P)
        .TORVO_RT_FIELD(G, m_screenComponent5, P)
        .TORVO_RT_FIELD(G, m_screenComponent6, P)
        .TORVO_RT_FIELD(G, m_screenComponent7, P)
        .TORVO_RT_FIELD(G, m_sectionChild, P)
        .TORVO_RT_FIELD(G, m_currentScreen, P)
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, OnEnable)
        .TORVO_RT_METHOD(G, OnDisable)
        .TORVO_RT_METHOD(G, get_Section)
        .TORVO_RT_METHOD(G, get_Section1)
        .TORVO_RT_METHOD(G, get_Section2)
        .TORVO_RT_METHOD(G, get_Section3)
        .TORVO_RT_METHOD(G, get_Section4)
        .TORVO_RT_METHOD(G, get_Section5)
        .TORVO_RT_METHOD(G, get_Section6)
        .TORVO_RT_METHOD(G, get_SectionChild)
        .TORVO_RT_METHOD(G, SetCurrentScreenActive)
        .TORVO_RT_METHOD(G, Hide)
        .TORVO_RT_METHOD(G, Show)
        .TORVO_RT_METHOD(G, SetActiveScreen)
        .TORVO_RT_METHOD(G, OnGameStateChanged);
}
