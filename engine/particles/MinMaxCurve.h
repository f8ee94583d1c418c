#pragma once
// MinMaxCurve and MinMaxGradient: a particle parameter or colour that is a constant, a curve or gradient
// over normalized time, or a random pick between two. A curve keeps a fast form of two cubic pieces when
// it has at most three keys spanning 0..1; the owner rebuilds it (BuildFastForms) after every change.
// Gradients evaluate in 8-bit fixed point. The integral forms serve the analytic simulation and bounds.
#include "engine/core/math/AnimationCurve.h"
#include "engine/core/math/Color.h"
#include "engine/core/math/Gradient.h"

#include <cstdint>
#include <limits>

using ParticleCurve = AnimationCurveTpl<float>;

// A (min, max) pair widened value by value; starts empty unless stated otherwise.
struct CurveRange
{
    float min = std::numeric_limits<float>::infinity();
    float max = -std::numeric_limits<float>::infinity();

    void Widen(float v)
    {
        if (v < min)
            min = v;
        if (max < v)
            max = v;
    }
};

// A curve of at most three keys over 0..1 as two cubics split at splitTime.
struct TwoPieceCubic
{
    float segments[2][4] = {}; // a, b, c, d: value d + x(c + x(b + x a))
    float splitTime = 1.0f;
    float splitIntegral = 0.0f;

    bool Build(const ParticleCurve& curve, float scale);
    float Evaluate(float t) const
    {
        const float* s = t <= splitTime ? segments[0] : segments[1];
        const float x = t <= splitTime ? t : t - splitTime;
        return s[3] + x * (s[2] + x * (s[1] + x * s[0]));
    }
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;
};

// A curve of up to 8 cubic segments over 0..1, for integration.
struct PiecewiseCubic
{
    static constexpr int kMaxSegments = 8;

    float segments[kMaxSegments][4] = {};
    float integralAtStart[kMaxSegments] = {};
    float doubleIntegralAtStart[kMaxSegments] = {};
    float endTime[kMaxSegments] = {};
    int32_t segmentCount = 0;

    static bool IsCurveSupported(const ParticleCurve& curve);
    bool Build(const ParticleCurve& curve, float scale);
    void Integrate();
    void DoubleIntegrate();
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;

private:
    void RunningIntegral();
};

// Real roots of a x^3 + b x^2 + c x + d; returns their number (0..3).
int SolveCubic(double a, double b, double c, double d, float roots[3]);

enum MinMaxCurveState : int16_t
{
    kMinMaxScalar = 0,
    kMinMaxOneCurve = 1,
    kMinMaxRandomBetweenCurves = 2,
    kMinMaxRandomBetweenScalars = 3,
};

struct MinMaxCurve
{
    TwoPieceCubic maxFast;
    TwoPieceCubic minFast;
    float scalar = 1.0f;
    int16_t minMaxState = kMinMaxScalar;
    bool fastValid = false;
    ParticleCurve maxCurve;
    ParticleCurve minCurve;

    MinMaxCurve();

    // Builds both fast forms scaled by scalar; true when both could be built (the owner stores it in
    // fastValid).
    bool BuildFastForms();
    // Rebuilds the fast forms and stores the result.
    void Rebuild() { fastValid = BuildFastForms(); }

    CurveRange GetValueRange() const;
    CurveRange GetIntegratedRange() const;
    CurveRange GetDoubleIntegratedRange() const;
    bool CanBuildPiecewise() const;
    void BuildPiecewise(PiecewiseCubic out[2]) const;

    bool UsesMinCurve() const
    {
        return minMaxState == kMinMaxRandomBetweenCurves || minMaxState == kMinMaxRandomBetweenScalars;
    }

    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr bool MightContainPPtr() { return false; }

    // The fast forms are not stored; every reading kind rebuilds them. The remapper visits nothing.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
            return;
        else
        {
            transfer.Transfer(scalar, "scalar");
            transfer.Transfer(maxCurve, "maxCurve");
            transfer.Transfer(minCurve, "minCurve");
            transfer.Transfer(minMaxState, "minMaxState");
            transfer.Align();
            if constexpr (TransferFunction::IsReading())
                Rebuild();
        }
    }
};

// The first key's value of a curve, 0 for a curve without keys.
inline float FirstKeyValue(const ParticleCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

// Value of a curve at normalized time t with the random value r in [0, 1) weighting the upper curve.
float EvaluateMinMaxCurve(MinMaxCurve& curve, float t, float r);

// curve := the constant value from 0 to 1; the fast form is rebuilt with scale 1.
void SetCurveToConstant(ParticleCurve& curve, TwoPieceCubic& fast, float value);
// A constant (lo == hi) or a random pick between the two constants lo and hi: the constants are stored
// as one-key curves of lo / m and hi / m with the multiplier m = max(lo, hi, 0.001). Rebuilds the fast
// forms.
void SetMinMaxConstants(MinMaxCurve& curve, float lo, float hi);
// curve := the ramp from (0, 0) to (1, 1); the fast form is rebuilt with scale 1.
void SetCurveToRamp(ParticleCurve& curve, TwoPieceCubic& fast);

enum MinMaxGradientState : int16_t
{
    kGradientOneColor = 0,
    kGradientOneGradient = 1,
    kGradientRandomBetweenColors = 2,
    kGradientRandomBetweenGradients = 3,
};

// A gradient's colour and alpha key times merged, with the full colour at each, for one evaluation pass.
struct FastGradient
{
    ColorRGBA32 colors[16];
    uint32_t times[16];
    uint32_t reciprocals[15];
    int32_t count = 0;

    void Build(const Gradient& gradient);
};

struct MinMaxGradient
{
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t minMaxState = kGradientOneColor;

    // [0] from maxGradient; [1] from minGradient only when picking between gradients.
    void BuildFastGradients(FastGradient out[2]) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool MightContainPPtr() { return false; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

namespace minmax_detail
{
// An 8-bit colour stored as "ColorRGBA" of four floats c / 255.
struct FloatColorProxy
{
    ColorRGBA32& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        float channels[4] = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f};
        transfer.Transfer(channels[0], "r");
        transfer.Transfer(channels[1], "g");
        transfer.Transfer(channels[2], "b");
        transfer.Transfer(channels[3], "a");
        if constexpr (TransferFunction::IsReading())
        {
            uint8_t* out[4] = {&color.r, &color.g, &color.b, &color.a};
            for (int i = 0; i < 4; ++i)
            {
                // NaN clamps to 0 like any value below the range.
                const float c = channels[i] > 0.0f ? (channels[i] < 1.0f ? channels[i] : 1.0f) : 0.0f;
                *out[i] = uint8_t(c * 255.0f + 0.5f);
            }
        }
    }
};
} // namespace minmax_detail

template <class TransferFunction> void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        // Data of version 1 or lower keeps 8-bit colours.
        if (TransferFunction::IsSafeBinaryReader() && transfer.IsVersionAtMost(1))
        {
            gradient_detail::ColorKeyProxy minProxy{minColor};
            gradient_detail::ColorKeyProxy maxProxy{maxColor};
            transfer.Transfer(minProxy, "minColor");
            transfer.Transfer(maxProxy, "maxColor");
        }
        else
        {
            minmax_detail::FloatColorProxy minProxy{minColor};
            minmax_detail::FloatColorProxy maxProxy{maxColor};
            transfer.Transfer(minProxy, "minColor");
            transfer.Transfer(maxProxy, "maxColor");
        }
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
}

// Normalized time as 16 bits.
uint32_t GradientTime16(float t);
// Per channel p + floor((q − p) × f / 256).
ColorRGBA32 LerpColor32(ColorRGBA32 p, ColorRGBA32 q, int32_t f);
// Per channel (p × (g + 1)) >> 8.
ColorRGBA32 ModulateColor32(ColorRGBA32 p, ColorRGBA32 g);
ColorRGBA32 EvaluateGradient(const Gradient& gradient, uint32_t t16);
ColorRGBA32 EvaluateFastGradient(const FastGradient& fast, uint32_t t16);
ColorRGBA32 EvaluateMinMaxGradient(const MinMaxGradient& gradient, float t, uint8_t randomByte);
