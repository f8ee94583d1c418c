#include "engine/particles/modules/EmissionModule.h"

#include <algorithm>
#include <cmath>

EmissionModule::EmissionModule() : ParticleSystemModule(true)
{
    rate.scalar = 10.0f;
    rate.Rebuild();
}

EmissionResult EmissionModule::ComputeEmission(EmissionAccumulator& accumulator, float t0, float t1, float dt,
                                               const float velocity[3], float lengthInSec)
{
    // One draw on every call, before anything else; every rate evaluation of the call shares it.
    const float r = Rand::ToFloat(random.Get());
    // Negative rates (and rates that are not numbers) emit nothing.
    auto rateAt = [this, r](float u)
    {
        const float v = EvaluateMinMaxCurve(rate, u, r);
        return v > 0.0f ? v : 0.0f;
    };

    const float a = std::max(t0, 0.0f);
    const float b = std::max(t1, 0.0f);
    float amount;
    if (m_Type == kEmissionRateOverDistance)
    {
        const float speed =
            std::sqrt(velocity[0] * velocity[0] + velocity[1] * velocity[1] + velocity[2] * velocity[2]);
        amount = rateAt(t1 / lengthInSec) * dt * speed;
    }
    else if (b < a)
    {
        // The step wrapped: the part after the loop start, then the rest of the previous loop.
        amount = b * rateAt(b / lengthInSec);
        amount += (lengthInSec - a) * rateAt(lengthInSec / lengthInSec);
    }
    else
        amount = (b - a) * rateAt(b / lengthInSec);

    accumulator.interval = amount < 1e-4f ? 1.0f : 1.0f / amount;
    float total = amount + accumulator.fraction;
    // A rate beyond any particle cap (or not a number) counts as the largest count; nothing carries over.
    if (!(total < kMaxEmissionCount))
        total = kMaxEmissionCount;
    const float whole = std::trunc(total);
    accumulator.fraction = total - whole;
    EmissionResult result;
    result.spreadCount = int32_t(whole);

    int64_t count = result.spreadCount;
    if (m_Type == kEmissionRateOverTime)
    {
        if (b < a)
        {
            count += CountBursts(0.0f, b);
            count += CountBursts(a, lengthInSec + 1e-4f);
        }
        else
            count += CountBursts(a, b);
    }
    result.count = int32_t(std::clamp<int64_t>(count, 0, int64_t(kMaxEmissionCount)));
    return result;
}

int32_t EmissionModule::CountBursts(float from, float to)
{
    int64_t total = 0;
    const int32_t bursts = std::clamp(m_BurstCount, int32_t(0), int32_t(kMaxBursts));
    for (int32_t i = 0; i < bursts; ++i)
    {
        if (!(from <= time[i] && time[i] < to))
            continue;
        total += DrawBurstCount(i);
    }
    return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

int64_t EmissionModule::DrawBurstCount(int32_t i)
{
    const int32_t lo = cnt[i];
    const int32_t hi = cntmax[i];
    if (lo < hi)
        return lo + int64_t(random.Get() % uint32_t(int64_t(hi) - lo));
    if (lo > hi)
        return lo - int64_t(random.Get() % uint32_t(int64_t(lo) - hi));
    return lo;
}

void EmissionModule::CheckConsistency()
{
    if (!(rate.scalar >= 0.0f))
        rate.scalar = 0.0f;
    rate.Rebuild();
    // The burst arrays hold four entries.
    m_BurstCount = std::clamp(m_BurstCount, int32_t(0), int32_t(kMaxBursts));
    for (int32_t i = 0; i < m_BurstCount; ++i)
    {
        if (!(time[i] >= 0.0f))
            time[i] = 0.0f;
        cntmax[i] = int32_t(std::max(float(cnt[i]), float(cntmax[i])));
        // Negative counts emit nothing.
        cnt[i] = std::max(cnt[i], int32_t(0));
        cntmax[i] = std::max(cntmax[i], int32_t(0));
    }
}
