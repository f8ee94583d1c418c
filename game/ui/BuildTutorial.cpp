/*
 * Plays looping hand-pointer demonstrations on the building screen and moves between them as the
 * player's vehicle changes. Awake creates the pointer and subscribes to events; a change to state
 * 1 starts WaitForCameraSettle, which calls Build once movement has died down. Build makes the
 * sequences from the current scene positions, picks the first and sets m_armed, without which
 * Update advances nothing. After that, Update first chooses the step from the vehicle's parts and
 * then advances m_current. m_step tells which demonstration is due and m_running whether one is
 * playing, so a stopped demonstration can keep its step.
 */
#include "game/ui/BuildTutorial.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/PartSelectorPanel.h"
#include "game/ui/ToggleBox.h"
#include "game/ui/TutorialPointer.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace build_tutorial
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

LevelManager* Level()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return Alive(level) ? level : nullptr;
}

// With no level this gives -1, which matches none of the states tested here, so callers need no
// null check of their own.
int32_t LevelState()
{
    LevelManager* level = Level();
    return level != nullptr ? level->get_GameState() : -1;
}

Contraption* VehicleBeingBuilt()
{
    LevelManager* level = Level();
    Contraption* vehicle = level != nullptr ? level->get_ContraptionProto() : nullptr;
    return Alive(vehicle) ? vehicle : nullptr;
}

// A missing vehicle, a missing part list and an empty list all count as no parts, so the drag
// demonstration is offered in each case.
bool HasParts(Contraption* vehicle)
{
    return vehicle != nullptr && vehicle->get_Parts() != nullptr && vehicle->get_Parts()->get_Count() > 0;
}

bool HasStartPart(Contraption* vehicle)
{
    return vehicle != nullptr && Alive(vehicle->FindPartOfType10());
}

TE::GameObject* InstanceOf(TE::GameObject* prefab)
{
    return Alive(prefab) ? rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab)) : nullptr;
}

// A missing object gives the origin, so a path built from it ends there and building the sequences
// goes on.
TE::Vector3 PositionOf(TE::GameObject* object)
{
    return Alive(object) ? object->get_transform()->get_position() : TE::Vector3{};
}

rt::List<TE::Vector3>* Path(std::initializer_list<TE::Vector3> points)
{
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    for (const TE::Vector3& p : points)
        path->Add(p);
    return path;
}

const TE::Vector3 kDown{0.0f, -1.0f, 0.0f};
const TE::Vector3 kLeft{-1.0f, 0.0f, 0.0f};
} // namespace build_tutorial


void BuildTutorial::Ctor()
{
    GameBehaviour::Ctor();
    // Cell (0, 1) is where the drag demonstration drops its part unless the public fields are set
    // otherwise.
    m_cellX = 0;
    m_cellY = 1;
}

void BuildTutorial::Awake()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &BuildTutorial::OnGameFlowEvent>(this));
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &BuildTutorial::OnUIEvent>(this));
    m_listening = true;
    m_hand = build_tutorial::InstanceOf(m_handPrefab);
    m_pressEffect = build_tutorial::InstanceOf(m_pressEffectPrefab);
    if (build_tutorial::Alive(m_pressEffect))
        m_pressEffect->SetActive(false);
    for (TE::GameObject* instance : {m_hand, m_pressEffect})
    {
        // Either instance is null when its prefab is not set, and is then passed over.
        if (!build_tutorial::Alive(instance))
            continue;
        if (auto* renderer = instance->GetComponentInChildren<TE::Renderer>(true); build_tutorial::Alive(renderer))
            renderer->set_sortingLayerName(rt::StringNew(kSortingLayer));
        SetSortingOrderRecursive(instance, kSortingOrder);
    }
    // Without a hand there is nothing to demonstrate with: the tutorial stays unarmed.
    if (build_tutorial::Alive(m_hand))
        m_pointer = rt::NewObject<TutorialPointer>(m_hand, m_pressEffect);
}

rt::Iterator BuildTutorial::Start()
{
    co_yield rt::NewObject<TE::WaitForSeconds>(kStartDelay);
    // The state is read after the delay, so what counts is the state the level has reached by
    // then, not the one it opened in.
    if (build_tutorial::LevelState() != 6 || m_pointer == nullptr)
        co_return;
    TE::GameObject* named = TE::GameObject::Find(rt::StringNew(kNamedTarget));
    if (!build_tutorial::Alive(named))
        co_return;
    const TE::Vector3 n = named->get_transform()->get_position();
    m_tapNamed = MakeTap(build_tutorial::Path({n + build_tutorial::kDown * 11.0f, n + build_tutorial::kDown * 5.5f + build_tutorial::kLeft * 0.5f, n}), 1.0f, 2.0f);
    m_step = kTapNamed;
    Play(m_tapNamed);
}

void BuildTutorial::OnDestroy()
{
    // The flag makes this a no-op if Awake never subscribed or the handlers are already off. The
    // removals name the same target and methods as the additions in Awake.
    if (!m_listening)
        return;
    m_listening = false;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &BuildTutorial::OnGameFlowEvent>(this));
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &BuildTutorial::OnUIEvent>(this));
}

// Other commands leave the flag alone. While it is set, Update returns before advancing m_current,
// so the sequence holds its place and goes on from there when resumed.
void BuildTutorial::OnUIEvent(UICommandEvent event)
{
    if (event.command == kResumeCommand)
        m_suspended = false;
    else if (event.command == kSuspendCommand)
        m_suspended = true;
}

void BuildTutorial::OnGameFlowEvent(GameStateChangedEvent event)
{
    // Every state change disarms Update until Build has run again, because the old sequences hold
    // positions measured for an earlier visit.
    m_armed = false;
    if (event.state == 1)
    {
        if (!m_noAutoStart)
            StartCoroutine(WaitForCameraSettle());
        return;
    }
    m_running = false;
    HidePointer();
    if (event.state == 13)
    {
        m_step = kIdle;
        // Nothing in this class sets m_secondRound or m_dismissed back to false. Once set, the
        // first keeps Build from choosing the tray demonstration and the second bars the tap-start
        // one.
        m_secondRound = true;
    }
    else if (event.state == 6)
    {
        m_step = kIdle;
        m_dismissed = true;
    }
}

// Compares two positions 0.2 s apart and repeats until they differ by less than 0.05: a move of
// 0.06 costs another round, one of 0.04 ends the wait. With no controller both samples are the
// origin, so a single round is enough. Build must wait for this because it turns positions into
// fixed paths.
rt::Iterator BuildTutorial::WaitForCameraSettle()
{
    for (;;)
    {
        TE::MonoBehaviour* controller = get_GlobalController();
        const TE::Vector3 before = build_tutorial::Alive(controller) ? controller->get_transform()->get_position() : TE::Vector3{};
        co_yield rt::NewObject<TE::WaitForSeconds>(kCameraSettleStep);
        controller = get_GlobalController();
        const TE::Vector3 after = build_tutorial::Alive(controller) ? controller->get_transform()->get_position() : TE::Vector3{};
        if (TE::Vector3::Distance(before, after) < kCameraSettleDistance)
            break;
    }
    // The level may have left state 1 during the waits, and then nothing is built.
    if (build_tutorial::LevelState() == 1)
        Build();
}

// Needs m_pointer, which both callers check first. With wait 1 and move 2 the timed actions add up
// to 1 + 2 + 0.5 + 0.75 = 4.25 s a round.
ActionSequence* BuildTutorial::MakeTap(rt::List<TE::Vector3>* path, float wait, float move)
{
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<WaitAction>(wait));
    sequence->Add(rt::NewObject<MoveAction>(path, move));
    sequence->Add(rt::NewObject<PressAction>());
    sequence->Add(rt::NewObject<WaitAction>(0.5f));
    sequence->Add(rt::NewObject<ReleaseAction>());
    sequence->Add(rt::NewObject<WaitAction>(0.75f));
    sequence->Add(rt::NewObject<HideAction>());
    return sequence;
}

void BuildTutorial::Build()
{
    m_running = true;
    LevelManager* level = build_tutorial::Level();
    m_construction = level != nullptr ? level->get_BuildModeController() : nullptr;
    // Leaving here keeps m_armed false, so Update plays nothing until a later Build succeeds.
    if (!build_tutorial::Alive(m_construction) || m_pointer == nullptr)
    {
        m_construction = nullptr;
        m_running = false;
        return;
    }
    m_partsPanel = build_tutorial::Alive(m_construction->m_panel) ? m_construction->m_panel : nullptr;

    const TE::Vector3 tray = m_partsPanel != nullptr ? build_tutorial::PositionOf(m_partsPanel->get_gameObject()) : TE::Vector3{};
    m_openTray = MakeTap(build_tutorial::Path({tray + build_tutorial::kDown * 21.0f, tray}), 0.1f, 2.5f);

    TE::GameObject* entry = m_construction->GetPanelItem(kDragPartType);
    const TE::Vector3 a = build_tutorial::PositionOf(entry);
    // The target cell is converted once, here; changing m_cellX or m_cellY later has no effect
    // until the next Build.
    const TE::Vector3 b = m_construction->CellToHudWorld(m_cellX, m_cellY);
    m_dragPart = rt::NewObject<ActionSequence>(m_pointer);
    m_dragPart->Add(rt::NewObject<MoveAction>(build_tutorial::Path({a + build_tutorial::kDown * 3.0f + build_tutorial::kLeft, a}), 1.5f));
    m_dragPart->Add(rt::NewObject<PressAction>());
    m_dragPart->Add(rt::NewObject<WaitAction>(0.5f));
    // The middle point is shifted left by 0.5 to bend the path: from a = (0, 0, 0) to b = (4, 6,
    // 0) it is (1.5, 3, 0).
    m_dragPart->Add(rt::NewObject<MoveAction>(build_tutorial::Path({a, (a + b) * 0.5f + build_tutorial::kLeft * 0.5f, b}), 1.75f));
    m_dragPart->Add(rt::NewObject<WaitAction>(0.2f));
    m_dragPart->Add(rt::NewObject<ReleaseAction>());
    m_dragPart->Add(rt::NewObject<WaitAction>(0.5f));
    m_dragPart->Add(rt::NewObject<HideAction>());
    // Comes after the hide, so two seconds pass before Update starts the next round.
    m_dragPart->Add(rt::NewObject<WaitAction>(2.0f));

    const TE::Vector3 s = build_tutorial::PositionOf(TE::GameObject::Find(rt::StringNew(kStartObjectName)));
    // The hand comes in from below along a slight curve: for s = (2, 3, 0) the points are (2, -8,
    // 0), (1.5, -2.5, 0) and (2, 3, 0).
    m_tapStart = MakeTap(build_tutorial::Path({s + build_tutorial::kDown * 11.0f, s + build_tutorial::kDown * 5.5f + build_tutorial::kLeft * 0.5f, s}), 1.0f, 2.0f);

    Contraption* vehicle = build_tutorial::VehicleBeingBuilt();
    ActionSequence* first = m_openTray;
    // The first round opens the tray. Later rounds tap start if the vehicle already has parts and
    // drag a part if it is empty. Parts without the start part also choose tap start here, but the
    // next Update in state 1 finds that part missing and drops the step to idle.
    if (m_secondRound && build_tutorial::HasParts(vehicle))
    {
        if (m_dismissed)
        {
            // Armed but not playing: Update can still offer the drag demonstration if the step is
            // idle and the vehicle becomes empty.
            m_running = false;
            m_armed = true;
            return;
        }
        m_step = kTapStart;
        first = m_tapStart;
    }
    else if (m_secondRound)
    {
        m_step = kDragPart;
        first = m_dragPart;
    }
    else
    {
        m_step = kOpenTray;
    }
    m_current = first;
    m_current->Start();
    m_armed = true;
}

void BuildTutorial::HidePointer()
{
    if (m_pointer != nullptr)
        m_pointer->SetVisible(false);
}

// Leaves m_step and m_current as they are, so Update can still tell which demonstration was
// interrupted and decide whether to play it again.
void BuildTutorial::Stop()
{
    m_running = false;
    HidePointer();
}

// A null sequence still counts as running; Update passes over it through its own null check on
// m_current.
void BuildTutorial::Play(ActionSequence* sequence)
{
    m_running = true;
    m_current = sequence;
    if (m_current != nullptr)
        m_current->Start();
}

void BuildTutorial::Update()
{
    // The box is searched for every frame until it turns up, then kept, so it may appear in the
    // scene later than this object.
    if (m_stopSource == nullptr)
        if (TE::GameObject* holder = TE::GameObject::Find(RT_STR(kStopSourceName));
            build_tutorial::Alive(holder))
            if (auto* box = holder->GetComponent<ToggleBox>(); build_tutorial::Alive(box))
                m_stopSource = box;
    if (!m_armed || m_suspended)
        return;
    // The checks below run in order and each sees the step left by the one before. Placing the
    // start part during the drag demonstration turns step 2 into 4 at once; taking it off again
    // gives 0, and if the vehicle is then empty the next frame starts the drag demonstration.
    if (build_tutorial::LevelState() == 1)
    {
        Contraption* vehicle = build_tutorial::VehicleBeingBuilt();
        const bool dragging = build_tutorial::Alive(m_construction) && m_construction->IsDragging();
        // The comparison covers steps 0, 1 and 2, so a tap-start demonstration that is already
        // playing is not restarted every frame.
        if (m_step <= kDragPart && build_tutorial::HasStartPart(vehicle) && !m_dismissed)
        {
            HidePointer();
            m_step = kTapStart;
            Play(m_tapStart);
        }
        // Testing m_running keeps a playing demonstration from being restarted, and testing the
        // drag keeps the hand away while the player is moving a part.
        if (!m_running && (m_step == kIdle || m_step == kDragPart) && !build_tutorial::HasParts(vehicle) && !dragging)
        {
            m_step = kDragPart;
            Play(m_dragPart);
        }
        if (m_step == kTapStart && !build_tutorial::HasStartPart(vehicle))
        {
            m_step = kIdle;
            Stop();
        }
        if (m_stopSource != nullptr && build_tutorial::Alive(m_stopSource) && m_stopSource->get_IsOpen())
            Stop();
        if (!m_running && m_step == kOpenTray)
        {
            // Only the first round repeats the tray demonstration. Later the step falls to idle,
            // from which the drag demonstration can start on the next frame.
            if (m_secondRound)
            {
                m_step = kIdle;
                Stop();
            }
            else
            {
                Play(m_openTray);
            }
        }
    }
    if (!m_running || m_current == nullptr)
        return;
    m_current->Update();
    // Restarting a finished sequence is what makes the demonstration loop until a check stops or
    // replaces it.
    if (m_current->get_IsFinished())
        m_current->Start();
    // The step stays at kDragPart. If the drag ends with the vehicle still empty, the check above
    // plays the demonstration again; if a part was placed, it stays off.
    if (m_step == kDragPart && build_tutorial::Alive(m_construction) && m_construction->IsDragging())
        Stop();
    if (m_step == kTapNamed)
    {
        LevelManager* level = build_tutorial::Level();
        Contraption* running = level != nullptr ? level->get_ContraptionRunning() : nullptr;
        if (build_tutorial::Alive(running) && running->IsAnyPoweredPartActive())
            Stop();
    }
}

TE::Vector3 BuildTutorial::EvaluateSpline(rt::List<TE::Vector3>* path, float t)
{
    return SplinePoint(path, t);
}

// Walks the whole hierarchy below the object. An object without a renderer is not a stopping
// point: its children are still visited.
void BuildTutorial::SetSortingOrderRecursive(TE::GameObject* object, int32_t order)
{
    if (!build_tutorial::Alive(object))
        return;
    if (auto* renderer = object->GetComponent<TE::Renderer>(); build_tutorial::Alive(renderer))
        renderer->set_sortingOrder(order);
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetSortingOrderRecursive(transform->GetChild(i)->get_gameObject(), order);
}

void BuildTutorial::SetRenderQueueRecursive(TE::GameObject* object, int32_t queue)
{
    if (!build_tutorial::Alive(object))
        return;
    // The shared material is checked first, so a renderer without one is passed over before its
    // material is used.
    if (auto* renderer = object->GetComponent<TE::Renderer>(); build_tutorial::Alive(renderer) && build_tutorial::Alive(renderer->get_sharedMaterial()))
        renderer->get_material()->set_renderQueue(queue);
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetRenderQueueRecursive(transform->GetChild(i)->get_gameObject(), queue);
}

// The prefabs, the target cell and m_noAutoStart are registered as public settings; the state that
// the methods fill in at run time is private.
void BuildTutorial::RegisterClass(rt::Image* image)
{
    using B = BuildTutorial;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Static = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "BuildTutorial",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_handPrefab, Pub)
        .TORVO_RT_FIELD(B, m_pressEffectPrefab, Pub)
        .TORVO_RT_FIELD(B, m_cellX, Pub)
        .TORVO_RT_FIELD(B, m_cellY, Pub)
        .TORVO_RT_FIELD(B, m_running, P)
        .TORVO_RT_FIELD(B, m_noAutoStart, Pub)
        .TORVO_RT_FIELD(B, m_armed, P)
        .TORVO_RT_FIELD(B, m_partsPanel, P)
        .TORVO_RT_FIELD(B, m_construction, P)
        .TORVO_RT_FIELD(B, m_hand, P)
        .TORVO_RT_FIELD(B, m_pressEffect, P)
        .TORVO_RT_FIELD(B, m_pointer, P)
        .TORVO_RT_FIELD(B, m_openTray, P)
        .TORVO_RT_FIELD(B, m_dragPart, P)
        .TORVO_RT_FIELD(B, m_tapStart, P)
        .TORVO_RT_FIELD(B, m_tapNamed, P)
        .TORVO_RT_FIELD(B, m_current, P)
        .TORVO_RT_FIELD(B, m_step, P)
        .TORVO_RT_FIELD(B, m_secondRound, P)
        .TORVO_RT_FIELD(B, m_dismissed, P)
        .TORVO_RT_FIELD(B, m_stopSource, P)
        .TORVO_RT_FIELD(B, m_suspended, P)
        .TORVO_RT_FIELD(B, m_listening, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, OnUIEvent)
        .TORVO_RT_METHOD(B, OnGameFlowEvent)
        .TORVO_RT_METHOD(B, Build)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, WaitForCameraSettle)
        .TORVO_RT_METHOD(B, EvaluateSpline, Static)
        .TORVO_RT_METHOD(B, SetSortingOrderRecursive, Static)
        .TORVO_RT_METHOD(B, SetRenderQueueRecursive, Static);
}
