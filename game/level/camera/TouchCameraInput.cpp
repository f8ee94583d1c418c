/*
 * Drives the level's orthographic camera: Update first moves the view for the current game state,
 * then reads the gestures, so a drag or pinch detected there shapes the view from the next frame
 * on. UpdateView picks a mode from the state, lets that mode change a working position and size,
 * then widens them, fits them to the level and writes them to the camera. The level is reached
 * through the hooks of CameraLevelLink. Start has to run before the first Update, because it
 * supplies the camera, the limits and the sizes. While a vehicle is followed, m_userOffset holds
 * how far the player has moved the view away from it, and Recentre works that offset off again.
 */
#include "game/level/camera/TouchCameraInput.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/level/SnapshotCamera.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::Mathf;
using TorvoEngine::Rect;
using TorvoEngine::Vector3;

namespace
{
// The level's game states the camera tells apart.
constexpr int32_t kBuilding = 1;
// The camera stands on the first point of its path.
constexpr int32_t kPreviewStart = 2;
// The camera flies along the path until advancePath reports the end.
constexpr int32_t kPreviewFlight = 3;
// Free panning and zooming, entered from the build view with an ease out to the overview size.
constexpr int32_t kBuildOverlay = 4;
// Free panning and zooming during a run, entered without that ease.
constexpr int32_t kRunOverlay = 5;
// The camera follows the focus part of the running vehicle.
constexpr int32_t kRunning = 6;
// The mode that was active goes on, but drags and zoom gestures are ignored.
constexpr int32_t kCompleted = 8;
// Shown like kBuilding, but ProcessInput offers no switch to the overview here.
constexpr int32_t kStockIntro = 14;

TorvoEngine::MonoBehaviour* Level()
{
    return GameBehaviour::get_LevelController();
}

// The input manager's record of pointer `index`; null without an input manager or such a record.
PointerRecord* Pointer(int32_t index = 0)
{
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    if (input == nullptr || index >= input->m_targets->get_Count())
        return nullptr;
    return input->GetActiveTargetAt(index);
}

// Drops z so that a move computed from world points stays in the camera's plane.
Vector3 Flat(Vector3 v)
{
    return Vector3{v.x, v.y, 0.0f};
}

float TouchDistance(const TorvoEngine::Touch& a, const TorvoEngine::Touch& b)
{
    const float dx = a.m_Position.x - b.m_Position.x, dy = a.m_Position.y - b.m_Position.y;
    return std::sqrt(dx * dx + dy * dy);
}
// The distance before the last movement: the delta of a touch is subtracted from its position, so
// comparing with TouchDistance shows whether the fingers spread or closed.
float PreviousTouchDistance(const TorvoEngine::Touch& a, const TorvoEngine::Touch& b)
{
    const float dx = (a.m_Position.x - a.m_DeltaPosition.x) - (b.m_Position.x - b.m_DeltaPosition.x);
    const float dy = (a.m_Position.y - a.m_DeltaPosition.y) - (b.m_Position.y - b.m_DeltaPosition.y);
    return std::sqrt(dx * dx + dy * dy);
}

Vector3 ScreenPoint(TorvoEngine::Vector2 p)
{
    return Vector3{p.x, p.y, 0.0f};
}
} // namespace

void TouchCameraInput::Ctor()
{
    GameBehaviour::Ctor();
    m_autoZoom = true;
    // CalculatePanVelocity counts on this list being there at the first drag.
    m_panSamples = rt::NewObject<rt::List<PanSample*>>();
}

int32_t TouchCameraInput::GameState()
{
    TorvoEngine::MonoBehaviour* level = Level();
    CameraLevelLink& link = CameraLevelLink::Get();
    // A camera without a level, or a link without this hook, acts as in the build state, so
    // callers need no case of their own for it.
    if (level == nullptr || link.gameState == nullptr)
        return kBuilding;
    return link.gameState(level);
}

float TouchCameraInput::Aspect()
{
    return static_cast<float>(TorvoEngine::Screen::get_width()) /
           static_cast<float>(TorvoEngine::Screen::get_height());
}

Contraption* TouchCameraInput::RunningContraption()
{
    TorvoEngine::MonoBehaviour* level = Level();
    CameraLevelLink& link = CameraLevelLink::Get();
    if (level == nullptr || link.runningContraption == nullptr)
        return nullptr;
    Contraption* running = link.runningContraption(level);
    // A vehicle that fails the engine's own truth test comes back as plain null.
    return TorvoEngine::Object::op_Implicit(running) ? running : nullptr;
}

// The last point is where the build view rests: UpdateBuildView glides to its position, and its
// size becomes m_buildViewSize when it is positive.
bool TouchCameraInput::LastPathPoint(LevelCameraPathPoint* point)
{
    CameraLevelLink& link = CameraLevelLink::Get();
    return m_hasPath && link.pathPoint != nullptr && link.pathPoint(this, -1, point);
}

void TouchCameraInput::Start()
{
    m_camera = GetComponent<TorvoEngine::Camera>();
    TorvoEngine::Deref(m_camera)->set_orthographic(true);
    TorvoEngine::MonoBehaviour* level = Level();
    CameraLevelLink& link = CameraLevelLink::Get();
    m_levelLimits = level != nullptr && link.cameraLimits != nullptr ? link.cameraLimits(level) : nullptr;
    // Without limits the camera keeps a 100 x 100 field around the origin.
    if (m_levelLimits == nullptr)
        m_levelLimits = LevelCameraLimits::Make(-50.0f, 50.0f, 100.0f, 100.0f);
    // Sizes are half the height of the view, hence the factor 0.5. The default 100 x 100 field
    // gives 50, or kMaxSizeCap if that is lower.
    m_maxSize = std::min(std::min(m_levelLimits->width, m_levelLimits->height) * 0.5f, kMaxSizeCap);
    m_minSize = kMinSize;
    BuildConfig* config = BuildConfig::get_Instance();
    if (config != nullptr && config->get_Option10())
    {
        const float width = static_cast<float>(TorvoEngine::Screen::get_width());
        const float height = static_cast<float>(TorvoEngine::Screen::get_height());
        // The small margin keeps a 3:2 screen on the wide side despite rounding: 960 / 640 = 1.5
        // is wide, while 1024 / 768 = 1.33 is narrow.
        m_minSize = width / height < 1.5f - 0.01f ? kMinSizeNarrow : kMinSizeWide;
    }
    m_camera->set_orthographicSize(m_minSize);
    // The path and snapshot components of the object, by type name (null while those classes are absent).
    m_cameraPath = get_gameObject()->GetComponent(rt::StringNew("CameraPath"));
    m_snapshotCamera = get_gameObject()->GetComponent(rt::StringNew("SnapshotCamera"));
    // Must come after the limits and m_maxSize are set: the default path takes its middle point
    // from the centre of m_levelLimits, at size m_maxSize.
    m_hasPath = link.preparePath != nullptr && link.preparePath(level, this, m_maxSize);
    LevelCameraPathPoint last{};
    // A level whose build view gives no positive size (an unset offset) builds at the minimum size.
    m_buildViewSize = LastPathPoint(&last) && last.size > 0.0f ? last.size : m_minSize;
    get_gameObject()->SetActive(true);
    // Registered last, so that whoever finds the camera through the link's static field meets one
    // whose limits, sizes and path are already set.
    CameraLevelLink::RegisterCamera(this);
}

// False means that there is no usable snapshot component and the handler was not added, so the
// caller must not wait for it.
bool TouchCameraInput::TakeSnapshot(SnapshotTakenHandler* handler)
{
    auto* snapshot = rt::As<SnapshotCamera>(m_snapshotCamera);
    if (snapshot == nullptr || !TorvoEngine::Object::op_Implicit(snapshot))
        return false;
    snapshot->set_enabled(true);
    snapshot->add_SnapshotFinished(handler);
    return true;
}

void TouchCameraInput::OnEnable()
{
    EventManager::AddListener<BirdWakeUpEvent>(
        EventManager::Handler<BirdWakeUpEvent, &TouchCameraInput::OnBirdWakeUp>(this));
    // Both key events lead to the same handler. Whatever is added here has to be removed in
    // OnDisable, or a disabled camera would go on receiving keys.
    InputListenerHub::add_Event1(rt::NewDelegate<KeyCodeHandler, &TouchCameraInput::OnKey>(this));
    InputListenerHub::add_Event3(rt::NewDelegate<KeyCodeHandler, &TouchCameraInput::OnKey>(this));
}

void TouchCameraInput::OnDestroy()
{
    // The link clears its field only if this camera is still the one stored there, so destroying
    // an old camera does not drop its successor.
    CameraLevelLink::UnregisterCamera(this);
}

void TouchCameraInput::OnDisable()
{
    // These delegates are newly made, so removal relies on delegates matching by object and method
    // and not by identity.
    EventManager::RemoveListener<BirdWakeUpEvent>(
        EventManager::Handler<BirdWakeUpEvent, &TouchCameraInput::OnBirdWakeUp>(this));
    InputListenerHub::remove_Event1(rt::NewDelegate<KeyCodeHandler, &TouchCameraInput::OnKey>(this));
    InputListenerHub::remove_Event3(rt::NewDelegate<KeyCodeHandler, &TouchCameraInput::OnKey>(this));
}

void TouchCameraInput::OnBirdWakeUp(BirdWakeUpEvent)
{
    // A waking bird may widen the automatic view again, but not while the player has taken the
    // view over.
    if (!m_userControl)
        m_autoZoom = true;
}

void TouchCameraInput::Update()
{
    UpdateView();
    ProcessInput();
    // Cleared last because both calls above read it. OnKey then gathers the key time for the next
    // frame.
    m_keyZoom = 0.0f;
}

void TouchCameraInput::UpdateView()
{
    // Read once, so the switch and the widening below agree on the state even if a hook changes it
    // in between.
    const int32_t state = GameState();
    m_position = get_transform()->get_position();
    // The modes below work in the 16:9 view's sizes; the camera shows them widened (ViewWidening).
    const float widening = m_viewWidening > 0.0f ? m_viewWidening : 1.0f;
    // The camera holds the widened size, so it is divided back first: a shown size of 8 at a
    // widening of 4/3 is a working size of 6. Without this the widening would be applied again on
    // top of itself each frame.
    m_size = TorvoEngine::Deref(m_camera)->get_orthographicSize() / widening;
    Vector3 position = m_position;
    float size = m_size;
    CameraLevelLink& link = CameraLevelLink::Get();
    switch (state)
    {
    case kBuilding:
    case kStockIntro:
        if (m_mode != kModeBuildView)
        {
            // Entering the build view ends an ease to the overview that may still be running,
            // since it would go on enlarging the size. The time that IsSettled tests starts again
            // from zero.
            StopOverviewZoom();
            m_buildViewTime = 0.0f;
        }
        else
            m_buildViewTime += GameTime::get_DeltaTime();
        m_mode = kModeBuildView;
        UpdateMode(&position, &size);
        break;
    case kPreviewStart:
    {
        LevelCameraPathPoint first{};
        if (m_hasPath && link.pathPoint != nullptr && link.pathPoint(this, 0, &first))
        {
            // Set outright and not eased, so the flight begins exactly on the path's first point.
            position = Vector3{first.x, first.y, 0.0f};
            size = first.size;
        }
        break;
    }
    case kPreviewFlight:
        if (m_hasPath && link.advancePath != nullptr &&
            link.advancePath(this, &position, &size, Pointer() != nullptr && Pointer()->held))
        {
            // A path may move its end once it starts (a tour's wider or lower build view): the build
            // view is the end as the flight leaves it.
            LevelCameraPathPoint last{};
            // An end point without a positive size keeps the build size chosen in Start.
            if (LastPathPoint(&last) && last.size > 0.0f)
                m_buildViewSize = last.size;
            if (link.previewFinished != nullptr && Level() != nullptr)
                link.previewFinished(Level());
        }
        break;
    case kBuildOverlay:
        if (m_mode == kModeBuildView)
        {
            // The mode changes before the ease starts, so the next frame no longer sees
            // kModeBuildView and does not start a second one.
            m_mode = kModeFreeMove;
            StartCoroutine(EaseToOverview());
        }
        UpdateMode(&position, &size);
        break;
    case kRunOverlay:
        // Leaving kModeFollow here makes the return to kRunning go through the reset below.
        m_mode = kModeFreeMove;
        UpdateMode(&position, &size);
        break;
    case kRunning:
    {
        // Without a vehicle to follow, or while game time stands still, the camera is left just as
        // it is, with no widening or fitting either.
        Contraption* running = RunningContraption();
        if (running == nullptr || !TorvoEngine::Object::op_Implicit(running->m_focusPart) ||
            GameTime::get_DeltaTime() == 0.0f)
            return;
        if (m_mode != kModeFollow)
        {
            // Entering the follow view drops what the last one left behind: the player's control
            // and offset, the zoom amounts and the cached birds. A null m_nearbyBirds makes
            // AddNearbyBirds search again.
            m_mode = kModeFollow;
            m_userControl = false;
            m_autoZoomAmount = 0.0f;
            m_autoZoom = true;
            m_userOffset = Vector3{};
            m_wheelZoom = 0.0f;
            m_nearbyBirds = nullptr;
        }
        [[fallthrough]];
    }
    case kCompleted:
        UpdateMode(&position, &size);
        // Applies to kRunning too, which falls through to here. A player zoom up to an m_maxSize
        // of 30 would still be shown at 20.
        size = Mathf::Clamp(size, 2.0f, 20.0f);
        break;
    default:
        break;
    }
    // The preview and the build view keep their 16:9 width on a narrower screen (the level's start and
    // goal stay in view); the run's views keep their height. The widening glides as the build view does.
    // Only a level's views: a camera without a level (a garage's, a menu's) keeps its own.
    const bool fitsWidth = Level() != nullptr && (state == kBuilding || state == kStockIntro ||
                                                  state == kPreviewStart || state == kPreviewFlight);
    // The widening is worked out for size 1, which makes it a plain factor. With 16:9 as the
    // reference it is 4/3 on a 4:3 screen, and 1 on anything as wide as the reference or wider.
    const float target = fitsWidth ? WidthFitSize(1.0f) : 1.0f;
    // It snaps on the first frame, when it is still zero, and at the preview's start, where a
    // glide would show as an unwanted zoom.
    if (state == kPreviewStart || m_viewWidening <= 0.0f)
        m_viewWidening = target;
    else if (m_viewWidening != target)
    {
        // At a frame time of 0.05 s this closes a fifth of the gap. The cap at 1 keeps frames
        // longer than 0.25 s from overshooting the target.
        m_viewWidening += (target - m_viewWidening) * std::min(GameTime::get_DeltaTime() * 4.0f, 1.0f);
        if (std::fabs(target - m_viewWidening) < 1e-4f)
            m_viewWidening = target;
    }
    if (m_viewWidening != 1.0f)
        size *= m_viewWidening;
    // Runs after the widening so that the size tested against the level is the size shown.
    FitToLevelBounds(&position, &size);
    // The position is read back from the transform next frame, so a NaN written once would spoil
    // every later step computed from it.
    if (!std::isnan(position.x) && !std::isnan(position.y) && !std::isnan(position.z))
        get_transform()->set_position(position);
    // A path point without a positive size would leave the camera without a view: it keeps its
    // minimum size instead.
    if (!(size > 0.0f))
        size = m_minSize;
    // The negated test above also catches a NaN size, which a plain test for zero or less would
    // let through.
    m_camera->set_orthographicSize(size);
}

// Position and size are changed in place. A mode without a case here, such as kModeTimed, leaves
// the view where it is.
void TouchCameraInput::UpdateMode(Vector3* position, float* size)
{
    switch (m_mode)
    {
    case kModeFollow:
        UpdateFollow(position, size);
        break;
    case kModeBuildView:
        UpdateBuildView(position, size);
        break;
    case kModeFreeMove:
        UpdateFreeMove(position, size);
        break;
    default:
        break;
    }
}

// Shrinks the size until the view fits inside the level, then moves the centre so that the edges
// stay within it. It also sets z to kCameraZ, so a fitted copy can differ from its source in z as
// well.
void TouchCameraInput::FitToLevelBounds(Vector3* position, float* size)
{
    const LevelCameraLimits& l = *TorvoEngine::Deref(m_levelLimits);
    const float aspect = Aspect();
    // The largest size at which neither direction exceeds the level. A 100 x 100 level at aspect 2
    // gives min(25, 50) = 25.
    const float maxFit = std::min(l.width * 0.5f / aspect, l.height * 0.5f);
    if (*size > maxFit)
        *size = maxFit;
    // With left -50, width 100, aspect 2 and size 10, the half width is 20 and x may run from -30
    // to 30.
    const float halfWidth = aspect * *size;
    position->x = Mathf::Clamp(position->x, l.left + halfWidth, l.left + l.width - halfWidth);
    // The top edge uses the size the camera had before this frame's change.
    const float current = TorvoEngine::Deref(m_camera)->get_orthographicSize();
    position->y = Mathf::Clamp(position->y, (l.top - l.height) + *size, l.top - current);
    position->z = kCameraZ;
}

float TouchCameraInput::WidthFitSize(float size, float screenWidth, float screenHeight)
{
    // A screen without an area has no aspect, so the size is handed back unchanged instead of
    // dividing by zero.
    if (screenWidth <= 0.0f || screenHeight <= 0.0f)
        return size;
    const float aspect = screenWidth / screenHeight;
    // Keeps the width and gives up the height. With a 16:9 reference, size 6 becomes 8 on a 4:3
    // screen, and the half width is 10.67 in both cases.
    return aspect < kReferenceAspect ? size * kReferenceAspect / aspect : size;
}

float TouchCameraInput::WidthFitSize(float size)
{
    return WidthFitSize(size, static_cast<float>(TorvoEngine::Screen::get_width()),
                        static_cast<float>(TorvoEngine::Screen::get_height()));
}

void TouchCameraInput::UpdateBuildView(Vector3* position, float* size)
{
    LevelCameraPathPoint p{};
    const float dt = GameTime::get_DeltaTime();
    // Position and size close a share of 4 * dt of their remaining gap, 8% at 0.02 s, so the glide
    // slows as it arrives. Without a path the position stays and just the size glides.
    if (LastPathPoint(&p))
    {
        position->x += (p.x - position->x) * dt * 4.0f;
        position->y += (p.y - position->y) * dt * 4.0f;
    }
    *size += (m_buildViewSize - *size) * dt * 4.0f;
}

// Moves the view by as much of d as the level allows and books the same amount in m_userOffset. At
// x = 28 with a limit of 30, a move of 5 becomes 2 and the offset grows by 2. Booking the full 5
// would make the way back longer than the way out.
void TouchCameraInput::ClampedMove(Vector3* position, float size, Vector3 d)
{
    Vector3 c = *position + d;
    FitToLevelBounds(&c, &size);
    const Vector3 fitted = c - *position;
    m_userOffset = m_userOffset + fitted;
    *position = *position + fitted;
}

// One frame of the glide after a drag is let go. Callers must check that m_panSpeed is above
// kFlingDeadSpeed, since a lower speed would turn the step backwards.
Vector3 TouchCameraInput::FlingStep()
{
    const float frame = TorvoEngine::Time::get_deltaTime();
    const Vector3 d = m_panVelocity.get_normalized() * (frame * (m_panSpeed - kFlingDeadSpeed));
    // The exponent ties the decay to time and not to frames: a frame of 1/30 s applies kFlingDecay
    // twice, as two frames of 1/60 s would.
    m_panSpeed *= std::pow(kFlingDecay, frame * 60.0f);
    return d;
}

// Meant for zooming in, where size - oldSize is negative and the two signs cancel. From 10 to 9
// the view moves by kZoomToPointer times its distance to the point under the pointer.
void TouchCameraInput::ZoomTowardPointer(Vector3* position, float size, float oldSize)
{
    const Vector3 mouse = TorvoEngine::Input::get_mousePosition();
    const Vector3 w = ScreenToWorld(mouse.x, mouse.y);
    ClampedMove(position, size, Flat(w - *position) * ((size - oldSize) * -kZoomToPointer));
}

// Works in a fixed order: automatic zoom, following the focus part, the player's pan, the player's
// zoom, then Recentre, which decides from that input whether to take the offset back.
void TouchCameraInput::UpdateFollow(Vector3* position, float* size)
{
    Contraption* running = RunningContraption();
    if (running == nullptr || !TorvoEngine::Object::op_Implicit(running->m_focusPart))
        return;
    const float dt = GameTime::get_DeltaTime();
    const float frame = TorvoEngine::Time::get_deltaTime();
    const float aspect = Aspect();
    AutoZoom(position, size);
    // Called once and kept, because on the desktop each call uses up part of m_wheelZoom. The same
    // z goes to Recentre at the end.
    const float z = GetZoomDelta();
    // A size below the minimum is eased up and not snapped.
    if (*size < m_minSize)
        *size += (m_minSize - *size) * 3.5f * dt;

    BasePart* focus = running->m_focusPart;
    const Vector3 target = focus->get_transform()->get_position();
    // Distances are measured in half views, so a value above 1 lies past the edge. At size 5 and
    // aspect 2, a target 12 units to the side gives 12 / 10 = 1.2.
    const bool outOfView = std::fabs(position->x - target.x) / (*size * aspect) > 1.0f ||
                           std::fabs(position->y - target.y) / *size > 1.0f;
    const auto followMove = [&]
    {
        Vector3 lead{};
        // The view looks ahead of a moving part by its scaled velocity, limited to kLeadMax. A
        // part without a body has no lead.
        if (auto* body = focus->GetComponent<TorvoEngine::Rigidbody>();
            TorvoEngine::Object::op_Implicit(body))
            lead = Vector3::ClampMagnitude(body->get_velocity() * kLeadFactor, kLeadMax);
        // The player's offset is taken out of the position first, so following does not pull
        // against a pan.
        return (target + lead) - (*position - m_userOffset);
    };
    Vector3 f{};
    if (!outOfView || m_returning)
    {
        // Once the part is in view again, the player's control ends and Recentre takes over the
        // way back.
        if (m_userControl)
        {
            m_userControl = false;
            m_returning = true;
            m_returnSpeed = 50.0f;
        }
        f = followMove();
    }
    else
    {
        // Input counts as taking control just while the part is out of view. From then on the
        // following stops and the view stays where the player puts it.
        if (z != 0.0f || m_dragging)
            m_userControl = true;
        f = m_userControl ? Vector3{} : followMove();
    }
    *position = *position + f * dt;

    // The glide goes on after release, because the end of a drag leaves m_panSpeed as it was.
    if (m_dragging || m_panSpeed > kFlingDeadSpeed)
    {
        const Vector3 d = m_dragging ? GetPanDelta() : FlingStep();
        // The automatic zoom stays off until Recentre or a waking bird turns it on again, so it
        // does not work against the player.
        m_autoZoom = false;
        m_autoZoomAmount = 0.0f;
        ClampedMove(position, *size, d);
    }

    if (z != 0.0f)
    {
        // The wheel's eased steps fade out slowly. This threshold keeps their tiny remains from
        // cancelling a return or the automatic zoom.
        if (std::fabs(z) > 0.01f)
        {
            m_returning = false;
            m_autoZoom = false;
            m_autoZoomAmount = 0.0f;
        }
        const float old = *size;
        *size = Mathf::Clamp(*size + z, m_minSize, m_maxSize);
        // Zooming near the level's edge pushes the view inwards when UpdateView fits it. That
        // shift is worked out here on copies and booked in the offset; the position itself is not
        // changed.
        Vector3 fitted = *position;
        float fittedSize = *size;
        FitToLevelBounds(&fitted, &fittedSize);
        m_userOffset = m_userOffset + (fitted - *position);
        if (*size < old)
            ZoomTowardPointer(position, *size, old);
    }
    (void)frame;
    Recentre(position, size, z);
}

// Takes the player's offset back in one of two ways: a return after a double tap or once the part
// is back in view, which also zooms in to m_minSize, or a slower drift after kIdleRecentre seconds
// without input, which leaves the size alone.
void TouchCameraInput::Recentre(Vector3* position, float* size, float z)
{
    const float frame = TorvoEngine::Time::get_deltaTime();
    PointerRecord* pointer = Pointer();
    bool toReturn = false;
    // Tested before the held pointer, because the tap that asks for the return would otherwise
    // count as a touch that cancels it.
    if (pointer != nullptr && pointer->doubleTap && !pointer->overObject)
    {
        m_returning = true;
        if (m_userControl)
        {
            m_returnSpeed = 50.0f;
            m_userControl = false;
        }
        toReturn = true;
    }
    else if (pointer != nullptr && (pointer->held || pointer->released))
    {
        // Pressing or releasing the pointer stops a return that is under way.
        m_returning = false;
    }
    else if (m_returning)
    {
        m_userControl = false;
        toReturn = true;
    }
    const auto shrinkOffset = [&]
    {
        // Offsets longer than 1 shrink at full speed, shorter ones in proportion to their length,
        // so the view slows down near the end. At speed 50 and a frame of 0.02 s, a long offset
        // loses 1 unit.
        Vector3 r = -m_userOffset;
        if (r.get_sqrMagnitude() > 1.0f)
            r = r.get_normalized();
        ClampedMove(position, *size, r * (m_returnSpeed * frame));
    };
    if (toReturn)
    {
        // Switched on for later: AutoZoom does nothing as long as m_returning is set.
        m_autoZoom = true;
        Vector3 base = *position - m_userOffset;
        float baseSize = *size;
        // The goal is fitted like the view itself, since an unfitted goal outside the level could
        // not be reached.
        FitToLevelBounds(&base, &baseSize);
        if (m_returnSpeed < 200.0f)
            m_returnSpeed += frame * 100.0f;
        shrinkOffset();
        // The return ends when both the place and the size have arrived. With just one of them
        // there it goes on.
        if (Vector3::Distance(*position, base) < 0.01f && std::fabs(m_minSize - *size) < 0.01f)
            m_returning = false;
        // The clamp gives an even pace until the size is within 1 of the minimum, then slows it
        // down. At a return speed of 50 the pace is 10 units per second.
        if (*size > m_minSize)
            *size += Mathf::Clamp(m_minSize - *size, -1.0f, 1.0f) * (m_returnSpeed * 0.2f) * frame;
        return;
    }
    // Fresh input restarts the idle wait and makes the next drift begin from standstill.
    if (m_dragging || z != 0.0f)
    {
        m_idleTime = 0.0f;
        m_returnSpeed = 0.0f;
        return;
    }
    m_idleTime += frame;
    if (m_idleTime <= kIdleRecentre)
        return;
    // A view the player had taken over comes back at 50 straight away. Otherwise the drift starts
    // at 0 and gains 40 per second until it reaches about 80.
    if (m_userControl)
    {
        m_returnSpeed = 50.0f;
        m_userControl = false;
        m_returnSpeed += frame * 40.0f;
    }
    else if (m_returnSpeed < 80.0f)
    {
        m_returnSpeed += frame * 40.0f;
    }
    shrinkOffset();
}

// Pans and zooms without fitting anything itself; UpdateView keeps the result inside the level
// afterwards.
void TouchCameraInput::UpdateFreeMove(Vector3* position, float* size)
{
    Vector3 d = GetPanDelta();
    if (!m_dragging && m_panSpeed > kFlingDeadSpeed)
        d = FlingStep();
    *position = *position + d;
    const float z = GetZoomDelta();
    // While the ease to the overview runs, just zooming out is accepted, as zooming in would work
    // against it.
    if (z > 0.0f || !m_overviewZoomRunning)
    {
        const float old = *size;
        // During the ease the size is still below kOverviewSize, so clamping to that would jump
        // there at once. The build view's size is the lower end until the ease is done.
        const float lower = m_overviewZoomRunning ? m_buildViewSize : kOverviewSize;
        *size = Mathf::Clamp(*size + z, lower, m_maxSize);
        if (*size < old)
            ZoomTowardPointer(position, *size, old);
    }
    PointerRecord* pointer = Pointer();
    // A double tap beside any object asks the level to go back to building. The sound does not
    // depend on there being a level.
    if (pointer != nullptr && pointer->doubleTap && !pointer->overObject)
    {
        CameraLevelLink& link = CameraLevelLink::Get();
        if (Level() != nullptr && link.setGameState != nullptr)
            link.setGameState(Level(), kBuilding);
        if (link.playZoomSound != nullptr)
            link.playZoomSound(true);
    }
}

// Zooms out when the vehicle or a nearby bird leaves the view, and back in by no more than it had
// zoomed out itself, which m_autoZoomAmount keeps count of.
void TouchCameraInput::AutoZoom(Vector3* position, float* size)
{
    if (!m_autoZoom || m_returning)
        return;
    Contraption* running = RunningContraption();
    if (running == nullptr)
        return;
    const Rect b = running->GetBoundingRect();
    Rect r = b;
    AddNearbyBirds(&r);
    // A rectangle grown by birds zooms out more gently, at 4 instead of 10, and back in faster, at
    // 2 instead of 1.
    const bool widened = r.width > b.width || r.height > b.height;
    // Whatever lies outside the level must not ask for a larger view, since the camera could not
    // show it anyway.
    ClampRectToLevel(&r);
    const float aspect = Aspect();
    const float frame = TorvoEngine::Time::get_deltaTime();
    const float viewMinX = position->x - aspect * *size, viewMaxX = position->x + aspect * *size;
    const float viewMinY = position->y - *size, viewMaxY = position->y + *size;
    // The furthest that any side sticks out of the view, negative when all sides have room. A view
    // ending at x = 10 and a rectangle ending at 13 give 3, which the clamp below cuts to 2.
    float overflow = std::max(
        {-10.0f, viewMinX - r.x, viewMinY - r.y, (r.x + r.width) - viewMaxX, (r.y + r.height) - viewMaxY});
    overflow = Mathf::Clamp(overflow, -4.0f, 2.0f);
    float step = 0.0f;
    if (overflow > 0.0f)
    {
        step = overflow * (widened ? 4.0f : 10.0f) * frame;
        if (*size + step > kMaxSizeCap)
            step = kMaxSizeCap - *size;
    }
    else if (overflow < -0.5f && m_autoZoomAmount > 0.0f)
    {
        // Zooming in needs more than 0.5 of spare room, which keeps the view from swinging in and
        // out. The gentler of two steps is taken: overflow -2, amount 3 and a frame of 0.02 s
        // without birds give max(-0.06, -0.03) = -0.03.
        step = std::max(-(widened ? 2.0f : 1.0f) * frame * m_autoZoomAmount, (overflow + 0.5f) * frame);
        if (*size + step < m_minSize)
            step = m_minSize - *size;
    }
    *size += step;
    // Counts the step as limited above, so zooming in later cannot take back more than was really
    // added.
    m_autoZoomAmount += step;
}

namespace
{
// A bird's answer to one of its state queries, asked by name.
bool BirdSays(TorvoEngine::Component* bird, const char* query)
{
    // A bird class without the query, or one that answers nothing, counts as no. The query has to
    // return a bool, because the answer is unboxed as one.
    rt::Method* method = rt::ClassGetMethodFromName(rt::ObjectGetClass(bird), query, 0);
    rt::Object* answer = method != nullptr ? rt::RuntimeInvoke(method, bird, nullptr, nullptr) : nullptr;
    return answer != nullptr && *static_cast<bool*>(rt::Unbox(answer));
}
} // namespace

// Grows the rectangle around birds that matter to the view. The search by tag is done once per
// follow and its result kept in m_nearbyBirds.
void TouchCameraInput::AddNearbyBirds(Rect* r)
{
    if (m_nearbyBirds == nullptr)
    {
        // A level whose tags lack the bird tag has no birds: the empty answer is kept so that the
        // lookup is not repeated every frame.
        m_nearbyBirds = game::FindAllTagged(kBirdTag);
        if (m_nearbyBirds == nullptr)
            m_nearbyBirds = rt::NewArray<TorvoEngine::GameObject*>(0);
    }
    const float aspect = Aspect();
    for (int32_t i = 0; i < m_nearbyBirds->Length(); ++i)
    {
        TorvoEngine::GameObject* object = (*m_nearbyBirds)[i];
        // The list is kept from frame to frame, so a bird in it may have been destroyed since the
        // search.
        if (!TorvoEngine::Object::op_Implicit(object))
            continue;
        TorvoEngine::Component* bird = object->GetComponent(rt::StringNew("Bird"));
        if (!TorvoEngine::Object::op_Implicit(bird))
            continue;
        const Vector3 p = object->get_transform()->get_position();
        // Measured from where the camera stood at the start of the frame. The sideways reach grows
        // with the aspect: 40 units at aspect 2.
        const bool near =
            std::fabs(p.y - m_position.y) <= 20.0f && std::fabs(p.x - m_position.x) <= 20.0f * aspect;
        // An awake bird has to be near, but a moving one counts at any distance. Its box reaches 8
        // to the left, 4 to the right and 2 up and down.
        if ((BirdSays(bird, "get_IsAwake") && near) || BirdSays(bird, "get_IsMoving"))
            Contraption::EncapsulateRect(r, p.x - 8.0f, p.y - 2.0f, p.x + 4.0f, p.y + 2.0f);
    }
}

// Cuts the rectangle side by side. The two lambdas read it afresh, so a later cut works on the
// result of the earlier ones.
void TouchCameraInput::ClampRectToLevel(Rect* r)
{
    const LevelCameraLimits& l = *TorvoEngine::Deref(m_levelLimits);
    const float lxMin = l.left, lyMin = l.top - l.height, lxMax = l.left + l.width, lyMax = l.top;
    const auto xMax = [&] { return r->x + r->width; };
    const auto yMax = [&] { return r->y + r->height; };
    // The far side is held at the level's edge too, so a rectangle wholly outside collapses to
    // zero width instead of a negative one: -60 to -55 against a level starting at -50 becomes -50
    // to -50.
    if (r->x < lxMin)
        *r = Rect::MinMaxRect(lxMin, r->y, std::max(lxMin, xMax()), yMax());
    if (r->y < lyMin)
        *r = Rect::MinMaxRect(r->x, lyMin, xMax(), std::max(lyMin, yMax()));
    if (xMax() > lxMax)
        *r = Rect::MinMaxRect(std::min(r->x, lxMax), r->y, lxMax, yMax());
    if (yMax() > lyMax)
        *r = Rect::MinMaxRect(r->x, std::min(r->y, lyMax), xMax(), lyMax);
}

rt::Iterator TouchCameraInput::EaseToOverview()
{
    // A zoom stopped (or replaced by a newer one) ends at its next step.
    const int32_t run = ++m_overviewZoomRuns;
    m_overviewZoomRunning = true;
    // The ease can only enlarge the view: a size already within 0.1 of kOverviewSize, or above it,
    // ends the loop without a step.
    while (m_overviewZoomRuns == run && kOverviewSize - m_size > 0.1f)
    {
        m_size += (kOverviewSize - m_size) * GameTime::get_DeltaTime() * 4.0f;
        // Written to the camera as well, because UpdateView reads its size from there and would
        // overwrite m_size.
        m_camera->set_orthographicSize(m_size);
        co_yield rt::NewObject<TorvoEngine::WaitForEndOfFrame>();
    }
    // A run that was replaced must leave the flag alone, as it now belongs to the newer run.
    if (m_overviewZoomRuns == run)
        m_overviewZoomRunning = false;
}

// False without a path, because there is then no rest position to compare with, however long the
// view has stood still.
bool TouchCameraInput::IsAtBuildView(float tolerance)
{
    if (m_mode != kModeBuildView)
        return false;
    LevelCameraPathPoint p{};
    if (!LastPathPoint(&p))
        return false;
    // The goal is fitted to the level just as the shown view is. A path end close to the edge
    // would otherwise never count as reached.
    Vector3 fitted{p.x, p.y, 0.0f};
    const float widening = get_ViewWidening();
    float s = m_buildViewSize * widening;
    FitToLevelBounds(&fitted, &s);
    const float dx = fitted.x - m_position.x, dy = fitted.y - m_position.y;
    // The fit is made at the widened size, but the comparison uses the working size: build size 6
    // at a widening of 4/3 is fitted as 8 and compared as 6.
    return std::sqrt(dx * dx + dy * dy) < tolerance && std::fabs(s / widening - m_size) < tolerance;
}

// The time runs from entering the build view mode, not from arriving, so a short restSeconds can
// pass during the glide.
bool TouchCameraInput::IsSettled(float restSeconds, float tolerance)
{
    return IsAtBuildView(tolerance) && m_buildViewTime >= restSeconds;
}

// --- gestures ---

bool TouchCameraInput::PinchChange(float* change)
{
    if (TorvoEngine::Input::get_touchCount() != 2)
        return false;
    // The change is a share of the screen height, positive when the fingers spread: from 200 to
    // 260 pixels on a height of 600 gives 0.1. Without exactly two touches the output is left
    // untouched.
    const TorvoEngine::Touch a = TorvoEngine::Input::GetTouch(0);
    const TorvoEngine::Touch b = TorvoEngine::Input::GetTouch(1);
    *change = (TouchDistance(a, b) - PreviousTouchDistance(a, b)) /
              static_cast<float>(TorvoEngine::Screen::get_height());
    return true;
}

// Asks for the game state before each block, because a block may change it: a switch to the
// overview made below is already seen by the overlay block in the same frame.
void TouchCameraInput::ProcessInput()
{
    const bool device = DeviceInfo::get_IsDevice();
    CameraLevelLink& link = CameraLevelLink::Get();
    if (GameState() == kCompleted)
    {
        // Dropping the press and the drag here keeps a finger still held at the finish from
        // panning on.
        m_pointerPressed = false;
        m_dragging = false;
        return;
    }
    if (GameState() == kRunning)
    {
        // The timed mode counts down in game time and then hands over to the follow mode.
        if (m_mode == kModeTimed)
        {
            if (m_modeTimer > 0.0f)
                m_modeTimer -= GameTime::get_DeltaTime();
            else
                m_mode = kModeFollow;
        }
        DetectDrag();
    }
    if (GameState() == kBuildOverlay || GameState() == kRunOverlay)
        DetectDrag();
    if (GameState() == kBuilding)
    {
        bool fire = false;
        if (device)
        {
            float change = 0.0f;
            // Small changes add up over the frames of one pinch, and lifting a finger starts the
            // sum again. Closing the fingers by more than kPinchSwitch in total leaves the build
            // view.
            if (PinchChange(&change))
                m_pinchAmount += change;
            else
                m_pinchAmount = 0.0f;
            fire = m_pinchAmount < -kPinchSwitch;
        }
        else
        {
            // One step of the wheel or the minus key is enough here; nothing is summed up.
            fire = TorvoEngine::Input::GetAxis(rt::StringNew(kWheelAxis)) + m_keyZoom < 0.0f;
        }
        TorvoEngine::MonoBehaviour* level = Level();
        // While a part is being dragged, the same gesture must not switch the view away from under
        // it.
        const bool buildDragging =
            level != nullptr && link.isBuildDragging != nullptr && link.isBuildDragging(level);
        if (fire && !buildDragging)
        {
            if (level != nullptr && link.setGameState != nullptr)
                link.setGameState(level, kBuildOverlay);
            if (link.playZoomSound != nullptr)
                link.playZoomSound(false);
        }
    }
    if (GameState() == kBuildOverlay)
    {
        bool fire = false;
        if (device)
        {
            float change = 0.0f;
            // The pinch back to building counts just while the view is closer than size 10.
            // Further out, spreading the fingers is plain zooming and the sum stays at zero.
            if (m_size < 10.0f && PinchChange(&change))
            {
                m_pinchAmount += change;
                fire = m_pinchAmount > kPinchSwitch;
            }
            else
            {
                m_pinchAmount = 0.0f;
            }
        }
        else if (m_size <= kOverviewSize)
        {
            // UpdateFreeMove stops zooming in at kOverviewSize, so turning the wheel further at
            // that point means going back to building.
            fire = TorvoEngine::Input::GetAxis(rt::StringNew(kWheelAxis)) + m_keyZoom > 0.0f;
        }
        if (fire)
        {
            // Ends the ease before the state changes, so it does not enlarge the view while the
            // build view glides in.
            StopOverviewZoom();
            if (Level() != nullptr && link.setGameState != nullptr)
                link.setGameState(Level(), kBuilding);
            if (link.playZoomSound != nullptr)
                link.playZoomSound(true);
        }
    }
}

// A drag takes two steps: a press that does not start on an object is remembered, then moving it
// more than kDragStartPixels turns it into a drag. Shorter movements remain taps.
void TouchCameraInput::DetectDrag()
{
    if (!DeviceInfo::get_IsDevice())
    {
        PointerRecord* pointer = Pointer();
        const Vector3 mouse = TorvoEngine::Input::get_mousePosition();
        if (pointer != nullptr && pointer->wentDown && !pointer->overObject)
        {
            m_pointerPosition = mouse;
            m_pointerPressed = true;
        }
        if (pointer == nullptr || !pointer->held)
        {
            // Letting go ends the drag but keeps m_panSpeed, from which FlingStep carries the view
            // on.
            m_dragging = false;
            m_pointerPressed = false;
        }
        else if (m_pointerPressed && Vector3::Distance(mouse, m_pointerPosition) > kDragStartPixels)
        {
            m_dragging = true;
            m_pointerPressed = false;
            // A new drag stops the glide left over from the last one.
            m_panSpeed = 0.0f;
        }
        return;
    }
    // A second finger ends the drag, which leaves the gesture to the pinch.
    if (TorvoEngine::Input::get_touchCount() != 1)
    {
        m_pointerPressed = false;
        m_dragging = false;
        return;
    }
    if (m_dragging)
        return;
    const TorvoEngine::Touch touch = TorvoEngine::Input::GetTouch(0);
    if (!m_pointerPressed)
    {
        PointerRecord* pointer = Pointer();
        // Without a pointer record it is unknown what lies under the finger, so the press is
        // treated as if it were on an object.
        const bool overObject = pointer == nullptr || pointer->overObject;
        if (touch.m_Phase == TorvoEngine::TouchPhase::Began && !overObject)
        {
            m_pointerPosition = ScreenPoint(touch.m_Position);
            // Remembered so that a different finger cannot carry on the drag.
            m_fingerId = touch.m_FingerId;
            m_pointerPressed = true;
        }
        if (!m_pointerPressed)
            return;
    }
    if (touch.m_FingerId == m_fingerId &&
        Vector3::Distance(ScreenPoint(touch.m_Position), m_pointerPosition) > kDragStartPixels)
    {
        m_dragging = true;
        m_panSpeed = 0.0f;
    }
}

// Gives the world movement since the last call, old point minus new, so the level seems to stick
// to the pointer: dragging right moves the camera left.
Vector3 TouchCameraInput::GetPanDelta()
{
    if (!m_dragging)
        return Vector3{};
    Vector3 d{};
    if (!DeviceInfo::get_IsDevice())
    {
        const Vector3 mouse = TorvoEngine::Input::get_mousePosition();
        d = ScreenToWorld(m_pointerPosition.x, m_pointerPosition.y) - ScreenToWorld(mouse.x, mouse.y);
        // Moving the reference point along means that a second call in the same frame would find
        // no movement.
        m_pointerPosition = mouse;
    }
    else
    {
        if (TorvoEngine::Input::get_touchCount() != 1)
            return Vector3{};
        const TorvoEngine::Touch touch = TorvoEngine::Input::GetTouch(0);
        if (touch.m_FingerId != m_fingerId)
            return Vector3{};
        d = ScreenToWorld(m_pointerPosition.x, m_pointerPosition.y) -
            ScreenToWorld(touch.m_Position.x, touch.m_Position.y);
        m_pointerPosition = ScreenPoint(touch.m_Position);
    }
    CalculatePanVelocity(d);
    return d;
}

// Averages the pan over the last kPanWindow seconds, so a single uneven frame just before release
// does not decide the fling.
void TouchCameraInput::CalculatePanVelocity(Vector3 movement)
{
    const float now = TorvoEngine::Time::get_time();
    // Samples are added in order of time, so the outdated ones are all at the front.
    while (m_panSamples->get_Count() > 0 && m_panSamples->get_Item(0)->time < now - kPanWindow)
        m_panSamples->RemoveAt(0);
    auto* sample = rt::NewObject<PanSample>();
    sample->time = now;
    sample->movement = movement;
    m_panSamples->Add(sample);
    Vector3 sum{};
    for (int32_t i = 0; i < m_panSamples->get_Count(); ++i)
        sum = sum + m_panSamples->get_Item(i)->movement;
    const float span =
        m_panSamples->get_Item(m_panSamples->get_Count() - 1)->time - m_panSamples->get_Item(0)->time;
    // A single sample spans no time, so its movement is taken as it is instead of dividing by
    // zero. Three movements of 1 at 0, 0.1 and 0.2 s give 3 / 0.2 = 15 units per second.
    const Vector3 velocity = span > 0.0f ? sum / span : sum;
    m_panVelocity = velocity;
    m_panSpeed = velocity.get_magnitude();
}

// A positive result enlarges the view. On the desktop, calling this uses up part of the stored
// wheel movement, so it should be called once per frame.
float TouchCameraInput::GetZoomDelta()
{
    if (GameState() == kCompleted)
        return 0.0f;
    if (!DeviceInfo::get_IsDevice())
    {
        // Wheel and key input is stored and paid out over several frames to smooth the zoom: with
        // 2 left and a frame of 0.05 s, the step is 0.4 and 1.6 remains.
        m_wheelZoom += (TorvoEngine::Input::GetAxis(rt::StringNew(kWheelAxis)) + m_keyZoom) * kWheelScale;
        float step = TorvoEngine::Time::get_deltaTime() * 4.0f * m_wheelZoom;
        // The step is limited to what is left. A frame longer than 0.25 s would otherwise
        // overshoot and turn the remainder around.
        if (m_wheelZoom < 0.0f)
            step = std::max(step, m_wheelZoom);
        else if (m_wheelZoom > 0.0f)
            step = std::min(step, m_wheelZoom);
        m_wheelZoom -= step;
        return step;
    }
    try
    {
        if (TorvoEngine::Input::get_touchCount() != 2)
            return 0.0f;
        PointerRecord* first = Pointer(0);
        PointerRecord* second = Pointer(1);
        // A finger that first went down on an object is handling that object, so the pair does not
        // count as a pinch.
        if ((first != nullptr && first->pressStartedOnObject) ||
            (second != nullptr && second->pressStartedOnObject))
            return 0.0f;
        const TorvoEngine::Touch a = TorvoEngine::Input::GetTouch(0);
        const TorvoEngine::Touch b = TorvoEngine::Input::GetTouch(1);
        // Spreading the fingers gives a negative value and so zooms in: from 200 to 210 pixels in
        // a frame of 0.02 s gives -0.2.
        return (PreviousTouchDistance(a, b) - TouchDistance(a, b)) * GameTime::get_DeltaTime();
    }
    catch (const rt::ManagedException&)
    {
        // If the runtime throws while the touches are read, this frame simply has no zoom.
        return 0.0f;
    }
}

// Adds up the frame time for as long as key events arrive. Minus gives a negative amount, which
// UpdateView and ProcessInput treat like a backward turn of the wheel.
void TouchCameraInput::OnKey(int32_t keyCode)
{
    if (keyCode == kKeypadMinus)
        m_keyZoom -= TorvoEngine::Time::get_deltaTime();
    else if (keyCode == kKeypadPlus)
        m_keyZoom += TorvoEngine::Time::get_deltaTime();
}

LevelCameraLimits* LevelCameraLimits::Make(float left, float top, float width, float height)
{
    auto* limits = rt::NewObject<LevelCameraLimits>();
    limits->left = left;
    limits->top = top;
    limits->width = width;
    limits->height = height;
    return limits;
}

void LevelCameraLimits::RegisterClass(rt::Image* image)
{
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<LevelCameraLimits>(image, game::kGameNamespace, "LevelCameraLimits",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(LevelCameraLimits, left, F)
        .TORVO_RT_FIELD(LevelCameraLimits, top, F)
        .TORVO_RT_FIELD(LevelCameraLimits, width, F)
        .TORVO_RT_FIELD(LevelCameraLimits, height, F);
}

void TouchCameraInput::RegisterClass(rt::Image* image)
{
    using T = TouchCameraInput;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The limits and the pan samples are registered ahead of the camera class, whose fields refer
    // to them.
    LevelCameraLimits::RegisterClass(image);
    rt::ClassBuilder<LevelCompletionTarget, GameBehaviour>(image, game::kGameNamespace,
                                                           "LevelCompletionTarget", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LevelCompletionTarget, m_completed, rt::FieldAttr::Public)
        .method<&LevelCompletionTarget::RunCompletionStepBody>(
            "RunCompletionStep", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(LevelCompletionTarget, get_Completed);
    rt::ClassBuilder<PanSample>(image, game::kGameNamespace, "PanSample")
        .TORVO_RT_FIELD(PanSample, time, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PanSample, movement, rt::FieldAttr::Public);
    // The lifecycle methods, the handlers and the queries are listed by name, so a method renamed
    // in the code also changes the name under which the runtime finds it.
    rt::ClassBuilder<T, GameBehaviour>(image, game::kGameNamespace, "TouchCameraInput",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_levelLimits, P)
        .TORVO_RT_FIELD(T, m_cameraPath, P)
        .TORVO_RT_FIELD(T, m_camera, P)
        .TORVO_RT_FIELD(T, m_snapshotCamera, P)
        .TORVO_RT_FIELD(T, m_position, P)
        .TORVO_RT_FIELD(T, m_userOffset, P)
        .TORVO_RT_FIELD(T, m_userControl, P)
        .TORVO_RT_FIELD(T, m_wheelZoom, P)
        .TORVO_RT_FIELD(T, m_keyZoom, P)
        .TORVO_RT_FIELD(T, m_pinchAmount, P)
        .TORVO_RT_FIELD(T, m_dragging, P)
        .TORVO_RT_FIELD(T, m_size, P)
        .TORVO_RT_FIELD(T, m_autoZoomAmount, P)
        .TORVO_RT_FIELD(T, m_autoZoom, P)
        .TORVO_RT_FIELD(T, m_buildViewSize, P)
        .TORVO_RT_FIELD(T, m_viewWidening, P)
        .TORVO_RT_METHOD(T, get_ViewWidening)
        .TORVO_RT_FIELD(T, m_maxSize, P)
        .TORVO_RT_FIELD(T, m_minSize, P)
        .TORVO_RT_FIELD(T, m_mode, P)
        .TORVO_RT_FIELD(T, m_pointerPosition, P)
        .TORVO_RT_FIELD(T, m_fingerId, P)
        .TORVO_RT_FIELD(T, m_modeTimer, P)
        .TORVO_RT_FIELD(T, m_pointerPressed, P)
        .TORVO_RT_FIELD(T, m_overviewZoomRunning, P)
        .TORVO_RT_FIELD(T, m_idleTime, P)
        .TORVO_RT_FIELD(T, m_returnSpeed, P)
        .TORVO_RT_FIELD(T, m_panSamples, P)
        .TORVO_RT_FIELD(T, m_panSpeed, P)
        .TORVO_RT_FIELD(T, m_panVelocity, P)
        .TORVO_RT_FIELD(T, m_returning, P)
        .TORVO_RT_FIELD(T, m_nearbyBirds, P)
        .TORVO_RT_FIELD(T, m_hasPath, P)
        .TORVO_RT_FIELD(T, m_overviewZoomRuns, P)
        .TORVO_RT_FIELD(T, m_buildViewTime, P)
        .TORVO_RT_FIELD(T, m_completionTarget, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_goalMarker, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, Update)
        .TORVO_RT_METHOD(T, OnEnable)
        .TORVO_RT_METHOD(T, OnDisable)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, OnBirdWakeUp)
        .TORVO_RT_METHOD(T, OnKey)
        .TORVO_RT_METHOD(T, IsAtBuildView)
        .TORVO_RT_METHOD(T, IsSettled)
        .TORVO_RT_METHOD(T, get_Mode)
        .TORVO_RT_METHOD(T, get_GoalMarker)
        .TORVO_RT_METHOD(T, TakeSnapshot);
}
