#include "game/ui/level/GameDataRecord.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/level/PartButtonBar.h"
#include "game/ui/level/PartControlScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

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
    TE::GameObject* const screens[kSlotCount] = {m_screen0, m_screen1, m_screen2, m_screen3,
                                                 m_screen4, m_screen5, m_screen6, m_screen7};
    return slot >= 0 && slot < kSlotCount ? screens[slot] : nullptr;
}

TE::GameObject* GameDataRecord::InstantiateScreen(TE::GameObject* prefab)
{
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab)));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    copy->set_name(prefab->get_name());
    TE::Transform* set = get_transform();
    copy->get_transform()->set_position(set->get_position());
    copy->get_transform()->SetParent(set, true);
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
    m_screenComponent1 = TE::Object::op_Implicit(m_screen1) ? m_screen1->GetComponent<PartControlScreen>() : nullptr;
    m_screenComponent2 = FirstScript(m_screen2);
    m_screenComponent3 = FirstScript(m_screen3);
    m_screenComponent4 = FirstScript(m_screen4);
    m_screenComponent5 = FirstScript(m_screen5);
    m_screenComponent6 = FirstScript(m_screen6);
    m_screenComponent7 = FirstScript(m_screen7);
    m_sectionChild = nullptr;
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
    get_gameObject()->SetActive(false);
}

void GameDataRecord::Show()
{
    get_gameObject()->SetActive(true);
}

void GameDataRecord::SetActiveScreen(TE::GameObject* screen)
{
    rt::Frame frame;
    if (TE::Object::op_Equality(screen, m_currentScreen))
        return;
    SetCurrentScreenActive(false);
    m_currentScreen = screen;
    if (TE::Object::op_Implicit(screen))
        screen->SetActive(true);
}

void GameDataRecord::OnGameStateChanged(GameStateChangedEvent event)
{
    rt::Frame frame;
    const int32_t slot = SlotOfState(event.state);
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
        .field("m_screenPrefab0", &G::m_screenPrefab0, Stored)
        .field("m_screenPrefab1", &G::m_screenPrefab1, Stored)
        .field("m_screenPrefab2", &G::m_screenPrefab2, Stored)
        .field("m_screenPrefab3", &G::m_screenPrefab3, Stored)
        .field("m_screenPrefab4", &G::m_screenPrefab4, Stored)
        .field("m_screenPrefab5", &G::m_screenPrefab5, Stored)
        .field("m_screenPrefab6", &G::m_screenPrefab6, Stored)
        .field("m_screenPrefab7", &G::m_screenPrefab7, Stored)
        .field("m_screen0", &G::m_screen0, P)
        .field("m_screen1", &G::m_screen1, P)
        .field("m_screen2", &G::m_screen2, P)
        .field("m_screen3", &G::m_screen3, P)
        .field("m_screen4", &G::m_screen4, P)
        .field("m_screen5", &G::m_screen5, P)
        .field("m_screen6", &G::m_screen6, P)
        .field("m_screen7", &G::m_screen7, P)
        .field("m_screenComponent0", &G::m_screenComponent0, P)
        .field("m_screenComponent1", &G::m_screenComponent1, P)
        .field("m_screenComponent2", &G::m_screenComponent2, P)
        .field("m_screenComponent3", &G::m_screenComponent3, P)
        .field("m_screenComponent4", &G::m_screenComponent4, P)
        .field("m_screenComponent5", &G::m_screenComponent5, P)
        .field("m_screenComponent6", &G::m_screenComponent6, P)
        .field("m_screenComponent7", &G::m_screenComponent7, P)
        .field("m_sectionChild", &G::m_sectionChild, P)
        .field("m_currentScreen", &G::m_currentScreen, P)
        .method<&G::Awake>("Awake")
        .method<&G::OnEnable>("OnEnable")
        .method<&G::OnDisable>("OnDisable")
        .method<&G::get_Section>("get_Section")
        .method<&G::get_Section1>("get_Section1")
        .method<&G::get_Section2>("get_Section2")
        .method<&G::get_Section3>("get_Section3")
        .method<&G::get_Section4>("get_Section4")
        .method<&G::get_Section5>("get_Section5")
        .method<&G::get_Section6>("get_Section6")
        .method<&G::get_SectionChild>("get_SectionChild")
        .method<&G::SetCurrentScreenActive>("SetCurrentScreenActive")
        .method<&G::Hide>("Hide")
        .method<&G::Show>("Show")
        .method<&G::SetActiveScreen>("SetActiveScreen")
        .method<&G::OnGameStateChanged>("OnGameStateChanged");
}
