#pragma once
// The settings and eighteen modules of one particle system, in their stored order, with the one transfer
// of all of them: the settings inline, then a node per module named and typed by its class, then each
// module's clamps, and the conversion of version-1 data's inherit velocity into its module.
#include "engine/particles/ParticleSystemSettings.h"
#include "engine/particles/modules/CollisionModule.h"
#include "engine/particles/modules/ColorModule.h"
#include "engine/particles/modules/EmissionModule.h"
#include "engine/particles/modules/ExternalForcesModule.h"
#include "engine/particles/modules/InitialModule.h"
#include "engine/particles/modules/ShapeModule.h"
#include "engine/particles/modules/SizeModule.h"
#include "engine/particles/modules/SubModule.h"
#include "engine/particles/modules/UVModule.h"
#include "engine/particles/modules/VelocityModules.h"

struct ParticleSystemModules
{
    ParticleSystemSettings settings;
    InitialModule initialModule;
    ShapeModule shapeModule;
    EmissionModule emissionModule;
    SizeModule sizeModule;
    RotationModule rotationModule;
    ColorModule colorModule;
    UVModule uvModule;
    VelocityModule velocityModule;
    InheritVelocityModule inheritVelocityModule;
    ForceModule forceModule;
    ExternalForcesModule externalForcesModule;
    ClampVelocityModule clampVelocityModule;
    SizeBySpeedModule sizeBySpeedModule;
    RotationBySpeedModule rotationBySpeedModule;
    ColorBySpeedModule colorBySpeedModule;
    CollisionModule collisionModule;
    TriggerModule triggerModule;
    SubModule subModule;

    // The clamps of the modules that have them, in the order the stored form runs them.
    void ValidateModules()
    {
        initialModule.Validate();
        shapeModule.Validate();
        emissionModule.CheckConsistency();
        uvModule.CheckConsistency();
        inheritVelocityModule.Validate();
        clampVelocityModule.CheckConsistency();
        sizeBySpeedModule.CheckConsistency();
        rotationBySpeedModule.Validate();
        colorBySpeedModule.CheckConsistency();
        collisionModule.CheckConsistency();
        triggerModule.CheckConsistency();
    }

    // Re-seeds the modules that restart from the system's seed, in the order initial, emission, shape,
    // collision; the force module's generator is never re-seeded.
    void ResetSeeds()
    {
        initialModule.ResetSeed(settings);
        emissionModule.ResetSeed(settings.randomSeed);
        shapeModule.ResetSeed(settings);
        collisionModule.random.SetSeed(settings.randomSeed);
    }

    // Inside the system's record (which sets its version, kParticleSystemVersion).
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        settings.Transfer(transfer);
        transfer.Transfer(initialModule, "InitialModule");
        transfer.Transfer(shapeModule, "ShapeModule");
        transfer.Transfer(emissionModule, "EmissionModule");
        transfer.Transfer(sizeModule, "SizeModule");
        transfer.Transfer(rotationModule, "RotationModule");
        transfer.Transfer(colorModule, "ColorModule");
        transfer.Transfer(uvModule, "UVModule");
        transfer.Transfer(velocityModule, "VelocityModule");
        transfer.Transfer(inheritVelocityModule, "InheritVelocityModule");
        transfer.Transfer(forceModule, "ForceModule");
        transfer.Transfer(externalForcesModule, "ExternalForcesModule");
        transfer.Transfer(clampVelocityModule, "ClampVelocityModule");
        transfer.Transfer(sizeBySpeedModule, "SizeBySpeedModule");
        transfer.Transfer(rotationBySpeedModule, "RotationBySpeedModule");
        transfer.Transfer(colorBySpeedModule, "ColorBySpeedModule");
        transfer.Transfer(collisionModule, "CollisionModule");
        transfer.Transfer(triggerModule, "TriggerModule");
        transfer.Transfer(subModule, "SubModule");
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            ValidateModules();
            // Version-1 data kept the inherited share of the emitter velocity in the initial module.
            if (TransferFunction::IsSafeBinaryReader() && transfer.IsVersionAtMost(1) &&
                initialModule.inheritVelocity > 0.0f)
            {
                inheritVelocityModule.enabled = true;
                inheritVelocityModule.m_Curve.minMaxState = kMinMaxScalar;
                inheritVelocityModule.m_Curve.scalar = initialModule.inheritVelocity;
                inheritVelocityModule.m_Curve.Rebuild();
            }
        }
    }
};

// The sub-emitter references name the component, which holds these modules: it is complete after them.
#include "engine/particles/ParticleSystem.h"
