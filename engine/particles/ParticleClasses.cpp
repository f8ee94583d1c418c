#include "engine/particles/ParticleClasses.h"

#include <algorithm>
#include <cmath>

TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)
TORVO_IMPLEMENT_CLASS(ParticleSystem, "ParticleSystem")

namespace
{
double NoClock()
{
    return 0.0;
}
double (*g_clock)() = &NoClock;
} // namespace

void ParticleSystem::SetClock(double (*clock)())
{
    g_clock = clock != nullptr ? clock : &NoClock;
}

double (*ParticleSystem::GetClock())()
{
    return g_clock;
}

double ParticleSystem::Elapsed() const
{
    return g_clock() - m_StartTime;
}

void ParticleSystem::Play()
{
    m_Playing = true;
    m_StartTime = g_clock();
}

void ParticleSystem::Stop()
{
    m_Playing = false;
}

bool ParticleSystem::IsPlaying() const
{
    return m_Playing && (m_Looping || Elapsed() < double(m_Duration));
}

float ParticleSystem::GetTime() const
{
    if (!m_Playing)
        return 0.0f;
    const double elapsed = Elapsed();
    if (m_Duration <= 0.0f)
        return 0.0f;
    if (m_Looping)
        return float(std::fmod(elapsed, double(m_Duration)));
    return float(std::min(elapsed, double(m_Duration)));
}

void ParticleSystem::SetTime(float time)
{
    m_StartTime = g_clock() - double(time < 0.0f ? 0.0f : time);
}

void RegisterParticlesClassCallbacks()
{
    TORVO_PARTICLE_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterClassCallbacks(ParticleSystem::kClassID, &ParticleSystem::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
