#pragma once
// The project's 2D physics settings (global manager 16, class 19): gravity, solver iterations, the
// solver tunables, query options and the 2D layer collision matrix.
//
// The installed Box2D is the stock 2.4 library: its tunables are compile-time constants. The bridge
// applies what it can reach from outside the library: the skin radius of polygon shapes (set on each
// shape before its fixture is created) and the restitution threshold (set on each fixture). The
// corrections, Baumgarte factors, sleep time and tolerances stay at Box2D's values, which are the
// defaults below; a setting that asks for another value is reported once. The largest translation and
// rotation per step stay at Box2D's 2 units and 0.5π radians whatever the settings hold, so a body
// never moves more than 2 units in one step; a value other than the default is reported once.
#include <cstdint>
#include <vector>

#include "engine/core/math/Vector2.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

class Object;

// The tunables as last applied (the run-time copy of the settings the bridge reads).
struct Box2DTunables
{
    float polygonRadius = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f * 0.017453292f;
    float maxTranslation = 100.0f;
    float maxTranslationSquared = 10000.0f;
    // Until the settings are first applied the rotation cap holds 50π.
    float maxRotation = 50.0f * 3.14159265359f;
    float maxRotationSquared = (50.0f * 3.14159265359f) * (50.0f * 3.14159265359f);
    float baumgarte = 0.2f;
    float toiBaumgarte = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f * 0.017453292f;
};
Box2DTunables& GetBox2DTunables();

class Physics2DSettings : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(Physics2DSettings, GlobalGameManager, 19)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int kLayerCount = 32;

    Physics2DSettings(MemoryLabel label, CreationRegistration mode);
    ~Physics2DSettings() override {}

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int32_t awakeMode) override;

    void ApplyGravity();
    void ApplyBox2DSettings();
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    // Keeps the matrix symmetric.
    void SetIgnoreLayerCollision(int layerA, int layerB, bool ignore);
    void SetGravity(const Vector2f& gravity);

    Vector2f m_Gravity{0.0f, -9.81f};
    PPtr<Object> m_DefaultMaterial;
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_MinPenetrationForPenalty = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    // Always 32 entries once loaded: a shorter stored matrix is padded with entries of all bits set.
    std::vector<uint32_t> m_LayerCollisionMatrix;

private:
    void NormalizeLayerMatrix();
};

// The settings manager (manager context entry 16), or null.
Physics2DSettings* GetPhysics2DSettingsPtr();
Physics2DSettings& GetPhysics2DSettings();

// Registers Physics2DSettings with its class initialisation and clean-up.
void RegisterPhysics2DSettingsClassCallbacks();
