/*
 * Holds the behaviour that vehicle parts share: type names, rotation and connection codes,
 * collision handling with its sounds and dust, breaking, presses and registration with the script
 * runtime. Directions 0 to 3 run right, up, left, down, and a single connection code is a
 * direction plus one; turning and connecting both rest on that numbering. Contacts arrive through
 * OnCollisionEnter, OnCollisionStay and OnCollisionExit, which set the ground, roll and
 * contact-time state that UpdateRollingSoundBody turns into a volume. Breaking runs from Detach or
 * OnJointBreak to the contraption, which cleans up its connections. The layer numbers and the time
 * of the last dust are static, so one part's contact affects the others.
 */
#include "game/vehicle/parts/BasePart.h"

#include <array>

#include <cmath>
#include <cstring>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/parts/EnginePart.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PartStubs.h"
#include "platform/runtime/ClassBuilder.h"

namespace vehicle
{
namespace
{
// Fixed texts of the part types 0..49: stored layouts and fingerprints carry them, so they never
// change.
constexpr const char* kPartTypeNames[50] = {
    "Unknown",        "Lift",         "LiftSmall",  "LiftLarge",    "Propeller",
    "Frame",          "Wheel",        "WheelSmall", "Spring",       "Motor",
    "Driver",         "MotorSmall",   "MotorLarge", "Balloon",      "Pillar",
    "Wing",           "PowerSwitch",  "Fan",        "FrameMetal",   "Umbrella",
    "PillarMetal",    "Bellows",      "Rocket",     "Battery",      "Anchor",
    "PowerSwitchB",   "PowerSwitchC", "Sail",       "ElasticLink",  "Magnet",
    "Rope",           "Rotor",        "WideFrame",  "Tail",         "Tank",
    "Gearbox",        "Cargo",        "Parachute",  "Piston",       "Jet",
    "Grapple",        "Turbine",      "Passenger",  "TetheredLift", "Decoupler",
    "WideFrameMetal", "Toggle",       "Bomb",       "Character",    "RollingDrum",
};
} // namespace

// Gives nullptr for a type outside 0..49, so a caller must test the result before using it as
// text.
const char* PartTypeName(int32_t type)
{
    return type >= 0 && type < 50 ? kPartTypeNames[type] : nullptr;
}

// Unlike PartTypeName, a type outside 0..49 yields an empty view and not a null pointer, so the
// result can be compared or measured without a test.
std::string_view PartTypeNameView(int32_t type)
{
    // Built once, on the first call, so that the lengths are measured a single time; the views
    // point at string literals and stay valid for the whole run.
    static const auto views = []
    {
        std::array<std::string_view, 50> v{};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = kPartTypeNames[i];
        return v;
    }();
    return type >= 0 && type < 50 ? views[static_cast<size_t>(type)] : std::string_view();
}

// The inverse of PartTypeName, by an exact, case-sensitive search: "Frame" gives 5, while "frame",
// an unlisted name or a null pointer gives -1. "Unknown" is a real entry and gives 0, so test for
// failure with < 0.
int32_t PartTypeFromName(const char* name)
{
    // The null test sits in the loop condition, so a null name skips the search and falls through
    // to -1.
    for (int32_t i = 0; name != nullptr && i < 50; ++i)
        if (std::strcmp(kPartTypeNames[i], name) == 0)
            return i;
    return -1;
}
} // namespace vehicle

using namespace TorvoEngine;

// Both indices start at -1. Two parts that still hold that m_assignedIndex compare equal in
// OnCollisionEnter, which then treats them as belonging together and leaves out sound, dust and
// the impact test.
void BasePart::Ctor()
{
    m_mass = 1.0f;
    m_interactionRadius = 0.5f;
    m_availableA = true;
    m_availableB = true;
    m_connectionRule = 2;
    m_secondaryConnections = vehicle::kConnectNone;
    m_assignedIndex = -1;
    m_componentIndex = -1;
    GameBehaviour::Ctor();
}

// Folds size variants onto their plain type: LiftSmall (2) and LiftLarge (3) become Lift (1),
// MotorSmall (11) and MotorLarge (12) become Motor (9). Other types come back unchanged,
// WheelSmall (7) included, and so do numbers outside the table.
int32_t BasePart::GetBasePartType(int32_t type)
{
    if (type == 2 || type == 3)
        return 1;
    if (type == 11 || type == 12)
        return 9;
    return type;
}

// For 0..3 this is a half turn, (direction + 2) % 4: right and left swap, up and down swap. Any
// other input gives 0, which is also a real direction, so the result does not reveal bad input.
int32_t BasePart::OppositeDirection(int32_t direction)
{
    switch (direction)
    {
    case 0:
        return 2;
    case 1:
        return 3;
    case 2:
        return 0;
    case 3:
        return 1;
    default:
        return 0;
    }
}

// Tells whether a connection code covers one direction. A single code covers the direction one
// below it, so code 3 allows only direction 2 (left); the pair codes cover two opposite sides.
// kConnectNone and unknown codes allow nothing.
bool BasePart::CodeAllows(int32_t code, int32_t direction)
{
    switch (code)
    {
    case vehicle::kConnectAll:
        return true;
    case 1:
    case 2:
    case 3:
    case 4:
        return direction == code - 1;
    case vehicle::kConnectHorizontal:
        return direction == 0 || direction == 2;
    case vehicle::kConnectVertical:
        return direction == 1 || direction == 3;
    default:
        return false;
    }
}

// Rotations 4..7 act like 0..3 on single codes: the remainder by 4 folds the diagonal steps back.
int32_t BasePart::RotateConnectionCode(int32_t code)
{
    // Turns a part's own connection code into the code it has after m_rotation and then the flip.
    // The order matters: the flip mirrors what the turn produced, not the original side.
    int32_t result = code;
    // These two look the same from every side, and they must leave here because the remainder
    // formula below is only meant for single codes.
    if (code == vehicle::kConnectAll || code == vehicle::kConnectNone)
        return code;
    // Only an odd quarter turn swaps a horizontal pair with a vertical one. Half turns map a pair
    // onto itself, and the diagonal rotations 4..7 leave a pair as it was.
    const bool quarter = m_rotation == 1 || m_rotation == 3;
    if (code == vehicle::kConnectHorizontal)
        result = quarter ? vehicle::kConnectVertical : vehicle::kConnectHorizontal;
    else if (code == vehicle::kConnectVertical)
        result = quarter ? vehicle::kConnectHorizontal : vehicle::kConnectVertical;
    else
        result = (code + m_rotation - 1) % 4 + 1;
    // Mirroring exchanges right and left alone. Up, down and the pair codes are their own mirror
    // image and pass through.
    if (m_flipped)
    {
        if (result == vehicle::kConnectRight)
            result = vehicle::kConnectLeft;
        else if (result == vehicle::kConnectLeft)
            result = vehicle::kConnectRight;
    }
    return result;
}

// Counts the quarter turns, 0 to 3, that bring code `have` onto code `want`. Codes 0 and 7 on
// either side need no turn.
int32_t BasePart::ConnectionTurns(int32_t have, int32_t want)
{
    if (have == 0 || have == 7 || want == 0 || want == 7)
        return 0;
    // A pair repeats after half a turn, so it needs either no turn or one. A vertical pair has to
    // turn for the sideways codes 1, 3 and 5, a horizontal pair for 2, 4 and 6.
    if (have == vehicle::kConnectVertical)
        return want == 1 || want == 3 || want == 5 ? 1 : 0;
    if (have == vehicle::kConnectHorizontal)
        return want == 2 || want == 4 || want == 6 ? 1 : 0;
    // Adding 4 keeps the remainder from going negative: from 4 to 1 gives (1 - 4 + 4) % 4 = 1
    // turn, from 1 to 4 gives 3. A pair as the target counts like its first side, 5 like 1 and 6
    // like 2.
    return (want - have + 4) % 4;
}

// Rotations 0..3 are the quarter turns and 4..7 the diagonals 45 degrees past them, so rotation 4
// + n stands at n * 90 + 45 degrees. The order is therefore not ascending by angle, and comparing
// two rotation numbers does not compare their angles. Anything outside 0..7 counts as unturned.
float BasePart::RotationAngle(int32_t rotation)
{
    static constexpr float kAngles[8] = {0.0f, 90.0f, 180.0f, 270.0f, 45.0f, 135.0f, 225.0f, 315.0f};
    return rotation >= 0 && rotation < 8 ? kAngles[rotation] : 0.0f;
}

// Direction 1 has no case of its own: it shares the default, so up is also the answer for a number
// outside 0..3.
Vector3 BasePart::DirectionVector(int32_t direction)
{
    switch (direction)
    {
    case 0:
        return Vector3::get_right();
    case 2:
        return -Vector3::get_right();
    case 3:
        return -Vector3::get_up();
    default:
        return Vector3::get_up();
    }
}

// Works from the stored codes without applying m_rotation, so the count is measured from the
// unturned part and not from its present position. A part without primary connections is oriented
// by its secondary ones.
int32_t BasePart::GetTurnsToFaceBody(int32_t code)
{
    const int32_t have = m_connections == vehicle::kConnectNone ? m_secondaryConnections : m_connections;
    return ConnectionTurns(have, code);
}

// Replaces the whole local rotation, as set_Flipped does, so whichever of the two ran last decides
// how the transform stands. An index outside 0..7 is still stored in m_rotation although the
// transform shows 0 degrees.
void BasePart::SetRotationBody(int32_t rotation)
{
    m_rotation = rotation;
    get_transform()->set_localRotation(
        Quaternion::AngleAxis(RotationAngle(rotation), Vector3::get_forward()));
}

// Steps the angle down by 90 degrees, or by 45 for a part that can stand diagonally. The turn goes
// through the virtual SetRotation, so a part kind with its own version takes part in it. A
// rotation outside 0..7 is left alone.
void BasePart::RotateClockwise()
{
    // Indexed by the current rotation. The diagonal table works together with the r - 4 step
    // below: from 0 a part goes 7, 3, 6, 2, 5, 1, 4 and back to 0, which is 315, 270, 225 degrees
    // and so on down.
    static constexpr int32_t kQuarter[4] = {3, 0, 1, 2};
    static constexpr int32_t kDiagonal[4] = {7, 4, 5, 6};
    const int32_t r = m_rotation;
    if (r >= 0 && r < 4)
        SetRotation(m_canRotateDiagonally ? kDiagonal[r] : kQuarter[r]);
    else if (r >= 4 && r < 8)
        SetRotation(r - 4);
}

// Turns the part half way round the up axis, so it is seen mirrored without a negative scale.
// m_rotation keeps its value and still enters RotateConnectionCode. OnFlipChanged comes last, when
// both the flag and the transform are already up to date.
void BasePart::set_Flipped(bool value)
{
    m_flipped = value;
    get_transform()->set_localRotation(value ? Quaternion::AngleAxis(180.0f, Vector3::get_up())
                                             : Quaternion::get_identity());
    OnFlipChanged();
}

// Keeps the back reference in step: the partner's m_linkedBy names this part, which is how
// IgnoreCollisionsWith reaches the other end of a link.
void BasePart::set_LinkedPart(BasePart* value)
{
    m_linkedPart = value;
    if (value != nullptr)
        value->m_linkedBy = this;
}

// A part without a feature list has no features, so callers need no null test of their own.
bool BasePart::HasFeature(rt::String* feature)
{
    return m_features != nullptr && m_features->Contains(feature);
}

// A null parent means the part's own transform. The result is null when no child has that name.
GameObject* BasePart::FindChildObject(const char* name, Transform* parent)
{
    Transform* child = (parent != nullptr ? parent : get_transform())->FindChild(rt::StringNew(name));
    return child != nullptr ? child->get_gameObject() : nullptr;
}

// Sets the signs outright instead of multiplying by -1, so repeated calls with the same flags
// change nothing more: x = -2 with negateX false becomes 2 and stays 2. The z scale is untouched.
void BasePart::SetScaleSigns(Transform* t, bool negateX, bool negateY)
{
    const Vector3 s = t->get_localScale();
    t->set_localScale(
        Vector3{negateX ? -std::fabs(s.x) : std::fabs(s.x), negateY ? -std::fabs(s.y) : std::fabs(s.y), s.z});
}

Vector3 BasePart::get_Position()
{
    return get_transform()->get_position();
}

void BasePart::InitializeComponentBody()
{
    // The layer numbers are static and are written again by each part that initialises.
    // ResolveContactLayers covers a contact that comes earlier.
    m_cachedComponent = get_CachedCollider();
    m_initialized = true;
    s_groundLayer = vehicle::physics::NameToLayer(kGroundLayer);
    s_secondLayer = vehicle::physics::NameToLayer(kSecondLayer);
}

// The part's own depth is dropped but the z of the point still counts, so a point on the z = 0
// plane gives the plain distance in the picture. The border belongs to the reach: with the default
// radius of 0.5, a point exactly 0.5 away is within it.
bool BasePart::IsWithinReachBody(Vector3 point)
{
    const Vector3 p = get_transform()->get_position();
    const Vector3 d = Vector3{p.x, p.y, 0.0f} - point;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) <= m_interactionRadius;
}

// Hands the achievement manager one condition per key, each bound to this reporter, so m_count
// must be set before the call. Without a key list or an achievement manager it does nothing, and
// it does not create the manager.
void ThresholdReporter::Report(rt::List<rt::String*>* keys)
{
    if (keys == nullptr || !Singleton<AchievementManager>::IsInstantiated())
        return;
    AchievementManager* achievements = Singleton<AchievementManager>::get_Instance();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
        achievements->ReportProgressIfTracked(
            keys->get_Item(i), rt::NewDelegate<AchievementCondition, &ThresholdReporter::IsReached>(this), 100.0);
}

void ThresholdReporter::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ThresholdReporter>(image, game::kGameNamespace, "ThresholdReporter",
                                        rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ThresholdReporter, m_count, rt::FieldAttr::Public)
        .constructor<&ThresholdReporter::Ctor>()
        .TORVO_RT_METHOD(ThresholdReporter, IsReached)
        .TORVO_RT_METHOD(ThresholdReporter, Report);
}

void BasePart::CountBreakage()
{
    CountTowardAchievements(kBreakageCounterKey, kBreakageAchievements);
}

// Raises a stored counter by one and offers the new count to three achievements. Outside a session
// in the fourth mode nothing is counted, so the stored number covers that mode alone.
void BasePart::CountTowardAchievements(const char* counterKey, const char* const (&achievements)[3])
{
    if (!GameSession::IsInstantiated() || !GameSession::get_Instance()->get_IsMode4())
        return;
    rt::String* key = rt::StringNew(counterKey);
    const int32_t count = GameProgress::GetInt(key, 0, 1, nullptr) + 1;
    // Stored before the report, so the saved counter already includes this event when the
    // achievements are looked at.
    GameProgress::SetInt(key, count, 1);
    // A fresh reporter for each event keeps its own count, so a condition from an earlier event
    // cannot see a later number.
    auto* reporter = rt::NewObject<ThresholdReporter>();
    reporter->m_count = count;
    auto* keys = rt::NewObject<rt::List<rt::String*>>();
    for (const char* achievement : achievements)
        keys->Add(rt::StringNew(achievement));
    reporter->Report(keys);
}

// Switches off collisions between this part and another object, and does the same for the part
// that links to this one, so that neither end of a link strikes the object. Nothing happens when
// either collider is gone or the other object is inactive.
void BasePart::IgnoreCollisionsWith(GameObject* other)
{
    Component* own = get_CachedCollider();
    if (!IsLive(own) || !IsLive(other) || !other->get_activeInHierarchy())
        return;
    auto* otherCollider = other->GetComponent<Collider>();
    if (!IsLive(otherCollider))
        return;
    vehicle::physics::IgnoreCollision(own, otherCollider);
    if (IsLive(m_linkedBy) && IsLive(m_linkedBy->get_CachedCollider()))
        vehicle::physics::IgnoreCollision(m_linkedBy->get_CachedCollider(), otherCollider);
}

// The breakage is counted and the contraption's clean-up started in every case; withEffects
// decides only about the sound and the visual effect.
void BasePart::Detach(bool withEffects)
{
    CountBreakage();
    // The coroutine is started on the contraption because a coroutine ends with the behaviour that
    // owns it, and this part may be removed before the clean-up is through.
    if (IsLive(m_contraption))
        m_contraption->StartCoroutine(m_contraption->RemoveBrokenConnections(true));
    if (!withEffects)
        return;
    PlayDetachSound(this);
    // The effect goes behind the part, against its motion, through the level's effect pools, turned a
    // little about forward so that no two look alike.
    auto* data = rt::As<GameData>(get_GameData());
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (data == nullptr || !IsLive(effects))
        return;
    // The driver and the frame type have an effect of their own; the other types share the general
    // one.
    GameObject* prefab = m_partType == vehicle::kTypeDriver || m_partType == vehicle::kTypeFrame
                             ? data->m_detachEffectCore
                             : data->m_detachEffect;
    if (!IsLive(prefab))
        return;
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    // Only the direction of motion matters, not the speed: a velocity of (3, 4, 0) normalises to
    // (0.6, 0.8, 0) and moves the effect by (-1.2, -1.6, 0). Without a live body the effect stays
    // at the part.
    const Vector3 away = IsLive(body) ? body->get_velocity().get_normalized() * -2.0f : Vector3{0, 0, 0};
    const Vector3 at = get_Position() + away + Vector3{0.0f, 0.0f, -10.0f};
    const Quaternion turn =
        Quaternion::AngleAxis(Random::Range(-kDetachTurn, kDetachTurn), Vector3::get_forward());
    effects->SpawnObject(prefab, false, at.x, at.y, at.z, turn);
}

namespace
{
// Reduces an audio manager that the engine regards as null to a plain nullptr, so that callers can
// use an ordinary pointer test.
GameAudioManager* Audio()
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    return Object::RtIsNull(audio) ? nullptr : audio;
}
} // namespace

// Chooses between a light and a heavy sound by how hard the contact strikes along its normal, and
// plays it at the contact point. Material classes other than 1 and 2 have no lists and stay silent
// unless the part is an engine part.
void BasePart::PlayImpactSound(BasePart* part, Collision* collision)
{
    if (!IsLive(part) || collision == nullptr)
        return;
    // A cheap early exit: the share along a normal of unit length cannot exceed the full relative
    // speed, so slow contacts need no look at the contact list.
    const Vector3 relative = collision->get_relativeVelocity();
    if (relative.get_magnitude() < kImpactSoundSpeed)
        return;
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr)
        return;
    const int32_t material = part->m_materialClass;
    rt::List<GameObject*>* light = material == 1   ? data->m_impactLightA
                                   : material == 2 ? data->m_impactLightB
                                                   : nullptr;
    rt::List<GameObject*>* heavy = material == 1   ? data->m_impactHeavyA
                                   : material == 2 ? data->m_impactHeavyB
                                                   : nullptr;
    // The engine parts (types 16, 25 and 26) have the third impact set: their one list serves light
    // and heavy impacts alike, whatever the material class, and their metal block strikes half again
    // as hard.
    float factor = 1.0f;
    if (rt::As<EnginePart>(this) != nullptr)
    {
        light = heavy = data->m_impactSoundsC;
        factor = kThirdSetImpactFactor;
    }
    if (light == nullptr && heavy == nullptr)
        return;
    rt::Array<ContactPoint>* contacts = collision->get_contacts();
    float strength = 0.0f;
    // The part's position is only the starting value; a contact that raises the strength replaces
    // it.
    Vector3 point = get_Position();
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length(); ++i)
    {
        // Only motion along the normal counts. Sliding along a surface gives a product near zero,
        // so a fast but grazing contact can pass the speed test above and still make no sound.
        const float d = Vector3::Dot(relative, (*contacts)[i].get_normal());
        if (d > strength)
        {
            strength = factor * d;
            point = (*contacts)[i].get_point();
        }
    }
    GameAudioManager* audio = Audio();
    if (audio == nullptr)
        return;
    // A heavy impact keeps the volume its source comes with. A light one is scaled by strength:
    // where 6 still counts as light, it gives (6 - 2) * 0.125 = 0.5.
    if (strength > kHeavyImpact)
        audio->SpawnRandomAt(heavy, point);
    else if (strength > kImpactSoundSpeed)
        if (GameObject* source = audio->SpawnRandomAt(light, point))
            audio->SetSourceVolume(source, (strength - 2.0f) * 0.125f);
}

// Picks the sound by material class; classes other than 1 and 2 have no list and detach silently.
void BasePart::PlayDetachSound(BasePart* part)
{
    auto* data = rt::As<GameData>(get_GameData());
    if (!IsLive(part) || data == nullptr)
        return;
    const int32_t material = part->m_materialClass;
    rt::List<GameObject*>* sounds = material == 1   ? data->m_detachSoundsA
                                    : material == 2 ? data->m_detachSoundsB
                                                    : nullptr;
    if (GameAudioManager* audio = Audio(); audio != nullptr && sounds != nullptr)
        audio->SpawnRandomAt(sounds, part->get_Position());
}

namespace
{
// Leads from the stored component to its game object and yields null once that component has been
// destroyed, so a loop that ended elsewhere counts as absent.
GameObject* RollingObject(Component* source)
{
    return BasePart::IsLive(source) ? source->get_gameObject() : nullptr;
}
} // namespace

// Replaces any running loop, so a part holds one at most. The reference is cleared before the
// checks, which means a start that fails leaves the part without a loop and not with a destroyed
// one.
void BasePart::StartRollingSound()
{
    if (GameObject* old = RollingObject(m_rollingSound))
        Object::Destroy(old);
    m_rollingSound = nullptr;
    auto* data = rt::As<GameData>(get_GameData());
    GameAudioManager* audio = Audio();
    if (data == nullptr || audio == nullptr)
        return;
    GameObject* source = audio->SpawnRandomAttached(data->m_rollingSounds, get_transform());
    if (source == nullptr)
        return;
    // The loop's object stands for its audio source.
    m_rollingSound = source->get_transform();
    // The loop begins silent; UpdateRollingSoundBody sets the audible volume right after starting
    // it.
    audio->SetSourceVolume(source, 0.0f);
}

// Reads 0 when there is no loop or no audio manager, the same value as for a silent loop.
float BasePart::get_RollingVolume()
{
    GameObject* source = RollingObject(m_rollingSound);
    GameAudioManager* audio = Audio();
    return source != nullptr && audio != nullptr ? audio->GetSourceVolume(source) : 0.0f;
}

// Starts the loop when the part first rolls and from then on only moves its volume. When rolling
// stops the loop is faded and kept, so the next roll can use it again.
void BasePart::UpdateRollingSoundBody()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
        return;
    const float speed = body->get_velocity().get_magnitude();
    // Both conditions are needed: a part flying fast is not rolling, and one resting on the
    // surface should not sound. The speed must exceed 1 unit per second.
    const bool rolling = speed > 1.0f && m_touchingRollSurface;
    if (rolling && RollingObject(m_rollingSound) == nullptr)
        StartRollingSound();
    // The audio manager is looked up only for a loop that exists.
    GameObject* source = RollingObject(m_rollingSound);
    GameAudioManager* audio = source != nullptr ? Audio() : nullptr;
    // Also reached when StartRollingSound could not make a loop, since a missing source leaves
    // audio null.
    if (audio == nullptr)
        return;
    if (rolling)
    {
        // Volume grows with speed up to 10: a speed of 5 gives half of kRollingVolume, 10 or more
        // gives all of it.
        audio->SetSourceVolume(source, Mathf::Clamp(speed, 1.0f, 10.0f) / 10.0f * kRollingVolume);
        return;
    }
    // The contact time is refreshed by OnCollisionStay, so the fade counts from the last moment of
    // touch. It falls linearly, reaching half of kRollingVolume after half of kRollingFade, and
    // from kRollingSilence on the volume is exactly 0.
    const float since = Time::get_time() - m_lastContactTime;
    const float volume =
        since < kRollingSilence ? Mathf::Clamp01(since / -kRollingFade + 1.0f) * kRollingVolume : 0.0f;
    audio->SetSourceVolume(source, volume);
}

namespace
{
// The contact layers, resolved when a contact comes before any part kind's initialisation did.
void ResolveContactLayers()
{
    // A negative number stands for not yet resolved. A name whose lookup gave a negative result is
    // therefore tried again at the next contact.
    if (BasePart::s_groundLayer < 0)
        BasePart::s_groundLayer = vehicle::physics::NameToLayer(BasePart::kGroundLayer);
    if (BasePart::s_secondLayer < 0)
        BasePart::s_secondLayer = vehicle::physics::NameToLayer(BasePart::kSecondLayer);
}

// Tags compared by name: an object without the tag (or a level without it defined) simply lacks it.
bool HasTag(GameObject* object, const char* tag)
{
    rt::String* name = object->get_tag();
    return name != nullptr && rt::StringToUtf8(name) == tag;
}

// Either mark is enough. While the ground layer is unresolved its negative number matches no
// object, and the tag alone decides.
bool IsGround(GameObject* object)
{
    return object->get_layer() == BasePart::s_groundLayer || HasTag(object, BasePart::kGroundTag);
}
} // namespace

// Looks for the first contact with a dust-tagged collider, spawns the dust and returns the index
// of that contact, or -1. OnCollisionEnter needs the index to measure the impact at the same
// contact.
int32_t BasePart::RaiseDust(Collision* collision)
{
    // The time is shared by all parts, so a vehicle landing on many parts at once raises one cloud
    // per kDustInterval and not one per part. A contact inside the interval returns -1 even on
    // dusty ground.
    const float now = Time::get_time();
    if (now - s_lastDustTime <= kDustInterval)
        return -1;
    if (!IsLive(rt::As<Rigidbody>(GetCachedComponent())))
        return -1;
    rt::Array<ContactPoint>* contacts = collision->get_contacts();
    int32_t dusty = -1;
    for (int32_t i = 0; contacts != nullptr && i < contacts->Length() && dusty < 0; ++i)
    {
        Collider* other = (*contacts)[i].GetSecondCollider();
        if (IsLive(other) && HasTag(other->get_gameObject(), kDustTag))
            dusty = i;
    }
    if (dusty < 0)
        return -1;
    // Set as soon as a dusty contact is found. The index is returned even if the effect cannot be
    // spawned, so a lacking effect does not suppress the impact test.
    s_lastDustTime = now;
    auto* data = rt::As<GameData>(get_GameData());
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (data != nullptr && IsLive(effects) && IsLive(data->m_dustEffect))
    {
        const Vector3 at = get_Position() - Vector3::get_forward();
        effects->SpawnObject(data->m_dustEffect, false, at.x, at.y, at.z);
    }
    return dusty;
}

// Takes the body's velocity at the contact point, which includes its spin, and keeps the share
// along the normal. An index out of range or a missing body gives 0, which cannot exceed the
// positive threshold the caller requires.
float BasePart::ImpactSpeed(Collision* collision, int32_t index)
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    rt::Array<ContactPoint>* contacts = collision->get_contacts();
    if (!IsLive(body) || contacts == nullptr || index < 0 || index >= contacts->Length())
        return 0.0f;
    const ContactPoint& contact = (*contacts)[index];
    return Vector3::Dot(body->GetPointVelocity(contact.get_point()), contact.get_normal());
}

// The ground flags are set before the test for a related part, and that test comes before sound
// and dust, so parts sharing an m_assignedIndex do not clatter against each other.
void BasePart::OnCollisionEnter(Collision* collision)
{
    GameObject* other = collision != nullptr ? collision->get_gameObject() : nullptr;
    if (!IsLive(other))
        return;
    ResolveContactLayers();
    if (IsGround(other))
    {
        // The contraption's ground contact is raised only by a part still attached to the core; a
        // piece that has broken off sets just its own flag below.
        if (IsLive(m_contraption) && m_contraption->IsAttachedToCore(this, get_CachedCollider()))
        {
            m_lastContactTime = Time::get_time();
            m_contraption->set_AttachedGroundContact(true);
        }
        m_touchingGround = true;
    }
    BasePart* otherPart = other->GetComponent<BasePart>();
    if (IsLive(otherPart) && otherPart->m_assignedIndex == m_assignedIndex)
        return;
    // Each new contact with something outside the part's own group decides this afresh, so
    // touching an object without the tag ends the rolling state.
    m_touchingRollSurface = HasTag(other, kRollSurfaceTag);
    PlayImpactSound(this, collision);
    // The impact test belongs to the dust: it runs only for a contact that raised dust, and measures
    // the speed at that contact.
    const int32_t dusty = RaiseDust(collision);
    if (dusty < 0)
        return;
    // A threshold of 0 or less turns the test off. m_impactReported limits OnImpact to one call
    // for a part, however many hard contacts follow.
    if (m_impactThreshold > 0.0f && !m_impactReported && ImpactSpeed(collision, dusty) > m_impactThreshold)
    {
        OnImpact();
        m_impactReported = true;
    }
}

// Runs for as long as the contact lasts and keeps m_lastContactTime current, so the rolling fade
// cannot begin while the part lies on one of the two layers. Only layers count here; the ground
// tag is not consulted.
void BasePart::OnCollisionStay(Collision* collision)
{
    GameObject* other = collision != nullptr ? collision->get_gameObject() : nullptr;
    if (!IsLive(other))
        return;
    ResolveContactLayers();
    const int32_t layer = other->get_layer();
    if (layer != s_groundLayer && layer != s_secondLayer)
        return;
    m_lastContactTime = Time::get_time();
    if (IsLive(m_contraption))
        m_contraption->StampComponentContact(this);
}

void BasePart::OnCollisionExit(Collision* collision)
{
    GameObject* other = collision != nullptr ? collision->get_gameObject() : nullptr;
    if (!IsLive(other))
        return;
    ResolveContactLayers();
    // Entry sets the roll flag by tag, while exit clears it by layer, so a surface with the tag
    // also needs the second layer for its exit to be noticed.
    if (other->get_layer() == s_secondLayer)
        m_touchingRollSurface = false;
    if (IsGround(other))
        m_touchingGround = false;
}

void BasePart::OnJointBreak(float force)
{
    (void)force;
    // The engine destroys the broken joint right after this message. As with a detached part, the
    // vehicle's clean-up runs on the next frame (until then queries answer from the old components); it
    // is a delayed call rather than a coroutine, whose script wrapper would outlive the run.
    if (!IsLive(m_contraption))
        return;
    // The parts are marked at once, while the clean-up itself waits for the delay. Invoke finds
    // its target by name, so the text must match the contraption's method, and the compiler will
    // not report a mismatch after a rename.
    m_contraption->MarkPartsDetached();
    m_contraption->Invoke(RT_STR("RemoveBrokenConnectionsNow"), kCleanUpDelay);
}

// A part that connects only on certain sides may end up facing no neighbour after a turn; the
// contraption then orients it. Parts that connect everywhere or nowhere skip this.
// OnConnectionChanged follows in every case, after any such correction.
void BasePart::OnRotatedBody()
{
    if (m_connections != vehicle::kConnectAll && m_connections != vehicle::kConnectNone &&
        m_contraption != nullptr && !m_contraption->IsConnectedForCode(this, GetConnections()))
        m_contraption->AutoOrientPart(this);
    OnConnectionChanged();
}

// Reuses a live rigidbody and adds one only when none is there, so calling it again resets the
// settings without creating a second body.
void BasePart::CreateRigidbodyBody()
{
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    if (!IsLive(body))
    {
        body = get_gameObject()->AddComponent<Rigidbody>();
        m_rigidbody = body;
    }
    body->set_constraints(static_cast<RigidbodyConstraints>(56));
    body->set_mass(m_mass);
    body->set_drag(0.2f);
    body->set_angularDrag(0.05f);
    body->set_useGravity(true);
    body->set_interpolation(RigidbodyInterpolation::Interpolate);
    const int32_t building = vehicle::physics::NameToLayer(vehicle::physics::kBuildingLayer);
    const int32_t running = vehicle::physics::NameToLayer(vehicle::physics::kVehicleLayer);
    const int32_t layer = get_gameObject()->get_layer();
    // Only objects on the building or the running layer are moved to the running layer; a part
    // placed on some other layer keeps it. The loop reaches direct children and nothing deeper.
    if (layer >= 0 && (layer == building || layer == running))
    {
        get_gameObject()->set_layer(running);
        Transform* t = get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            t->GetChild(i)->get_gameObject()->set_layer(running);
    }
}

// Without a level manager presses are allowed, so parts also react outside a level; with one, only
// while the level is running.
bool BasePart::PressesAllowed()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return !Object::op_Implicit(level) || level->get_GameState() == LevelState::Running;
}

// A button has no position, so HandlePress gets false and a zero vector: the flag tells it not to
// read the point.
void BasePart::PressFromButton()
{
    if (!PressesAllowed())
        return;
    OnPress();
    HandlePress(false, Vector3{0, 0, 0});
}

// The counterpart of PressFromButton for a press at a known place. In both, OnPress comes before
// HandlePress, and neither runs when presses are not allowed.
void BasePart::PressAt(Vector3 point)
{
    if (!PressesAllowed())
        return;
    OnPress();
    HandlePress(true, point);
}

// Adds the component only inside a level and only for a part that carries the keyword. It does not
// look for one added earlier, so it is meant to run once per part.
void BasePart::ApplyLevelFeature()
{
    if (!Object::op_Implicit(get_LevelController()) || !HasFeature(rt::StringNew(kLevelFeatureKeyword)))
        return;
    LevelFeature* feature = get_gameObject()->AddComponent<LevelFeature>();
    if (Object::op_Implicit(feature))
        feature->Initialize();
}

namespace
{
// An effect prefab's copy as a child of the part, `back` units behind it, unturned.
GameObject* AttachEffect(BasePart* part, GameObject* prefab, float back)
{
    if (!Object::op_Implicit(prefab))
        return nullptr;
    Transform* own = part->get_transform();
    auto* effect = rt::As<GameObject>(Object::Instantiate(prefab, own->get_position(), own->get_rotation()));
    if (!Object::op_Implicit(effect))
        return nullptr;
    Transform* t = effect->get_transform();
    // Parenting keeps the world placement, so the local position and rotation have to be set after
    // it; set before, they would be converted into something else.
    t->set_parent(own);
    t->set_localPosition(Vector3::get_back() * back);
    t->set_localRotation(Quaternion::get_identity());
    return effect;
}
} // namespace

// Adds up to two kinds of decoration: a sparkle for the matching feature, and a highlight when
// this is the kind of part the level asks for. The sparkle needs no level, the highlight does.
void BasePart::OnPartSelectedBody()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr)
        return;
    rt::String* sparkleKeyword = rt::StringNew(kSparkleKeyword);
    const int32_t count = m_features != nullptr ? m_features->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!rt::StringEquals(m_features->get_Item(i), sparkleKeyword))
            continue;
        if (GameObject* sparkle = AttachEffect(this, data->m_sparkleEffect, 0.1f))
            if (auto* particles = sparkle->GetComponent<ParticleSystem>(); Object::op_Implicit(particles))
                particles->set_startDelay(Random::Range(0.0f, kSparkleDelayMax));
    }
    auto* level = rt::As<LevelManager>(get_LevelController());
    BasePart* required = RequiredPartKind::s_part;
    if (!Object::op_Implicit(level) || level->get_GameModeData() == nullptr || !Object::op_Implicit(required))
        return;
    // Type and group must both agree, so another variant of the same part type is not highlighted.
    if (required->m_partType == m_partType && required->m_groupKey == m_groupKey)
        AttachEffect(this, data->m_highlightEffect, 1.0f);
}

// Makes the fields and methods known to the script runtime under the names given here. Code that
// looks a member up by its text depends on these names, so renaming a C++ member also changes or
// breaks its entry.
void BasePart::RegisterClass(rt::Image* image)
{
    using B = BasePart;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // A virtual method is entered under its plain name with the function ending in Body as this
    // class's own version. Code here calls the plain name, such as SetRotation or OnPress, so that
    // a derived part's version is reached.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "BasePart",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_touchingGround, P)
        .TORVO_RT_FIELD(B, m_allowJointPreprocessing, P)
        .TORVO_RT_FIELD(B, m_canRotateDiagonally, P)
        .TORVO_RT_FIELD(B, m_coordX, P)
        .TORVO_RT_FIELD(B, m_coordY, P)
        .TORVO_RT_FIELD(B, m_mass, P)
        .TORVO_RT_FIELD(B, m_interactionRadius, P)
        .TORVO_RT_FIELD(B, m_impactThreshold, P)
        .TORVO_RT_FIELD(B, m_powerNeed, P)
        .TORVO_RT_FIELD(B, m_enginePower, P)
        .TORVO_RT_FIELD(B, m_depthOffset, P)
        .TORVO_RT_FIELD(B, m_customPartIndex, P)
        .TORVO_RT_FIELD(B, m_tier, P)
        .TORVO_RT_FIELD(B, m_availableA, P)
        .TORVO_RT_FIELD(B, m_availableB, P)
        .TORVO_RT_FIELD(B, m_features, P)
        .TORVO_RT_FIELD(B, m_lastContactTime, P)
        .TORVO_RT_FIELD(B, m_touchingRollSurface, P)
        .TORVO_RT_FIELD(B, m_rollingSound, P)
        .TORVO_RT_FIELD(B, m_materialClass, P)
        .TORVO_RT_FIELD(B, m_jointKind, P)
        .TORVO_RT_FIELD(B, m_groupKey, P)
        .TORVO_RT_FIELD(B, m_partType, P)
        .TORVO_RT_FIELD(B, m_tapAction, P)
        .TORVO_RT_FIELD(B, m_flipped, P)
        .TORVO_RT_FIELD(B, m_rotation, P)
        .TORVO_RT_FIELD(B, m_gridMinX, P)
        .TORVO_RT_FIELD(B, m_gridMaxX, P)
        .TORVO_RT_FIELD(B, m_gridMinY, P)
        .TORVO_RT_FIELD(B, m_gridMaxY, P)
        .TORVO_RT_FIELD(B, m_exclusiveCell, P)
        .TORVO_RT_FIELD(B, m_jointStrength, P)
        .TORVO_RT_FIELD(B, m_connectionRule, P)
        .TORVO_RT_FIELD(B, m_connections, P)
        .TORVO_RT_FIELD(B, m_secondaryConnections, P)
        .TORVO_RT_FIELD(B, m_contraption, P)
        .TORVO_RT_FIELD(B, m_impactReported, P)
        .TORVO_RT_FIELD(B, m_assignedIndex, P)
        .TORVO_RT_FIELD(B, m_componentIndex, P)
        .TORVO_RT_FIELD(B, m_linkedPart, P)
        .TORVO_RT_FIELD(B, m_linkedBy, P)
        .TORVO_RT_FIELD(B, m_spareReference, P)
        .TORVO_RT_FIELD(B, m_initialized, P)
        .TORVO_RT_FIELD(B, m_cachedComponent, P)
        .TORVO_RT_FIELD(B, m_environmentVelocity, P)
        .TORVO_RT_FIELD(B, m_bodyAssembled, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_tags, P)
        .TORVO_RT_FIELD(B, m_preset, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_lastDustTime, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_groundLayer, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_secondLayer, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .method<&B::GetJointStrengthBody>("GetJointStrength", V)
        .method<&B::GetMaterialClassBody>("GetMaterialClass", V)
        .method<&B::OnAssembledBody>("OnAssembled", V)
        .method<&B::OnVehicleBuiltBody>("OnVehicleBuilt", V)
        .method<&B::CanBeActivatedBody>("CanBeActivated", V)
        .method<&B::IsToggleBody>("IsToggle", V)
        .method<&B::IsActiveBody>("IsActive", V)
        .method<&B::SetPoweredBody>("SetPowered", V)
        .method<&B::GetPowerUnitsBody>("GetPowerUnits", V)
        .method<&B::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&B::GetTurnsToFaceBody>("GetTurnsToFace", V)
        .method<&B::SetRotationBody>("SetRotation", V)
        .method<&B::IsListedInRunBody>("IsListedInRun", V)
        .method<&B::AcceptsStackedPartBody>("AcceptsStackedPart", V)
        .method<&B::CanBeStackedBody>("CanBeStacked", V)
        .method<&B::GetNeighbourSupportBody>("GetNeighbourSupport", V)
        .method<&B::GetConnectionRuleBody>("GetConnectionRule", V)
        .method<&B::IsPlacementValidBody>("IsPlacementValid", V)
        .method<&B::CreateRigidbodyBody>("CreateRigidbody", V)
        .method<&B::CreateCustomJointBody>("CreateCustomJoint", V)
        .method<&B::OnRotatedBody>("OnRotated", V)
        .TORVO_RT_METHOD(B, OnJointBreak)
        .method<&B::OnImpactBody>("OnImpact", V)
        .TORVO_RT_METHOD(B, CountBreakage, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(B, OnCollisionEnter)
        .TORVO_RT_METHOD(B, OnCollisionStay)
        .TORVO_RT_METHOD(B, OnCollisionExit)
        .method<&B::OnConnectionChangedBody>("OnConnectionChanged", V)
        .method<&B::OnRemovedBody>("OnRemoved", V)
        .method<&B::OnFlipChangedBody>("OnFlipChanged", V)
        .method<&B::OnLevelStartedBody>("OnLevelStarted", V)
        .method<&B::BreakBody>("Break", V)
        .method<&B::OnPressBody>("OnPress", V)
        .method<&B::HandlePressBody>("HandlePress", V)
        .TORVO_RT_METHOD(B, PressFromButton)
        .TORVO_RT_METHOD(B, PressAt)
        .method<&B::InitializeComponentBody>("InitializeComponent", V)
        .TORVO_RT_METHOD(B, Awake)
        .method<&B::IsWithinReachBody>("IsWithinReach", V)
        .TORVO_RT_METHOD(B, get_Contraption)
        .TORVO_RT_METHOD(B, set_Contraption)
        .TORVO_RT_METHOD(B, get_AssignedIndex)
        .TORVO_RT_METHOD(B, set_AssignedIndex)
        .TORVO_RT_METHOD(B, get_ComponentIndex)
        .TORVO_RT_METHOD(B, set_ComponentIndex)
        .TORVO_RT_METHOD(B, get_LinkedPart)
        .TORVO_RT_METHOD(B, set_LinkedPart)
        .TORVO_RT_METHOD(B, get_Flipped)
        .TORVO_RT_METHOD(B, set_Flipped)
        .TORVO_RT_METHOD(B, GetConnections)
        .TORVO_RT_METHOD(B, RotateConnectionCode)
        .TORVO_RT_METHOD(B, CanConnect)
        .TORVO_RT_METHOD(B, CanConnectSecondary)
        .TORVO_RT_METHOD(B, RotateClockwise)
        .TORVO_RT_METHOD(B, HasFeature)
        .TORVO_RT_METHOD(B, ApplyLevelFeature)
        .method<&B::OnPartSelectedBody>("OnPartSelected", V)
        .TORVO_RT_METHOD(B, Update)
        .method<&B::UpdateRollingSoundBody>("UpdateRollingSound", V)
        .TORVO_RT_METHOD(B, StartRollingSound)
        .TORVO_RT_METHOD(B, get_RollingVolume)
        .TORVO_RT_METHOD(B, PlayImpactSound)
        .TORVO_RT_METHOD(B, PlayDetachSound, S)
        .method<&B::CoversSeveralCellsBody>("CoversSeveralCells", V)
        .TORVO_RT_METHOD(B, CoversCell)
        .TORVO_RT_METHOD(B, get_OwningPart)
        .TORVO_RT_METHOD(B, ProvidesPower)
        .TORVO_RT_METHOD(B, GetBasePartType, S)
        .TORVO_RT_METHOD(B, OppositeDirection, S)
        .TORVO_RT_METHOD(B, AddRotationSteps, S)
        .TORVO_RT_METHOD(B, AddRotationSteps8, S)
        .TORVO_RT_METHOD(B, ConnectionTurns, S)
        .TORVO_RT_METHOD(B, RotationAngle, S);
}
