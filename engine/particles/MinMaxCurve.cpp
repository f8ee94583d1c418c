/*
 * Turns keyframed particle curves into cubic segments that can be evaluated, integrated once or
 * twice in closed form and bounded, and blends colour gradients in integer arithmetic. Build
 * extracts coefficients and multiplies in the scale; Integrate or DoubleIntegrate then rewrites
 * them in place, so one of them runs once per built form, before the matching evaluator.
 * MinMaxCurve works with the two-piece form when it is valid and otherwise with PiecewiseCubic,
 * which takes up to eight segments. Gradients use 16-bit times and blend fractions of 256, either
 * directly or through a merged table.
 */
#include "engine/particles/MinMaxCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
// Hermite coefficients (a, b, c, d) of the segment from key i to key i + 1, in time from key i.
void SegmentCoefficients(const ParticleCurve& curve, int i, float out[4])
{
    ParticleCurve::Cache cache;
    curve.CalculateCacheData(cache, i, i + 1, 0.0f);
    for (int k = 0; k < 4; ++k)
        out[k] = cache.coeff[k];
}

// Horner form with the highest power first: s[0] belongs to x^3 and s[3] is the constant. For s =
// (1, 2, 3, 4) and x = 2 it gives 8 + 8 + 6 + 4 = 26.
float EvaluateCubic(const float s[4], float x)
{
    return s[3] + x * (s[2] + x * (s[1] + x * s[0]));
}

// Widens by the extremes of one curve over its keys.
void WidenByCurveExtremes(const ParticleCurve& curve, CurveRange& range)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return;
    range.Widen(curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        float s[4];
        SegmentCoefficients(curve, i, s);
        // The derivative is a3 x^2 + b2 x + c. Inside a segment the curve can turn only where this
        // is zero, so those points and the segment ends are enough.
        const float a3 = 3.0f * s[0];
        const float b2 = 2.0f * s[1];
        const float c = s[2];
        const float start = curve.GetKey(i).time;
        const float next = curve.GetKey(i + 1).time;
        float zeros[2];
        int zeroCount = 0;
        // With almost no cubic part the quadratic formula would divide by nearly zero, so the
        // derivative is solved as a line. If that is flat too, the ends decide.
        if (std::fabs(a3) < 1e-5f)
        {
            if (std::fabs(b2) > 1e-5f)
                zeros[zeroCount++] = -c / b2;
        }
        else
        {
            const float disc = b2 * b2 - 4.0f * a3 * c;
            if (disc >= 0.0f)
            {
                const float root = std::sqrt(disc);
                zeros[zeroCount++] = (0.5f / a3) * (root - b2);
                zeros[zeroCount++] = (0.5f / a3) * (-root - b2);
            }
        }
        for (int z = 0; z < zeroCount; ++z)
        {
            // Zeros are offsets from key i, hence the added start. Those outside the segment
            // belong to a part of the cubic that the curve does not show.
            if (zeros[z] >= 0.0f && start + zeros[z] < next)
                range.Widen(EvaluateCubic(s, zeros[z]));
        }
        range.Widen(EvaluateCubic(s, next - start));
    }
}

// Range of an integrated cubic segment over [start, end): the integrated value at the zeros of the
// cubic before integration and at the end.
template <typename Form>
void WidenByIntegratedSegment(const Form& form, const float s[4], float start, float end, CurveRange& range)
{
    float roots[3];
    // Integrate divided the coefficients by 4, 3 and 2; the factors restore the original cubic,
    // which is the derivative of the integral. Its zeros are therefore the integral's turning
    // points. The form must already be integrated.
    const int count = SolveCubic(4.0 * s[0], 3.0 * s[1], 2.0 * s[2], s[3], roots);
    for (int i = 0; i < count; ++i)
    {
        const float time = start + roots[i];
        // A root that is not finite fails this test.
        if (start <= time && time < end)
            range.Widen(form.EvaluateIntegrated(time));
    }
    range.Widen(form.EvaluateIntegrated(end));
}

CurveRange IntegratedRange(const TwoPieceCubic& form)
{
    // Both integrals start at 0 when t = 0, so 0 is always part of the range.
    CurveRange range{0.0f, 0.0f};
    WidenByIntegratedSegment(form, form.segments[0], 0.0f, form.splitTime, range);
    WidenByIntegratedSegment(form, form.segments[1], form.splitTime, 1.0f, range);
    return range;
}

CurveRange IntegratedRange(const PiecewiseCubic& form)
{
    CurveRange range{0.0f, 0.0f};
    for (int i = 0; i < form.segmentCount; ++i)
    {
        const float start = i == 0 ? 0.0f : form.endTime[i - 1];
        WidenByIntegratedSegment(form, form.segments[i], start, form.endTime[i], range);
    }
    return range;
}

// Samples instead of solving: 20 steps of 0.05 run to about t = 1. The result is an estimate,
// since a turning point between two samples is not evaluated.
template <typename Form> CurveRange DoubleIntegratedRange(const Form& form)
{
    CurveRange range{0.0f, 0.0f};
    float t = 0.0f;
    for (int i = 0; i < 20; ++i)
    {
        t += 0.05f;
        range.Widen(form.EvaluateDoubleIntegrated(t));
    }
    return range;
}

CurveRange Union(const CurveRange& a, const CurveRange& b)
{
    return CurveRange{std::min(a.min, b.min), std::max(a.max, b.max)};
}

void SetCurveKeys(ParticleCurve& curve, std::initializer_list<ParticleCurve::Keyframe> keys)
{
    auto& stored = curve.GetKeys();
    stored.clear();
    for (const auto& key : keys)
        stored.push_back(key);
    // The keys were written directly into the curve's storage, so bad ones are dropped and
    // anything cached from the old keys is invalidated last.
    curve.RemoveNonFiniteKeys();
    curve.InvalidateCache();
}
} // namespace

// Accepts at most three keys, and with two or three the outer ones must lie within 1e-4 of times 0
// and 1. A rejected curve leaves the members as they were. No keys give zero, one key gives a
// constant.
bool TwoPieceCubic::Build(const ParticleCurve& curve, float scale)
{
    const int n = curve.GetKeyCount();
    if (n > 3)
        return false;
    if (n >= 2 &&
        (std::fabs(curve.GetKey(0).time) > 1e-4f || std::fabs(curve.GetKey(n - 1).time - 1.0f) > 1e-4f))
        return false;
    splitTime = 1.0f;
    splitIntegral = 0.0f;
    for (auto& segment : segments)
        std::fill(segment, segment + 4, 0.0f);
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    // Ends up as the split time. Keys at 0, 0.4 and 1 leave the start of the second segment, 0.4.
    // With two keys the second pass copies the first segment and sets 1, so the split lies at the
    // end.
    float remembered = 1.0f;
    for (int i = 0; i < 2; ++i)
    {
        if (i + 1 < n)
        {
            SegmentCoefficients(curve, i, segments[i]);
            remembered = curve.GetKey(i).time;
        }
        else
        {
            std::copy(segments[0], segments[0] + 4, segments[1]);
            remembered = 1.0f;
        }
    }
    for (auto& segment : segments)
        for (float& coefficient : segment)
            coefficient *= scale;
    splitTime = remembered;
    return true;
}

// Divides each coefficient by its power plus one. The constant needs no division, and the missing
// factor t is supplied by EvaluateIntegrated. A second call would divide again.
void TwoPieceCubic::Integrate()
{
    for (auto& s : segments)
    {
        s[0] /= 4.0f;
        s[1] /= 3.0f;
        s[2] /= 2.0f;
    }
}

void TwoPieceCubic::DoubleIntegrate()
{
    const float* s0 = segments[0];
    const float S = splitTime;
    // The first integral at the split, taken from the undivided coefficients, so it must come
    // before the loop. The second segment needs it as its starting rate.
    splitIntegral = S * (s0[3] + S * (s0[2] / 2.0f + S * (s0[1] / 3.0f + S * s0[0] / 4.0f)));
    for (auto& s : segments)
    {
        // Integrating x^3 twice gives x^5 / 20, x^2 gives x^4 / 12, x gives x^3 / 6 and a constant
        // gives x^2 / 2. The common factor x^2 is left to the evaluator.
        s[0] /= 20.0f;
        s[1] /= 12.0f;
        s[2] /= 6.0f;
        s[3] /= 2.0f;
    }
}

float TwoPieceCubic::EvaluateIntegrated(float t) const
{
    // Past the split u stays at splitTime, so the first term holds the whole first segment and w
    // adds the rest. A constant 2 split at 0.4 gives 0.8 + 1.2 = 2 at t = 1.
    const float u = std::min(t, splitTime);
    const float w = std::max(t - splitTime, 0.0f);
    const float* a = segments[0];
    const float* b = segments[1];
    return u * (a[3] + u * (a[2] + u * (a[1] + u * a[0]))) + w * (b[3] + w * (b[2] + w * (b[1] + w * b[0])));
}

float TwoPieceCubic::EvaluateDoubleIntegrated(float t) const
{
    const float u = std::min(t, splitTime);
    const float w = std::max(t - splitTime, 0.0f);
    const float* a = segments[0];
    const float* b = segments[1];
    // The last term carries the rate reached at the split through the remaining time. For a
    // constant 2 split at 0.5, splitIntegral is 1 and t = 1 gives 0.25 + 0.25 + 0.5 = 1.
    return u * u * (a[3] + u * (a[2] + u * (a[1] + u * a[0]))) +
           w * w * (b[3] + w * (b[2] + w * (b[1] + w * b[0]))) + w * splitIntegral;
}

bool PiecewiseCubic::IsCurveSupported(const ParticleCurve& curve)
{
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    // There are n - 1 segments between keys, plus a constant one before a first key not at 0 and
    // another after a last key not at 1. Nine keys from 0 to 1 need 8 and pass; eight keys
    // touching neither end need 9 and fail.
    const int segmentsNeeded =
        (curve.GetKey(n - 1).time != 1.0f ? 1 : 0) + n - (curve.GetKey(0).time == 0.0f ? 1 : 0);
    return segmentsNeeded < 9;
}

bool PiecewiseCubic::Build(const ParticleCurve& curve, float scale)
{
    *this = PiecewiseCubic();
    segmentCount = 1;
    endTime[0] = 1.01f;
    const int n = curve.GetKeyCount();
    if (n == 0)
        return true;
    if (n == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    if (!IsCurveSupported(curve))
        return false;
    int offset = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[0][3] = curve.GetKey(0).value;
        endTime[0] = curve.GetKey(0).time;
        offset = 1;
    }
    for (int i = 0; i + 1 < n; ++i)
    {
        SegmentCoefficients(curve, i, segments[i + offset]);
        endTime[i + offset] = curve.GetKey(i + 1).time;
    }
    // Keys at 0.2, 0.6 and 0.8 give 2 + 1 segments here and 4 with the tail, ending at 0.2, 0.6,
    // 0.8 and 1.01.
    int count = n - 1 + offset;
    if (curve.GetKey(n - 1).time != 1.0f)
    {
        segments[count][3] = curve.GetKey(n - 1).value;
        count += 1;
    }
    // The last end lies beyond 1 so that a time slightly above 1 through rounding still finds a
    // segment; the integral evaluators return a fixed 1.0f past it.
    endTime[count - 1] = 1.01f;
    segmentCount = count;
    for (int i = 0; i < count; ++i)
        for (float& coefficient : segments[i])
            coefficient *= scale;
    return true;
}

// Stores the integral reached at each segment start. It reads undivided coefficients, so both
// callers run it before their divisions.
void PiecewiseCubic::RunningIntegral()
{
    integralAtStart[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float* s = segments[i];
        const float L = endTime[i] - (i == 0 ? 0.0f : endTime[i - 1]);
        integralAtStart[i + 1] =
            integralAtStart[i] + L * (s[3] + L * (s[2] / 2.0f + L * (L * s[0] / 4.0f + s[1] / 3.0f)));
    }
}

void PiecewiseCubic::Integrate()
{
    RunningIntegral();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i][0] /= 4.0f;
        segments[i][1] /= 3.0f;
        segments[i][2] /= 2.0f;
    }
}

void PiecewiseCubic::DoubleIntegrate()
{
    RunningIntegral();
    for (int i = 0; i < segmentCount; ++i)
    {
        segments[i][0] /= 20.0f;
        segments[i][1] /= 12.0f;
        segments[i][2] /= 6.0f;
        segments[i][3] /= 2.0f;
    }
    doubleIntegralAtStart[0] = 0.0f;
    for (int i = 0; i + 1 < segmentCount; ++i)
    {
        const float* s = segments[i];
        const float L = std::max(endTime[i] - (i == 0 ? 0.0f : endTime[i - 1]), 0.0f);
        // Start value of the next segment: the value so far, plus the rate at this start times the
        // length, plus the segment's own part. These coefficients are already divided, so this
        // loop must follow the division.
        doubleIntegralAtStart[i + 1] = doubleIntegralAtStart[i] + L * integralAtStart[i] +
                                       L * L * (s[3] + L * (s[2] + L * (s[1] + L * s[0])));
    }
}

float PiecewiseCubic::EvaluateIntegrated(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
    {
        // A time equal to an end belongs to the earlier segment. The next one starts from the same
        // accumulated value, so the result is continuous.
        if (t <= endTime[i])
        {
            const float x = t - (i == 0 ? 0.0f : endTime[i - 1]);
            return integralAtStart[i] + x * EvaluateCubic(segments[i], x);
        }
    }
    return 1.0f;
}

float PiecewiseCubic::EvaluateDoubleIntegrated(float t) const
{
    for (int i = 0; i < segmentCount; ++i)
    {
        if (t <= endTime[i])
        {
            const float x = t - (i == 0 ? 0.0f : endTime[i - 1]);
            // Same three parts as doubleIntegralAtStart, with the offset x in place of the full
            // length.
            return doubleIntegralAtStart[i] + x * integralAtStart[i] + x * x * EvaluateCubic(segments[i], x);
        }
    }
    return 1.0f;
}

// Writes the real roots found and returns their count; later entries stay untouched. A leading
// coefficient under 1e-4 in size is treated as zero and the rest solved as a quadratic or a line.
int SolveCubic(double a, double b, double c, double d, float roots[3])
{
    if (std::fabs(a) >= double(1e-4f))
    {
        // Shifting x by f removes the square term, leaving y^3 + 3 g y + 2 q = 0 with x = y - f.
        // The sign of D then tells whether one real root or three distinct ones exist.
        const double f = b / (3.0 * a);
        const double g = c / (3.0 * a) - f * f;
        const double h = g * g * g;
        const double q = d / (2.0 * a) + f * f * f - (c / a) * f / 2.0;
        const double D = h + q * q;
        double root;
        if (D >= 0.0)
        {
            const double s = std::sqrt(D) - q;
            // pow gives NaN for a negative base with a fractional exponent, so the cube root is
            // taken of the size and the sign put back.
            const double l = std::copysign(std::pow(std::fabs(s), 1.0 / 3.0), s);
            root = l - f - g / l;
        }
        else
        {
            // D < 0 requires g < 0, so -h is positive and the trigonometric form avoids complex
            // numbers. For x^3 - 6x^2 + 11x - 6 it finds the root 3.
            const double r = std::pow(std::sqrt(-h), 1.0 / 3.0);
            root = (r - g / r) * std::cos(std::acos(-q / std::sqrt(-h)) / 3.0) - f;
        }
        roots[0] = float(root);
        const float fa = float(a);
        const float o = roots[0];
        // Dividing the cubic by (x - o) leaves fa x^2 + R x + T, whose roots are the other two. In
        // that example R = -3 and T = 2, giving 2 and 1. A double root is reported twice.
        const float R = o * fa + float(b);
        const float T = o * float(b) + float(c) + o * o * fa;
        const float disc = R * R - 4.0f * fa * T;
        if (disc < 0.0f)
            return 1;
        roots[1] = (0.5f / fa) * (std::sqrt(disc) - R);
        roots[2] = (0.5f / fa) * (-std::sqrt(disc) - R);
        return 3;
    }
    // The quadratic b x^2 + c x + d; the count is that of the roots found.
    const float fb = float(b);
    const float fc = float(c);
    const float fd = float(d);
    // Only the line c x + d is left. If its slope is tiny as well, no root is reported, even when
    // d is zero.
    if (std::fabs(fb) < 1e-5f)
    {
        if (std::fabs(fc) > 1e-5f)
        {
            roots[0] = -fd / fc;
            return 1;
        }
        return 0;
    }
    const float disc = fc * fc - 4.0f * fb * fd;
    if (disc < 0.0f)
        return 0;
    roots[0] = (0.5f / fb) * (std::sqrt(disc) - fc);
    roots[1] = (0.5f / fb) * (-std::sqrt(disc) - fc);
    return 2;
}

MinMaxCurve::MinMaxCurve()
{
    for (ParticleCurve* curve : {&maxCurve, &minCurve})
    {
        curve->SetPreInfinityInternal(kCurveWrapClamp);
        curve->SetPostInfinityInternal(kCurveWrapClamp);
        curve->SetRotationOrder(4);
    }
    SetCurveToConstant(maxCurve, maxFast, 1.0f);
    SetCurveToConstant(minCurve, minFast, 0.0f);
}

bool MinMaxCurve::BuildFastForms()
{
    if (!maxFast.Build(maxCurve, scalar))
        return false;
    // Without a min curve both forms come from maxCurve, so blending them by any r gives the same
    // value and the evaluator need not look at the state.
    return minFast.Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
}

float EvaluateMinMaxCurve(MinMaxCurve& curve, float t, float r)
{
    if (curve.minMaxState == kMinMaxRandomBetweenScalars)
    {
        // Only the first key of each curve counts in this state, and t is ignored. With scalar 5
        // and keys 0.4 and 1, r = 0.5 gives 3.5.
        const float lo = FirstKeyValue(curve.minCurve) * curve.scalar;
        const float hi = curve.scalar * FirstKeyValue(curve.maxCurve);
        return (1.0f - r) * lo + r * hi;
    }
    if (curve.minMaxState == kMinMaxScalar)
        return curve.scalar;
    // The scalar was multiplied into the fast forms when they were built, so it is not applied
    // again here, unlike below. Changing it requires a rebuild.
    if (curve.fastValid)
        return (1.0f - r) * curve.minFast.Evaluate(t) + r * curve.maxFast.Evaluate(t);
    const float hi = curve.maxCurve.Evaluate(t) * curve.scalar;
    if (curve.minMaxState == kMinMaxRandomBetweenCurves)
        return r * hi + (1.0f - r) * (curve.minCurve.Evaluate(t) * curve.scalar);
    return hi;
}

CurveRange MinMaxCurve::GetValueRange() const
{
    CurveRange range;
    WidenByCurveExtremes(maxCurve, range);
    if (UsesMinCurve())
        WidenByCurveExtremes(minCurve, range);
    return CurveRange{scalar * range.min, scalar * range.max};
}

bool MinMaxCurve::CanBuildPiecewise() const
{
    // The min curve may have too many segments as long as the state does not use it.
    return PiecewiseCubic::IsCurveSupported(maxCurve) &&
           (!UsesMinCurve() || PiecewiseCubic::IsCurveSupported(minCurve));
}

// Build results are not passed on, and an unsupported curve comes out as zero, so callers that
// need the real curve check CanBuildPiecewise first.
void MinMaxCurve::BuildPiecewise(PiecewiseCubic out[2]) const
{
    out[0].Build(maxCurve, scalar);
    out[1].Build(UsesMinCurve() ? minCurve : maxCurve, scalar);
}

CurveRange MinMaxCurve::GetIntegratedRange() const
{
    if (fastValid)
    {
        // Works on copies because Integrate rewrites coefficients, while the stored forms must
        // stay usable for plain evaluation.
        TwoPieceCubic upper = maxFast;
        TwoPieceCubic lower = minFast;
        upper.Integrate();
        lower.Integrate();
        return Union(IntegratedRange(upper), IntegratedRange(lower));
    }
    PiecewiseCubic forms[2];
    BuildPiecewise(forms);
    forms[0].Integrate();
    forms[1].Integrate();
    return Union(IntegratedRange(forms[0]), IntegratedRange(forms[1]));
}

CurveRange MinMaxCurve::GetDoubleIntegratedRange() const
{
    if (fastValid)
    {
        // Copied for the same reason; here each range comes from sampling instead of root finding.
        TwoPieceCubic upper = maxFast;
        TwoPieceCubic lower = minFast;
        upper.DoubleIntegrate();
        lower.DoubleIntegrate();
        return Union(DoubleIntegratedRange(upper), DoubleIntegratedRange(lower));
    }
    PiecewiseCubic forms[2];
    BuildPiecewise(forms);
    forms[0].DoubleIntegrate();
    forms[1].DoubleIntegrate();
    return Union(DoubleIntegratedRange(forms[0]), DoubleIntegratedRange(forms[1]));
}

void SetCurveToConstant(ParticleCurve& curve, TwoPieceCubic& fast, float value)
{
    SetCurveKeys(curve, {ParticleCurve::Keyframe(0.0f, value, 0.0f, 0.0f),
                         ParticleCurve::Keyframe(1.0f, value, 0.0f, 0.0f)});
    // Built with scale 1, so the form does not include a MinMaxCurve's scalar until that curve is
    // rebuilt.
    fast.Build(curve, 1.0f);
}

void SetMinMaxConstants(MinMaxCurve& curve, float lo, float hi)
{
    if (lo == hi)
    {
        curve.minMaxState = kMinMaxScalar;
        curve.scalar = lo;
        SetCurveToConstant(curve.maxCurve, curve.maxFast, 1.0f);
        SetCurveToConstant(curve.minCurve, curve.minFast, 1.0f);
    }
    else
    {
        // Keys are stored relative to the larger bound: 2 and 5 become 0.4 and 1 with scalar 5.
        // The floor of 0.001 keeps the divisor positive when neither bound is above zero: -2 and 0
        // become -2000 and 0.
        const float m = std::max({lo, hi, 0.001f});
        curve.minMaxState = kMinMaxRandomBetweenScalars;
        curve.scalar = m;
        SetCurveKeys(curve.minCurve, {ParticleCurve::Keyframe(0.0f, lo / m, 0.0f, 0.0f)});
        SetCurveKeys(curve.maxCurve, {ParticleCurve::Keyframe(0.0f, hi / m, 0.0f, 0.0f)});
    }
    // Must come last, since it depends on the state, scalar and keys set above.
    curve.Rebuild();
}

void SetCurveToRamp(ParticleCurve& curve, TwoPieceCubic& fast)
{
    // Slope 1 on the inner side of both keys makes the cubic between them the straight line from 0
    // to 1.
    SetCurveKeys(curve, {ParticleCurve::Keyframe(0.0f, 0.0f, 0.0f, 1.0f),
                         ParticleCurve::Keyframe(1.0f, 1.0f, 1.0f, 0.0f)});
    fast.Build(curve, 1.0f);
}

uint32_t GradientTime16(float t)
{
    if (t < 0.0f)
        return 0;
    if (t > 1.0f)
        return 65535;
    // Adding 0.5 rounds to the nearest step: 0.5 becomes 32768, and 1 still gives 65535.
    return uint32_t(t * 65535.0f + 0.5f);
}

// The fraction counts in 256ths, so 256 gives q exactly, while 255 between 0 and 255 gives 254.
// Signed arithmetic lets a channel fall as well as rise.
ColorRGBA32 LerpColor32(ColorRGBA32 p, ColorRGBA32 q, int32_t f)
{
    auto lerp = [f](uint8_t a, uint8_t b)
    { return uint8_t(int32_t(a) + (((int32_t(b) - int32_t(a)) * f) >> 8)); };
    return ColorRGBA32(lerp(p.r, q.r), lerp(p.g, q.g), lerp(p.b, q.b), lerp(p.a, q.a));
}

ColorRGBA32 ModulateColor32(ColorRGBA32 p, ColorRGBA32 g)
{
    // The added 1 makes 255 a neutral factor, since a * 256 >> 8 is a. A factor of 0 still gives
    // 0.
    auto mod = [](uint8_t a, uint8_t b) { return uint8_t((uint32_t(a) * (uint32_t(b) + 1u)) >> 8); };
    return ColorRGBA32(mod(p.r, g.r), mod(p.g, g.g), mod(p.b, g.b), mod(p.a, g.a));
}

namespace
{
// The key j and fraction f (0..256) of t16 over key times, or false with fewer than 2 keys.
bool FindGradientSegment(const uint16_t* times, int count, uint32_t t16, int& j, int32_t& f)
{
    if (count < 2)
        return false;
    t16 = std::clamp<uint32_t>(t16, times[0], times[count - 1]);
    j = 0;
    // Stops at the last pair so that j + 1 stays a valid key. A time equal to a key uses the
    // segment ending there, with f = 256.
    while (j + 2 < count && times[j + 1] < t16)
        ++j;
    const int64_t span = int64_t(times[j + 1]) - int64_t(times[j]);
    const int64_t D = span == 0 ? 1 : span;
    // The 64-bit type is needed because 65535 * 65536 does not fit in 32 signed bits. Halfway,
    // 32768 over a span of 65535 gives 128.
    f = int32_t(((int64_t(t16) - times[j]) * 65536 / D) >> 8);
    return true;
}
} // namespace

ColorRGBA32 EvaluateGradient(const Gradient& gradient, uint32_t t16)
{
    ColorRGBA32 result(255, 255, 255, 255);
    int j;
    int32_t f;
    // Colour and alpha have separate times but share the keys array, so each search takes only its
    // own channels. A group with fewer than two keys stays at 255.
    if (FindGradientSegment(gradient.colorTimes, gradient.numColorKeys, t16, j, f))
    {
        const ColorRGBA32 c = LerpColor32(gradient.keys[j], gradient.keys[j + 1], f);
        result.r = c.r;
        result.g = c.g;
        result.b = c.b;
    }
    if (FindGradientSegment(gradient.alphaTimes, gradient.numAlphaKeys, t16, j, f))
        result.a = LerpColor32(gradient.keys[j], gradient.keys[j + 1], f).a;
    return result;
}

void FastGradient::Build(const Gradient& gradient)
{
    uint32_t merged[16];
    int n = 0;
    for (int i = 0; i < gradient.numColorKeys && i < 8; ++i)
        merged[n++] = gradient.colorTimes[i];
    for (int i = 0; i < gradient.numAlphaKeys && i < 8; ++i)
        merged[n++] = gradient.alphaTimes[i];
    std::sort(merged, merged + n);
    // unique removes only adjacent duplicates, hence the sort. Sampling at every colour and alpha
    // time lets a single lookup later serve all four channels.
    count = int32_t(std::unique(merged, merged + n) - merged);
    for (int i = 0; i < count; ++i)
    {
        times[i] = merged[i];
        colors[i] = EvaluateGradient(gradient, merged[i]);
    }
    for (int i = 0; i + 1 < count; ++i)
        reciprocals[i] = 16777216u / std::max<uint32_t>(times[i + 1] - times[i], 1u) + 1u;
}

ColorRGBA32 EvaluateFastGradient(const FastGradient& fast, uint32_t t16)
{
    if (fast.count < 2)
        return ColorRGBA32(255, 255, 255, 255);
    t16 = std::clamp<uint32_t>(t16, fast.times[0], fast.times[fast.count - 1]);
    int j = 0;
    while (j + 2 < fast.count && fast.times[j + 1] < t16)
        ++j;
    const int32_t f = int32_t((uint64_t(fast.reciprocals[j]) * (t16 - fast.times[j])) >> 16);
    return LerpColor32(fast.colors[j], fast.colors[j + 1], f);
}

void MinMaxGradient::BuildFastGradients(FastGradient out[2]) const
{
    out[0].Build(maxGradient);
    // In other states out[1] is left as the caller passed it.
    if (minMaxState == kGradientRandomBetweenGradients)
        out[1].Build(minGradient);
}

ColorRGBA32 EvaluateMinMaxGradient(const MinMaxGradient& gradient, float t, uint8_t randomByte)
{
    switch (gradient.minMaxState)
    {
    case kGradientOneGradient:
        return EvaluateGradient(gradient.maxGradient, GradientTime16(t));
    case kGradientRandomBetweenColors:
        // The random byte is the blend fraction in 256ths, so 0 gives minColor and 255 stops just
        // short of a full blend.
        return LerpColor32(gradient.minColor, gradient.maxColor, randomByte);
    case kGradientRandomBetweenGradients:
    {
        const uint32_t t16 = GradientTime16(t);
        return LerpColor32(EvaluateGradient(gradient.minGradient, t16),
                           EvaluateGradient(gradient.maxGradient, t16), randomByte);
    }
    default:
        return gradient.maxColor;
    }
}
