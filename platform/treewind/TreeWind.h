#pragma once
// Our tree wind model behind the engine's tree wind objects: one seeded object per tree asset or instance,
// a damped oscillator per animated part (trunk, branches, two leaf groups, fronds) driven by the wind's
// strength plus gusts drawn from the seed. The engine sets the direction and strength, advances the object
// to each frame's time (or only sets the time), and reads the sixteen "_ST_Wind..." vectors and
// "_WindEnabled" that tree shaders take. The same seed and the same sequence of times give the same values.
#include <cstdint>

namespace treewind
{
constexpr int kWindVectorCount = 16;
// The shader names of the vectors, in the order GetShaderValues writes them.
extern const char* const kWindVectorNames[kWindVectorCount];
extern const char* const kWindEnabledName; // "_WindEnabled"

class TreeWindObject
{
public:
    explicit TreeWindObject(uint32_t seed);

    // A direction (normalised here) and a strength; a strength of 0 or less keeps the current direction.
    void SetDirectionAndStrength(const float direction[3], float strength);
    const float* GetDirection() const { return m_Direction; }
    float GetStrength() const { return m_Strength; }

    // Runs the simulation from the current time to `time` in fixed steps (nothing for a time not later than
    // the current one); with the wind disabled the parts settle back to rest.
    void Advance(double time, bool windEnabled);
    // Moves the clock without simulating.
    void SetTime(double time) { m_Time = time; }
    double GetTime() const { return m_Time; }
    bool IsWindEnabled() const { return m_Enabled; }

    void GetShaderValues(float vectors[kWindVectorCount][4], float& windEnabled) const;

    static constexpr double kStep = 1.0 / 60.0;

private:
    // One damped spring: the part's displacement and speed, pulled towards its target.
    struct Oscillator
    {
        float position = 0.0f;
        float velocity = 0.0f;
        float phase = 0.0f; // the part's own running time, faster in stronger wind
        float stiffness;
        float damping;
        float response; // how far the wind pushes the part
        float rate;     // phase speed per unit of wind
    };
    enum Part
    {
        kTrunk,
        kBranch,
        kLeaf1,
        kLeaf2,
        kFrond,
        kPartCount
    };

    float NextRandom(); // 0 .. 1
    void Step(float dt, bool windEnabled);

    uint32_t m_Random;
    double m_Time = 0.0;
    float m_Direction[3] = {1, 0, 0};
    float m_Strength = 0.0f;
    bool m_Enabled = false;
    // Gusts: the current extra strength eases towards a target drawn when the gust ends.
    float m_Gust = 0.0f;
    float m_GustTarget = 0.0f;
    float m_GustLeft = 0.0f;
    Oscillator m_Parts[kPartCount];
};
} // namespace treewind
