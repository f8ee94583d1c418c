// The base of every vehicle part: its cell on the building grid, type, variant, rotation, flip and
// connection codes, the rigid-body set-up of the running vehicle and the virtual queries the
// vehicle asks while building and assembling. Rotation values 0..3 are quarter turns, 4..7 the
// diagonal eighth turns; connection codes and grid directions are the plain ints below.
#pragma once

#include <string_view>

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"

struct Contraption;
namespace TorvoEngine
{
struct Collision;
}

// A count that reports achievement keys whose threshold it has reached.
struct ThresholdReporter : rt::Object
{
    int32_t m_count;

    void Ctor() {}
    bool IsReached(int32_t threshold) { return m_count >= threshold; }
    // Each key is reported complete through the achievement manager when it tracks the key and the
    // count reaches the key's threshold.
    void Report(rt::List<rt::String*>* keys);
    static void RegisterClass(rt::Image* image);
};

namespace vehicle
{
// ConnectionCode
enum : int32_t
{
    kConnectAll = 0,
    kConnectRight = 1,
    kConnectUp = 2,
    kConnectLeft = 3,
    kConnectDown = 4,
    kConnectHorizontal = 5,
    kConnectVertical = 6,
    kConnectNone = 7,
};
// GridDirection
enum : int32_t
{
    kDirRight = 0,
    kDirUp = 1,
    kDirLeft = 2,
    kDirDown = 3,
};
// The part types the vehicle compares.
enum : int32_t
{
    kTypeFrame = 5,
    kTypeDriver = 10,
    kTypeElasticLink = 28,
    kTypeRope = 30,
};
// The stable text of a part type (layout fingerprint and saved layouts); null outside 0..49.
const char* PartTypeName(int32_t type);
// The same name as a view (empty for an unknown type), with its length known without a scan.
std::string_view PartTypeNameView(int32_t type);
// The type of a text written by PartTypeName; -1 when the text names no type.
int32_t PartTypeFromName(const char* name);
} // namespace vehicle

struct BasePart : GameBehaviour
{
    bool m_touchingGround;
    bool m_allowJointPreprocessing;
    bool m_canRotateDiagonally;
    int32_t m_coordX;
    int32_t m_coordY;
    float m_mass;
    float m_interactionRadius;
    float m_impactThreshold;
    float m_powerNeed;
    float m_enginePower;
    float m_depthOffset;
    int32_t m_customPartIndex;
    // The collectible tier of a custom part: 0 a default part, 1 to 4 custom parts.
    int32_t m_tier;
    bool m_availableA;
    bool m_availableB;
    rt::List<rt::String*>* m_features;
    float m_lastContactTime;
    bool m_touchingRollSurface;
    TorvoEngine::Component* m_rollingSound;
    int32_t m_materialClass;
    int32_t m_jointKind;
    int32_t m_groupKey;
    int32_t m_partType;
    int32_t m_tapAction;
    bool m_flipped;
    int32_t m_rotation;
    int32_t m_gridMinX;
    int32_t m_gridMaxX;
    int32_t m_gridMinY;
    int32_t m_gridMaxY;
    bool m_exclusiveCell;
    int32_t m_jointStrength;
    int32_t m_connectionRule;
    int32_t m_connections;
    int32_t m_secondaryConnections;
    Contraption* m_contraption;
    bool m_impactReported;
    int32_t m_assignedIndex;
    int32_t m_componentIndex;
    BasePart* m_linkedPart;
    BasePart* m_linkedBy;
    rt::Object* m_spareReference;
    bool m_initialized;
    TorvoEngine::Component* m_cachedComponent;
    TorvoEngine::Vector3 m_environmentVelocity;
    // Set once assembly has given the part its body; assembly clears it for every part first, so a
    // neighbour reached again in the same assembly keeps the body it was given.
    bool m_bodyAssembled;
    // The part's tag texts (the custom part picker plays a sound for each tag it knows).
    rt::List<rt::String*>* m_tags;
    // Placed with the level's own prototype vehicle: the build screen does not pick it up.
    bool m_preset;

    static inline float s_lastDustTime = 0.0f;
    static inline int32_t s_groundLayer = -1;
    static inline int32_t s_secondLayer = -1;
    static constexpr const char* kGroundLayer = "Ground";
    static constexpr const char* kSecondLayer = "Platform";
    // The ground tag has the ground layer's name; parts rolling on objects with the roll tag roll.
    static constexpr const char* kGroundTag = kGroundLayer;
    static constexpr const char* kRollSurfaceTag = "RollSurface";
    // Level objects with the dust tag raise dust where parts strike them.
    static constexpr const char* kDustTag = "Dust";
    // At most one dust effect for all parts in this many seconds.
    static constexpr float kDustInterval = 0.25f;
    // The detach effect turns about forward by a random angle of at most this many degrees either way.
    static constexpr float kDetachTurn = 30.0f;

    void Ctor();

    // --- virtual operations (each calls the override of the object's class) ---
    int32_t GetJointStrength() { return rt::Virtual<&BasePart::GetJointStrengthBody>(this); }
    int32_t GetJointStrengthBody() { return m_jointStrength; }
    int32_t GetMaterialClass() { return rt::Virtual<&BasePart::GetMaterialClassBody>(this); }
    int32_t GetMaterialClassBody() { return m_materialClass; }
    void OnAssembled() { rt::Virtual<&BasePart::OnAssembledBody>(this); }
    void OnAssembledBody() {}
    void OnVehicleBuilt() { rt::Virtual<&BasePart::OnVehicleBuiltBody>(this); }
    void OnVehicleBuiltBody() {}
    bool CanBeActivated() { return rt::Virtual<&BasePart::CanBeActivatedBody>(this); }
    bool CanBeActivatedBody() { return false; }
    int32_t IsToggle() { return rt::Virtual<&BasePart::IsToggleBody>(this); }
    int32_t IsToggleBody() { return 0; }
    bool IsActive() { return rt::Virtual<&BasePart::IsActiveBody>(this); }
    bool IsActiveBody() { return false; }
    void SetPowered(bool on) { rt::Virtual<&BasePart::SetPoweredBody>(this, on); }
    void SetPoweredBody(bool) {}
    int32_t GetPowerUnits() { return rt::Virtual<&BasePart::GetPowerUnitsBody>(this); }
    int32_t GetPowerUnitsBody() { return m_powerNeed > 0.0f ? 1 : 0; }
    int32_t GetFacingDirection() { return rt::Virtual<&BasePart::GetFacingDirectionBody>(this); }
    int32_t GetFacingDirectionBody() { return 0; }
    int32_t GetTurnsToFace(int32_t code) { return rt::Virtual<&BasePart::GetTurnsToFaceBody>(this, code); }
    int32_t GetTurnsToFaceBody(int32_t code);
    void SetRotation(int32_t rotation) { rt::Virtual<&BasePart::SetRotationBody>(this, rotation); }
    void SetRotationBody(int32_t rotation);
    bool IsListedInRun() { return rt::Virtual<&BasePart::IsListedInRunBody>(this); }
    bool IsListedInRunBody() { return true; }
    bool AcceptsStackedPart() { return rt::Virtual<&BasePart::AcceptsStackedPartBody>(this); }
    bool AcceptsStackedPartBody() { return false; }
    bool CanBeStacked() { return rt::Virtual<&BasePart::CanBeStackedBody>(this); }
    bool CanBeStackedBody() { return false; }
    int32_t GetNeighbourSupport() { return rt::Virtual<&BasePart::GetNeighbourSupportBody>(this); }
    int32_t GetNeighbourSupportBody() { return 0; }
    int32_t GetConnectionRule() { return rt::Virtual<&BasePart::GetConnectionRuleBody>(this); }
    int32_t GetConnectionRuleBody() { return m_connectionRule; }
    bool IsPlacementValid() { return rt::Virtual<&BasePart::IsPlacementValidBody>(this); }
    bool IsPlacementValidBody() { return true; }
    void CreateRigidbody() { rt::Virtual<&BasePart::CreateRigidbodyBody>(this); }
    void CreateRigidbodyBody();
    // A joint of the part's own making to the other part; none by default.
    TorvoEngine::Component* CreateCustomJoint(BasePart* other)
    {
        return rt::Virtual<&BasePart::CreateCustomJointBody>(this, other);
    }
    TorvoEngine::Component* CreateCustomJointBody(BasePart*) { return nullptr; }
    void OnRotated() { rt::Virtual<&BasePart::OnRotatedBody>(this); }
    void OnRotatedBody();
    void OnConnectionChanged() { rt::Virtual<&BasePart::OnConnectionChangedBody>(this); }
    void OnConnectionChangedBody() {}
    void OnRemoved() { rt::Virtual<&BasePart::OnRemovedBody>(this); }
    void OnRemovedBody() {}
    void OnFlipChanged() { rt::Virtual<&BasePart::OnFlipChangedBody>(this); }
    void OnFlipChangedBody() {}
    // The running vehicle calls it on every part after assembling: the level's feature goes on.
    void OnLevelStarted() { rt::Virtual<&BasePart::OnLevelStartedBody>(this); }
    void OnLevelStartedBody() { ApplyLevelFeature(); }
    // Whether the part's footprint is more than its own cell.
    bool CoversSeveralCells() { return rt::Virtual<&BasePart::CoversSeveralCellsBody>(this); }
    bool CoversSeveralCellsBody()
    {
        return m_gridMinX != 0 || m_gridMaxX != 0 || m_gridMinY != 0 || m_gridMaxY != 0;
    }
    // The part's action when the player presses it (a button or a touch on the part).
    void OnPress() { rt::Virtual<&BasePart::OnPressBody>(this); }
    void OnPressBody() {}
    void HandlePress(bool atPoint, TorvoEngine::Vector3 point)
    {
        rt::Virtual<&BasePart::HandlePressBody>(this, atPoint, point);
    }
    void HandlePressBody(bool, TorvoEngine::Vector3) {}

    // --- plain members ---
    // The part's own working search that is about to lose its partner.
    void BeforeRemoved() {}
    bool IsAvailable() { return m_availableA && m_availableB; }
    // Whether the footprint of the part, placed with its own cell at (originX, originY), covers (x, y).
    bool CoversCell(int32_t originX, int32_t originY, int32_t x, int32_t y)
    {
        const int32_t dx = x - originX;
        const int32_t dy = y - originY;
        return dx >= m_gridMinX && dx <= m_gridMaxX && dy >= m_gridMinY && dy <= m_gridMaxY;
    }
    // The part that holds this one in its cell, else the part itself.
    BasePart* get_OwningPart() { return IsLive(m_linkedBy) ? m_linkedBy : this; }
    // Presses act only while no level runs the game or the level's state is running (6).
    static bool PressesAllowed();
    void PressFromButton();
    void PressAt(TorvoEngine::Vector3 point);
    bool get_AllowJointPreprocessing() { return m_allowJointPreprocessing; }
    Contraption* get_Contraption() { return m_contraption; }
    void set_Contraption(Contraption* value) { m_contraption = value; }
    int32_t get_AssignedIndex() { return m_assignedIndex; }
    void set_AssignedIndex(int32_t value) { m_assignedIndex = value; }
    int32_t get_ComponentIndex() { return m_componentIndex; }
    void set_ComponentIndex(int32_t value) { m_componentIndex = value; }
    BasePart* get_LinkedPart() { return m_linkedPart; }
    void set_LinkedPart(BasePart* value);
    BasePart* get_LinkedBy() { return m_linkedBy; }
    void set_LinkedBy(BasePart* value) { m_linkedBy = value; }
    TorvoEngine::Vector3 get_EnvironmentVelocity() { return m_environmentVelocity; }
    void set_EnvironmentVelocity(TorvoEngine::Vector3 value) { m_environmentVelocity = value; }
    // The name of the part's game object.
    rt::String* GetName() { return get_gameObject()->get_name(); }
    // The game object of the named child of the transform (the part's own when none is given); null
    // without one.
    TorvoEngine::GameObject* FindChildObject(const char* name, TorvoEngine::Transform* parent = nullptr);
    // The local scale's x and y made negative (by their flag) or positive; z kept (the mirrored
    // visuals of the part kinds).
    static void SetScaleSigns(TorvoEngine::Transform* t, bool negateX, bool negateY);
    bool get_Initialized() { return m_initialized; }
    void set_Initialized(bool value) { m_initialized = value; }
    bool ProvidesPower() { return m_enginePower > 0.0f; }
    bool HasFeature(rt::String* feature);
    // In a level, a part that names the level feature gets the level's feature component, set up.
    void ApplyLevelFeature();
    static constexpr const char* kLevelFeatureKeyword = "LevelFeature";
    // The part chosen on the building screen (or put down by the layout intro): a sparkle for each
    // sparkle feature it names, and the highlight when it is of the level's required part kind.
    void OnPartSelected() { rt::Virtual<&BasePart::OnPartSelectedBody>(this); }
    void OnPartSelectedBody();
    static constexpr const char* kSparkleKeyword = "Sparkle";
    // The sparkle's start delay is drawn from 0 to this many seconds, so sparkles do not blink together.
    static constexpr float kSparkleDelayMax = 2.0f;
    bool get_Flipped() { return m_flipped; }
    void set_Flipped(bool value);
    int32_t GetConnections() { return RotateConnectionCode(m_connections); }
    int32_t GetSecondaryConnections() { return RotateConnectionCode(m_secondaryConnections); }
    int32_t RotateConnectionCode(int32_t code);
    bool CanConnect(int32_t direction) { return CodeAllows(GetConnections(), direction); }
    bool CanConnectSecondary(int32_t direction) { return CodeAllows(GetSecondaryConnections(), direction); }
    void RotateClockwise();
    TorvoEngine::Vector3 get_Position();
    // Caches the part's collider, marks the part initialised and resolves the two contact layers.
    void InitializeComponent() { rt::Virtual<&BasePart::InitializeComponentBody>(this); }
    // The part's set-up at wake-up: its kind's initialisation (the building part's and the running
    // copy's alike).
    void Awake() { InitializeComponent(); }
    void InitializeComponentBody();
    // Distance from (world x, world y, 0) to the point within the interaction radius.
    bool IsWithinReach(TorvoEngine::Vector3 point) { return rt::Virtual<&BasePart::IsWithinReachBody>(this, point); }
    bool IsWithinReachBody(TorvoEngine::Vector3 point);
    // The part leaves the vehicle: the vehicle's clean-up runs one frame later, once the engine has
    // destroyed the broken joint. `Break` is `Detach` with effects.
    void Detach(bool withEffects);
    // The engine's message for a joint on this part that broke: the part detaches, so the vehicle's
    // clean-up runs and the run counts as one where parts came apart.
    void OnJointBreak(float force);
    // Less than any frame: the delayed clean-up runs in the frame after the break.
    static constexpr float kCleanUpDelay = 0.001f;
    void Break() { rt::Virtual<&BasePart::BreakBody>(this); }
    void BreakBody() { Detach(true); }
    // Fired once per part by the first impact faster than m_impactThreshold (when that is above 0).
    void OnImpact() { rt::Virtual<&BasePart::OnImpactBody>(this); }
    void OnImpactBody() {}

    // Contacts: the ground (its layer or tag) sets the touching flag and, for parts attached to the
    // driver's component, the vehicle's ground contact and the part's contact time; parts of the
    // same component end there; the roll tag marks a rolling surface; a part with a body that strikes
    // a dust-tagged object raises dust (rate-limited for all parts); a hard enough impact of a part
    // with a body fires OnImpact once. Staying on the ground or a platform stamps the contact time
    // of the part and its component; leaving clears the flags.
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void OnCollisionStay(TorvoEngine::Collision* collision);
    void OnCollisionExit(TorvoEngine::Collision* collision);
    // The dust of a contact: when the last dust of any part is more than kDustInterval old, a part with
    // a body whose contacts include a dust-tagged collider plays the game data's dust effect one unit
    // in front of it. Answers the index of that contact, or -1 when no dust was raised.
    int32_t RaiseDust(TorvoEngine::Collision* collision);
    // The impact speed at contact `index`: the body's velocity at the contact point along its normal.
    float ImpactSpeed(TorvoEngine::Collision* collision, int32_t index);

    // The sound of a contact of `part` (its material class picks the list pair of the game data; an
    // engine part, EnginePart, plays the third impact set whatever its class, its pushes counted 1.5
    // times):
    // nothing below a relative speed of 2.5; the strongest contact's push along its normal above 8
    // plays the heavy list at its point, above 2.5 the light list at volume (push - 2) x 0.125.
    void PlayImpactSound(BasePart* part, TorvoEngine::Collision* collision);
    static constexpr float kImpactSoundSpeed = 2.5f;
    static constexpr float kHeavyImpact = 8.0f;
    // How much harder an impact of a part with the third impact set counts.
    static constexpr float kThirdSetImpactFactor = 1.5f;
    // A part of material class 1 or 2 that leaves the vehicle plays one of the class's detach sounds.
    static void PlayDetachSound(BasePart* part);
    // The rolling loop: a running part faster than 1 on a rolling surface rolls louder with speed (up
    // to 0.25 at 10); off it, the loop fades out over 0.3 s after the last contact and is silent from
    // 0.4 s. Each frame through Update; nothing without a rigid body.
    void Update() { UpdateRollingSound(); }
    void UpdateRollingSound() { rt::Virtual<&BasePart::UpdateRollingSoundBody>(this); }
    void UpdateRollingSoundBody();
    // Replaces the rolling loop with a new random one from the game data, silent at first.
    void StartRollingSound();
    // The volume the rolling loop was last given (0 without one).
    float get_RollingVolume();
    static constexpr float kRollingVolume = 0.25f;
    static constexpr float kRollingFade = 0.3f;
    static constexpr float kRollingSilence = 0.4f;

    // A detached part counts one breakage in a level played in the level mode; the count reports the
    // three breakage achievements as it reaches each of their thresholds.
    static void CountBreakage();
    // In a level played in the level mode: one more on the progress counter under the key, and the
    // achievements reported as the count reaches each of their thresholds.
    static void CountTowardAchievements(const char* counterKey, const char* const (&achievements)[3]);
    // Stops the other object's collider (when it is active and has one) from touching this part and the
    // part that holds it in its cell (the heads of the piston and the grapple).
    void IgnoreCollisionsWith(TorvoEngine::GameObject* other);
    static constexpr const char* kBreakageCounterKey = "parts_broken";
    static constexpr const char* kBreakageAchievements[3] = {"achievement_break_1", "achievement_break_2",
                                                             "achievement_break_3"};

    static int32_t GetBasePartType(int32_t type);
    static int32_t DirectionFromCode(int32_t code) { return code - 1; }
    static bool IsSingleDirection(int32_t code) { return code >= 1 && code <= 4; }
    static int32_t OppositeDirection(int32_t direction);
    static bool CodeAllows(int32_t code, int32_t direction);
    static int32_t AddRotationSteps(int32_t rotation, int32_t steps) { return (rotation + steps) % 4; }
    static int32_t AddRotationSteps8(int32_t rotation, int32_t steps) { return (rotation + steps) % 8; }
    static int32_t ConnectionTurns(int32_t have, int32_t want);
    static float RotationAngle(int32_t rotation);
    static TorvoEngine::Vector3 DirectionVector(int32_t direction);
    static bool IsLive(TorvoEngine::Object* o) { return TorvoEngine::Object::op_Implicit(o); }

    static void RegisterClass(rt::Image* image);
};
