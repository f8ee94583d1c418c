/*
 * Shows a looping hand gesture under a vehicle part until the player has turned that part to the
 * wanted rotation, then records this so that the hint does not return. A game state event starts a
 * wait for the camera to rest, which arms the hint; the armed hint runs down a delay while the
 * vehicle holds a watched part, then begins the gesture. Another game state puts it back to idle,
 * and the finished state is final.
 */
#include "game/vehicle/screens/PartRotationHint.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/ui/TutorialPointer.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace rotation_hint
{
// The done flag is read and written with this same value.
constexpr int32_t kLocalStore = 1;

LevelManager* Level()
{
    return rt::As<LevelManager>(GameBehaviour::get_LevelController());
}

// Null when the level controller is missing or is not a LevelManager, so callers check the result.
Contraption* VehicleBeingBuilt()
{
    LevelManager* level = Level();
    return TE::Object::op_Implicit(level) ? level->get_ContraptionProto() : nullptr;
}

TE::GameObject* InstanceOf(TE::GameObject* prefab)
{
    return rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
}

void SetActive(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}
} // namespace rotation_hint

using namespace rotation_hint;

void PartRotationHint::Ctor()
{
    GameBehaviour::Ctor();
    m_delay = kStartDelay;
}

void PartRotationHint::Start()
{
    GameSession* session = GameSession::get_Instance();
    rt::String* prefix =
        TE::Object::op_Implicit(session) ? session->GetMode4TextOrRandom() : rt::StringNew("");
    // Built once and kept: the update writes the done flag under the very key that was read here,
    // even if the session's text would differ by then.
    m_progressKey = rt::StringConcat(prefix, rt::StringNew(kDoneKeySuffix));
    if (GameProgress::GetBool(m_progressKey, false, kLocalStore, nullptr))
    {
        m_state = kFinished;
        return;
    }
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &PartRotationHint::OnGameStateChanged>(this));
    // Set only past the early return above, so OnDestroy removes the handler only if it was added.
    m_listening = true;
    m_handObject = InstanceOf(m_handPrefab);
    m_tapEffectObject = InstanceOf(m_tapEffectPrefab);
    m_armObject = InstanceOf(m_armPrefab);
    SetActive(m_tapEffectObject, false);
    for (TE::GameObject* instance : {m_handObject, m_tapEffectObject, m_armObject})
        SetRenderQueueRecursive(instance, kRenderQueue);
    m_hand = rt::NewObject<TutorialPointer>(m_handObject, m_tapEffectObject);
    SetActive(m_armObject, false);
    m_watchedTypes = rt::NewObject<rt::List<int32_t>>();
    for (int32_t type : kWatchedTypes)
        m_watchedTypes->Add(type);
}

void PartRotationHint::OnDestroy()
{
    if (!m_listening)
        return;
    m_listening = false;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &PartRotationHint::OnGameStateChanged>(this));
}

void PartRotationHint::OnGameStateChanged(GameStateChangedEvent event)
{
    if (m_state == kFinished)
        return;
    // The hint is not armed here, only after the camera has come to rest. Any other state hides
    // the hand at once.
    if (event.state == 1)
    {
        StartCoroutine(WaitForCameraRest());
        return;
    }
    m_state = kIdle;
    HideHand();
}

// Compares the controller's position at the two ends of each step and stops once it moved less
// than the rest distance. Begin projects the part through the cameras only once, so starting
// during a camera move would leave the hand pointing at an outdated place.
rt::Iterator PartRotationHint::WaitForCameraRest()
{
    for (;;)
    {
        TE::MonoBehaviour* controller = get_GlobalController();
        const TE::Vector3 before =
            TE::Object::op_Implicit(controller) ? controller->get_transform()->get_position() : TE::Vector3{};
        co_yield rt::NewObject<TE::WaitForSeconds>(kCameraRestStep);
        // Fetched again because the controller may have changed or gone during the wait.
        controller = get_GlobalController();
        const TE::Vector3 after =
            TE::Object::op_Implicit(controller) ? controller->get_transform()->get_position() : TE::Vector3{};
        if (TE::Vector3::Distance(before, after) < kCameraRestDistance)
            break;
    }
    LevelManager* level = Level();
    // The game may have left the state, or the hint may have finished, while this was waiting.
    if (TE::Object::op_Implicit(level) && level->get_GameState() == 1 && m_state != kFinished)
    {
        m_state = kArmed;
        m_delay = kStartDelay;
    }
}

// Returns whether the vehicle holds a watched part, or true as soon as the gesture has begun from
// the armed state. Update uses the result to decide whether to hide the hand after the target is
// lost.
bool PartRotationHint::RunDownDelay()
{
    Contraption* vehicle = VehicleBeingBuilt();
    if (!TE::Object::op_Implicit(vehicle) || m_watchedTypes == nullptr)
        return false;
    bool holds = false;
    for (int32_t i = 0; i < m_watchedTypes->get_Count(); ++i)
    {
        if (!vehicle->HasPartOfType(m_watchedTypes->get_Item(i)))
            continue;
        holds = true;
        // Taken off once for each watched type present: with two types on the vehicle, a delay of
        // 2 seconds is over after about 1. The delay stands still while there is none.
        m_delay -= TE::Time::get_deltaTime();
        if (m_delay <= 0.0f)
        {
            Begin();
            if (m_state != kArmed)
                return true;
        }
    }
    return holds;
}

void PartRotationHint::Update()
{
    if (m_state == kArmed)
    {
        RunDownDelay();
        return;
    }
    if (m_state != kShowing)
        return;
    // The target part was removed. The delay is normally still used up from the first showing, so
    // another watched part gets the hand at once. With none left the hand hides and the delay is
    // refilled, but the state stays at showing, so a part added later starts the gesture through
    // this same branch.
    if (!TE::Object::op_Implicit(m_target))
    {
        if (!RunDownDelay())
        {
            HideHand();
            m_delay = kStartDelay;
        }
        return;
    }
    m_sequence->Update();
    // Starting the sequence over makes the gesture repeat until the part is turned.
    if (m_sequence->get_IsFinished())
        m_sequence->Start();
    // Follows the sequence's update, so that the arm takes the hand's position of this frame.
    PlaceArm();
    const TE::Vector3 at = m_target->get_transform()->get_position();
    // The path's end point is fixed when the gesture begins, so a part that moved by more than
    // about 0.00001 units needs a new one. Begin searches again and may pick a different part.
    if ((at - m_targetPosition).get_sqrMagnitude() >= 1e-10f)
        Begin();
    if (m_target->m_rotation == m_targetRotation)
    {
        HideHand();
        m_delay = kStartDelay;
        m_state = kFinished;
        GameProgress::SetBool(m_progressKey, true, kLocalStore);
    }
}

// Takes the first watched type, in list order, that the vehicle has a part of, and builds a fresh
// sequence for it. Callers must make sure there is such a part; without one this raises an
// exception before any state changes.
void PartRotationHint::Begin()
{
    Contraption* vehicle = VehicleBeingBuilt();
    BasePart* found = nullptr;
    for (int32_t i = 0; TE::Object::op_Implicit(vehicle) && i < m_watchedTypes->get_Count(); ++i)
    {
        found = vehicle->FindPartByType(m_watchedTypes->get_Item(i));
        if (TE::Object::op_Implicit(found))
            break;
    }
    if (!TE::Object::op_Implicit(found))
        rt::RaiseInvalidOperationException("%s", kNoPartMessage);
    m_target = found;
    m_targetPosition = found->get_transform()->get_position();
    m_state = kShowing;
    m_sequence = rt::NewObject<ActionSequence>(m_hand);

    // The point under the part, as the building camera sees it, in the view of the main camera.
    TE::Vector3 point = m_targetPosition + TE::Vector3::get_down() * kPointBelowPart;
    TE::MonoBehaviour* controller = get_GlobalController();
    TE::Camera* buildCamera =
        TE::Object::op_Implicit(controller) ? controller->GetComponent<TE::Camera>() : nullptr;
    TE::Camera* mainCamera = get_MainCamera();
    // Going through screen coordinates makes the hand, seen by the main camera, cover the spot
    // where the building camera shows the part. If either camera is missing, the world point is
    // used as it is.
    if (TE::Object::op_Implicit(buildCamera) && TE::Object::op_Implicit(mainCamera))
        point = mainCamera->ScreenToWorldPoint(buildCamera->WorldToScreenPoint(point));

    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    // The path holds a single point, the one to press.
    path->Add(point);
    m_sequence->Add(rt::NewObject<MoveAction>(path, kMoveSeconds));
    m_sequence->Add(rt::NewObject<PressAction>());
    m_sequence->Add(rt::NewObject<WaitAction>(kWaitSeconds));
    m_sequence->Start();
    SetActive(m_armObject, true);
    PlaceArm();
}

void PartRotationHint::HideHand()
{
    // There is no pointer until Start has made it.
    if (m_hand != nullptr)
        m_hand->SetVisible(false);
    SetActive(m_armObject, false);
}

void PartRotationHint::PlaceArm()
{
    if (!TE::Object::op_Implicit(m_armObject) || !TE::Object::op_Implicit(m_handObject))
        return;
    TE::Transform* arm = m_armObject->get_transform();
    arm->set_position(m_handObject->get_transform()->get_position() - TE::Vector3::get_up() * kArmBelow +
                      TE::Vector3::get_right() * kArmRight);
    // Scaled by the frame time, so the slow turn does not depend on the frame rate. It adds up
    // over the calls, while the position is set anew each time.
    arm->Rotate(TE::Vector3::get_forward(), -TE::Time::get_deltaTime());
}

void PartRotationHint::SetRenderQueueRecursive(TE::GameObject* object, int32_t queue)
{
    if (!TE::Object::op_Implicit(object))
        return;
    TE::Renderer* renderer = object->GetComponent<TE::Renderer>();
    // Objects without a renderer or material are passed over, but their children are still
    // visited. The queue is set through the renderer's own material, not the shared one.
    if (TE::Object::op_Implicit(renderer) && TE::Object::op_Implicit(renderer->get_sharedMaterial()))
        renderer->get_material()->set_renderQueue(queue);
    TE::Transform* transform = object->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SetRenderQueueRecursive(transform->GetChild(i)->get_gameObject(), queue);
}

void PartRotationHint::RegisterClass(rt::Image* image)
{
    using H = PartRotationHint;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "PartRotationHint",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_handPrefab, Pub)
        .TORVO_RT_FIELD(H, m_tapEffectPrefab, Pub)
        .TORVO_RT_FIELD(H, m_armPrefab, Pub)
        .TORVO_RT_FIELD(H, m_handObject, P)
        .TORVO_RT_FIELD(H, m_tapEffectObject, P)
        .TORVO_RT_FIELD(H, m_armObject, P)
        .TORVO_RT_FIELD(H, m_hand, P)
        .TORVO_RT_FIELD(H, m_state, P)
        .TORVO_RT_FIELD(H, m_target, P)
        .TORVO_RT_FIELD(H, m_targetRotation, Pub)
        .TORVO_RT_FIELD(H, m_targetPosition, P)
        .TORVO_RT_FIELD(H, m_sequence, P)
        .TORVO_RT_FIELD(H, m_delay, P)
        .TORVO_RT_FIELD(H, m_watchedTypes, P)
        .TORVO_RT_FIELD(H, m_progressKey, P)
        .TORVO_RT_FIELD(H, m_listening, P)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, Update)
        .TORVO_RT_METHOD(H, Begin)
        .TORVO_RT_METHOD(H, OnGameStateChanged)
        .TORVO_RT_METHOD(H, WaitForCameraRest)
        .TORVO_RT_METHOD(H, SetRenderQueueRecursive,
                                             rt::MethodAttr::Public | rt::MethodAttr::Static);
}
