#pragma once
// EmissionModule: how many particles a system (or a birth sub-emitter following a parent particle)
// creates in a step: at a rate per second or per unit of distance travelled, with the fractional particle
// carried between calls, plus up to four bursts at fixed times of the loop.
#include "engine/particles/MinMaxCurve.h"
#include "engine/particles/ParticleRandom.h"
#include "engine/particles/modules/ParticleSystemModule.h"

#include <cstdint>

enum EmissionType : int32_t
{
    kEmissionRateOverTime = 0,
    kEmissionRateOverDistance = 1,
};

// The caller's carry-over between emission calls.
struct EmissionAccumulator
{
    float interval = 1.0f; // 1 / the last continuous amount, 1 below 1e-4
    float fraction = 0.0f; // the fractional particle carried to the next call
};

// The largest count one emission call reports (a float exactly representable below 2^31).
constexpr float kMaxEmissionCount = 2147483520.0f;

struct EmissionResult
{
    int32_t count = 0;       // rate and bursts
    int32_t spreadCount = 0; // the rate part, spread across the step
};

class EmissionModule : public ParticleSystemModule
{
public:
    static constexpr int kMaxBursts = 4;

    EmissionModule();

    // t0 and t1: the system time before and after the step within the loop (t1 < t0 when it wrapped).
    EmissionResult ComputeEmission(EmissionAccumulator& accumulator, float t0, float t1, float dt,
                                   const float velocity[3], float lengthInSec);
    // The burst particles of the bursts whose time lies in [from, to).
    int32_t CountBursts(float from, float to);
    // Burst i's count: cnt when both ends agree, else drawn between them (one word of the generator).
    int64_t DrawBurstCount(int32_t i);
    // The clamps after every transfer of the owning system.
    void CheckConsistency();
    void ResetSeed(uint32_t randomSeed) { random.SetSeed(randomSeed); }

    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int32_t m_Type = kEmissionRateOverTime;
    MinMaxCurve rate;
    float time[kMaxBursts] = {};
    int32_t cnt[kMaxBursts] = {30, 30, 30, 30};
    int32_t cntmax[kMaxBursts] = {30, 30, 30, 30};
    int32_t m_BurstCount = 0;
    Rand random;
};

template <class TransferFunction> void EmissionModule::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        static const char* const kCountNames[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kMaxNames[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTimeNames[kMaxBursts] = {"time0", "time1", "time2", "time3"};
        transfer.SetVersion(2);
        TransferModuleBase(transfer);
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(rate, "rate");
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(cnt[i], kCountNames[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(cntmax[i], kMaxNames[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(time[i], kTimeNames[i]);
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        // Version 1 had one count per burst.
        if (TransferFunction::IsSafeBinaryReader() && transfer.IsVersionAtMost(1))
        {
            for (int i = 0; i < kMaxBursts; ++i)
                cntmax[i] = cnt[i];
        }
    }
}
