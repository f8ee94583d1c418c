/*
 * Holds the 2D physics settings, keeps them in range and hands them to the running physics. Reset
 * and Transfer fill the fields; AfterLoad then sends the gravity to the b2World and the other
 * values, with angles in radians, to one process-wide Box2DTunables, which the particle queries
 * also read. Constants that Box2D fixes cannot follow the settings, so a differing value only
 * leads to a warning. Which layers collide is kept as a bit matrix that its setter keeps
 * symmetric. The class callbacks create the physics world and destroy it at cleanup.
 */
#include "engine/physics2d/Physics2DSettings.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"

TORVO_IMPLEMENT_CLASS(Physics2DSettings, "Physics2DSettings")

namespace
{
// All 32 bits set: a row with this value lets its layer collide with every layer.
constexpr uint32_t kAllLayers2D = 0xFFFFFFFFu;
constexpr float kDegToRad2D = 0.017453292f;

// Written by ApplyBox2DSettings and handed out by reference, so the whole process sees the values
// applied last.
Box2DTunables s_Tunables;

float ClampSetting(float v, float lo, float hi)
{
    // NaN is not clamped by comparisons; it stays and is caught where it is applied.
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// A tunable that Box2D fixes: reported once per process when a setting asks for another value.
struct FixedTunable2D
{
    const char* name;
    // A pointer to member lets one loop check all the settings in the table.
    float Physics2DSettings::*field;
    // In the unit of the setting, so angles are in degrees; the comparison happens before any
    // conversion.
    float builtIn;
    bool reported;
};
// The numbers equal the defaults in Reset, so untouched settings cause no warning. A default
// changed in one place must be changed in the other too.
FixedTunable2D s_FixedTunables[] = {
    {"m_MaxLinearCorrection", &Physics2DSettings::m_MaxLinearCorrection, 0.2f, false},
    {"m_MaxAngularCorrection", &Physics2DSettings::m_MaxAngularCorrection, 8.0f, false},
    {"m_MaxTranslationSpeed", &Physics2DSettings::m_MaxTranslationSpeed, 100.0f, false},
    {"m_MaxRotationSpeed", &Physics2DSettings::m_MaxRotationSpeed, 360.0f, false},
    {"m_BaumgarteScale", &Physics2DSettings::m_BaumgarteScale, 0.2f, false},
    {"m_BaumgarteTimeOfImpactScale", &Physics2DSettings::m_BaumgarteTimeOfImpactScale, 0.75f, false},
    {"m_TimeToSleep", &Physics2DSettings::m_TimeToSleep, 0.5f, false},
    {"m_LinearSleepTolerance", &Physics2DSettings::m_LinearSleepTolerance, 0.01f, false},
    {"m_AngularSleepTolerance", &Physics2DSettings::m_AngularSleepTolerance, 2.0f, false},
};

void Physics2DSettingsInitializeClass()
{
    // Data stored under the old field name is still accepted for the new one.
    RegisterRenamedField("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    GlobalCallbacks& global = GetGlobalCallbacks();
    auto reset = []
    {
        // Cleanup does not unregister this callback, so it may run when the world is gone and has
        // to check for null.
        if (Physics2DWorld* world = GetPhysics2DWorld())
            world->ResetIfEmpty();
    };
    // The plus sign turns the captureless lambda into a plain function pointer, which can be
    // looked up again. The check prevents a second registration if the class is initialized again.
    if (!global.afterUnloadUnusedAssets.IsRegistered(+reset))
        global.afterUnloadUnusedAssets.Register(+reset);
    Physics2DWorld::Create();
}

void Physics2DSettingsCleanupClass()
{
    Physics2DWorld::Destroy();
}
} // namespace

Box2DTunables& GetBox2DTunables()
{
    return s_Tunables;
}

Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return dynamic_instanceID_cast<Physics2DSettings>(GetManagerFromContext(kPhysics2DSettings));
}

// Dereferences without a check, so the settings manager must exist. Code that may run without it
// has GetPhysics2DSettingsPtr.
Physics2DSettings& GetPhysics2DSettings()
{
    return *GetPhysics2DSettingsPtr();
}

Physics2DSettings::Physics2DSettings(MemoryLabel label, CreationRegistration mode)
    : GlobalGameManager(label, mode)
{
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers2D);
}

void Physics2DSettings::NormalizeLayerMatrix()
{
    // Rows that are missing after loading are added as colliding with everything, and surplus rows
    // are cut. Existing rows keep their bits.
    m_LayerCollisionMatrix.resize(kLayerCount, kAllLayers2D);
}

void Physics2DSettings::Reset()
{
    Super::Reset();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<Object>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // Applies the tunables only. The gravity set above reaches the world through AfterLoad or
    // SetGravity.
    ApplyBox2DSettings();
    m_LayerCollisionMatrix.assign(kLayerCount, kAllLayers2D);
}

// Forces the fields into usable ranges but does not apply them; that is left to
// ApplyBox2DSettings.
void Physics2DSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // At least one iteration of each kind remains: 0 and negative counts become 1.
    m_VelocityIterations = std::max(1, m_VelocityIterations);
    m_PositionIterations = std::max(1, m_PositionIterations);
    for (float* v :
         {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
          &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
          &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *v = ClampSetting(*v, 0.0001f, 1000000.0f);
    // Has a lower ceiling than the others because it becomes polygonRadius, a length in world
    // units.
    m_MinPenetrationForPenalty = ClampSetting(m_MinPenetrationForPenalty, 0.0001f, 1.0f);
    // Stored non-finite values would reach every shape and fixture: the defaults take their place.
    if (!std::isfinite(m_VelocityThreshold))
        m_VelocityThreshold = 1.0f;
    // The clamp has already turned infinities into 0.0001 or 1, so only NaN gets this far.
    if (!std::isfinite(m_MinPenetrationForPenalty))
        m_MinPenetrationForPenalty = 0.01f;
    NormalizeLayerMatrix();
}

// One function serves reading, writing and type trees. In binary data the order of the calls is
// the layout, so moving, adding or removing a field changes the format.
template <class TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The type tree writer spells out x and y by hand, because it has to set the compound flag on
    // the gravity node while that node is open.
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        transfer.BeginTransfer("m_Gravity", "Vector2f", &m_Gravity, 0);
        const uint32_t index = transfer.GetActiveNode().GetIndex();
        transfer.GetTree().GetNode(index).m_MetaFlag |= kMetaFlagCompoundValue;
        transfer.Transfer(m_Gravity.x, "x");
        transfer.Transfer(m_Gravity.y, "y");
        transfer.EndTransfer();
    }
    else
        transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_MinPenetrationForPenalty, "m_MinPenetrationForPenalty");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    bool versionOne = false;
    // Only transfer types that offer IsVersion can meet old data; for the others the check is not
    // compiled and the current names are used.
    if constexpr (requires { transfer.IsVersion(1); })
        versionOne = transfer.IsVersion(1);
    if (versionOne)
    {
        // Version 1 kept the same two switches under other names, in the same order.
        transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_RaycastsStartInColliders");
    }
    else
    {
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    }
    transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
    // The three bools take single bytes, so padding is needed to bring the matrix that follows
    // back to an aligned position.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMetaFlagHidden);
    // Stored data may hold a different number of rows, so the matrix is completed right after
    // reading; writing leaves it untouched.
    if constexpr (TransferFunction::IsReading())
        NormalizeLayerMatrix();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Physics2DSettings)

void Physics2DSettings::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    NormalizeLayerMatrix();
    // Transfer only filled the fields; this call and the next put them into effect.
    ApplyGravity();
    ApplyBox2DSettings();
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // Refused as a whole if one component is NaN or infinite, so the stored gravity never takes
    // over half of a bad vector.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y))
    {
        TORVO_WARNING("2D gravity must be finite; the gravity is left as it was.");
        return;
    }
    m_Gravity = gravity;
    ApplyGravity();
}

void Physics2DSettings::ApplyGravity()
{
    Physics2DWorld* holder = GetPhysics2DWorld();
    b2World* world = holder != nullptr ? holder->GetB2World() : nullptr;
    // Without a world the value simply stays stored until a later call applies it.
    if (world == nullptr)
        return;
    // Loaded data does not pass through SetGravity, so a non-finite value is replaced here before
    // it can reach Box2D.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = Vector2f(0.0f, -9.81f);
    world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
    // Without gravity there is no new force to react to, so sleeping bodies may stay asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // Box2D does not move sleeping bodies, so those at rest would ignore the new gravity until
    // something touched them. Static and kinematic bodies and those with gravity scale 0 do not
    // react to gravity and are left alone.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
            body->SetAwake(true);
}

void Physics2DSettings::ApplyBox2DSettings()
{
    Box2DTunables& t = s_Tunables;
    t.polygonRadius = m_MinPenetrationForPenalty;
    t.velocityThreshold = m_VelocityThreshold;
    t.maxLinearCorrection = m_MaxLinearCorrection;
    // Angles are stored in degrees and applied in radians: 8 becomes about 0.14, and the rotation
    // limit of 360 becomes about 6.28, with a square of about 39.5.
    t.maxAngularCorrection = m_MaxAngularCorrection * kDegToRad2D;
    t.maxTranslation = m_MaxTranslationSpeed;
    t.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    t.maxRotation = m_MaxRotationSpeed * kDegToRad2D;
    t.maxRotationSquared = t.maxRotation * t.maxRotation;
    t.baumgarte = m_BaumgarteScale;
    t.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    t.timeToSleep = m_TimeToSleep;
    t.linearSleepTolerance = m_LinearSleepTolerance;
    t.angularSleepTolerance = m_AngularSleepTolerance * kDegToRad2D;
    for (FixedTunable2D& fixed : s_FixedTunables)
    {
        // Exact comparison is enough, since a default is the same literal as the table entry. Once
        // reported, a setting stays silent for the rest of the process, even if it changes again.
        if (fixed.reported || this->*fixed.field == fixed.builtIn)
            continue;
        fixed.reported = true;
        TORVO_WARNING(
            Format("Physics2DSettings.%s is %g; the 2D physics keeps its built-in value (the largest "
                   "move per step stays 2 units and 0.5 pi radians).",
                   fixed.name, static_cast<double>(this->*fixed.field))
                .c_str());
    }
}

// A set bit means that the layers collide, so ignored is the cleared state. For layers 3 and 5 the
// test looks at bit 32 of row 3. Invalid layers are logged and count as not ignored.
bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        TORVO_ERROR(
            Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1)
                .c_str());
        return false;
    }
    // A row not yet present counts as colliding, just as NormalizeLayerMatrix would fill it.
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void Physics2DSettings::SetIgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
        return;
    // The indexing below needs all rows to be present.
    NormalizeLayerMatrix();
    // Both directions are written, so the getter gives the same answer whichever layer comes
    // first: ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. For two equal layers the
    // second pass repeats the first without effect.
    for (auto [a, b] : {std::pair{layerA, layerB}, std::pair{layerB, layerA}})
    {
        if (ignore)
            m_LayerCollisionMatrix[a] &= ~(1u << b);
        else
            m_LayerCollisionMatrix[a] |= 1u << b;
    }
}

// The two callbacks sit in an unnamed namespace, so this function is how code elsewhere gets them
// registered.
void RegisterPhysics2DSettingsClassCallbacks()
{
    RegisterClassCallbacks(Physics2DSettings::kClassID, &Physics2DSettings::RegisterClassInfoStatic,
                           &Physics2DSettingsInitializeClass, nullptr, &Physics2DSettingsCleanupClass);
}
