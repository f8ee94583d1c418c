#pragma once
// The main settings of a particle system, stored inline in the system's record, with their clamping after
// every transfer and the conversions of older stored versions.
#include "engine/particles/MinMaxCurve.h"

#include <algorithm>
#include <cstdint>

// How the emitter's scale applies: 0 hierarchy, 1 local, 2 shape only.
enum ParticleScalingMode : int32_t
{
    kParticleScalingHierarchy = 0,
    kParticleScalingLocal = 1,
    kParticleScalingShapeOnly = 2,
};

// The version of the particle system's stored record.
constexpr int32_t kParticleSystemVersion = 4;

struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    MinMaxCurve startDelay;
    float speed = 1.0f;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    bool moveWithTransform = true;
    bool autoRandomSeed = true;
    int32_t scalingMode = kParticleScalingLocal;
    uint32_t randomSeed = 0;

    ParticleSystemSettings()
    {
        startDelay.scalar = 0.0f;
        startDelay.Rebuild();
    }

    // The clamps after every transfer.
    void Validate()
    {
        lengthInSec = std::clamp(lengthInSec, 0.1f, 100000.0f);
        // NaN fails every comparison: it reads as the smallest length.
        if (!(lengthInSec >= 0.1f))
            lengthInSec = 0.1f;
        if (!(startDelay.scalar >= 0.0f))
            startDelay.scalar = 0.0f;
        if (!(speed >= 0.0f))
            speed = 0.0f;
        if (looping && prewarm)
        {
            startDelay.minMaxState = kMinMaxScalar;
            startDelay.scalar = 0.0f;
        }
        startDelay.Rebuild();
    }

    // The fields inside the system's record (whose version the reader knows), then Validate.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

template <class TransferFunction> void ParticleSystemSettings::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        const bool safe = TransferFunction::IsSafeBinaryReader();
        transfer.Transfer(lengthInSec, "lengthInSec");
        if (safe && transfer.IsVersionAtMost(1))
        {
            // The start delay was a plain float; the curve's state stays as it was.
            transfer.Transfer(startDelay.scalar, "startDelay");
            startDelay.Rebuild();
        }
        else
            transfer.Transfer(startDelay, "startDelay");
        transfer.Transfer(speed, "speed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        transfer.Transfer(moveWithTransform, "moveWithTransform");
        transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        transfer.Align();
        if (safe && transfer.IsVersionAtMost(1))
            scalingMode = kParticleScalingShapeOnly;
        else
            transfer.Transfer(scalingMode, "scalingMode");
        int32_t seed = int32_t(randomSeed);
        transfer.Transfer(seed, "randomSeed");
        if constexpr (TransferFunction::IsReading())
        {
            // Before version 4 a stored seed of 0 meant a new seed at every restart.
            if (safe && transfer.IsVersionAtMost(3) && transfer.DidReadLastProperty())
            {
                autoRandomSeed = seed == 0;
                randomSeed = uint32_t(seed);
            }
            else
                randomSeed = uint32_t(seed);
        }
        Validate();
    }
}
