#include "engine/animation/kinemor/BlendTreeWeights.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <vector>

namespace kinemor
{
namespace
{
void Fill(float* weights, uint32_t n, float value)
{
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = value;
}

bool IsOrigin(Vector2f v)
{
    return v.x == 0.0f && v.y == 0.0f;
}

float Length(Vector2f v)
{
    return std::sqrt(Dot(v, v));
}

// The lanes of `above` that are set where an entry of the list is n or more (n >= 1): four entries to a
// compare, unsigned by flipping the sign bits; a list of four or more ends with a load of its last four
// (overlapping entries already compared).
__m128i MarkAtLeast(const uint32_t* list, uint32_t count, __m128i last, __m128i above)
{
    const __m128i flip = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    auto compare = [&](const uint32_t* at)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        above = _mm_or_si128(above, _mm_cmpgt_epi32(_mm_xor_si128(v, flip), last));
    };
    if (count < 4)
    {
        alignas(16) uint32_t few[4] = {0, 0, 0, 0};
        for (uint32_t k = 0; k < count; ++k)
            few[k] = list[k];
        compare(few);
        return above;
    }
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4)
        compare(list + k);
    if (k < count)
        compare(list + count - 4);
    return above;
}

// The array sizes a freeform node needs for n children, and that every neighbour list is there and names
// children below n (the lists are not read again when they were checked as the controller was read).
bool FitsFreeform(const Blend2dView& data, uint32_t n, bool needsMagnitudes, bool listsChecked = false)
{
    const uint64_t pairs = uint64_t(n) * n;
    if (data.positions == nullptr || data.positionCount < n || data.pairVectors == nullptr ||
        data.pairVectorCount < pairs || data.pairAvgMagInv == nullptr || data.pairAvgMagInvCount < pairs ||
        data.neighbourListCount < n ||
        (n > 0 && (data.neighbours == nullptr || data.neighbourCounts == nullptr)))
        return false;
    if (needsMagnitudes && (data.magnitudes == nullptr || data.magnitudeCount < n))
        return false;
    if (n == 0 || listsChecked)
        return true;
    const __m128i last = _mm_xor_si128(_mm_set1_epi32(static_cast<int32_t>(n - 1)),
                                       _mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    __m128i above = _mm_setzero_si128();
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t count = data.neighbourCounts[i];
        if (count == 0)
            continue;
        if (data.neighbours[i] == nullptr)
            return false;
        above = MarkAtLeast(data.neighbours[i], count, last, above);
    }
    return _mm_movemask_epi8(above) == 0;
}

// Divides by the sum; a sum that is not positive gives every child 1 / n.
void Normalize(float* weights, uint32_t n)
{
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    if (sum > 0.0f)
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    else if (n > 0)
        Fill(weights, n, 1.0f / static_cast<float>(n));
}
} // namespace

void Blend1dWeights(const float* thresholds, uint32_t n, float x, float* weights)
{
    if (n == 0)
        return;
    x = std::clamp(x, thresholds[0], thresholds[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
    {
        const float t = thresholds[i];
        float b;
        if (t <= x)
        {
            if (i == n - 1)
            {
                weights[i] = 1.0f;
                continue;
            }
            if (thresholds[i + 1] < x)
            {
                weights[i] = 0.0f;
                continue;
            }
            b = thresholds[i + 1];
        }
        else
        {
            if (i == 0)
            {
                weights[i] = 1.0f;
                continue;
            }
            if (thresholds[i - 1] > x)
            {
                weights[i] = 0.0f;
                continue;
            }
            b = thresholds[i - 1];
        }
        weights[i] = t == b ? 1.0f : (x - b) / (t - b);
    }
}

void BlendSimpleDirectional2dWeights(const Vector2f* positions, uint32_t n, Vector2f point, float* weights)
{
    Fill(weights, n, 0.0f);
    if (n <= 1)
    {
        if (n == 1)
            weights[0] = 1.0f;
        return;
    }
    if (IsOrigin(point))
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsOrigin(positions[i]))
            {
                weights[i] = 1.0f;
                return;
            }
        Fill(weights, n, 1.0f / static_cast<float>(n));
        return;
    }
    int32_t centre = -1, left = -1, right = -1;
    float bestLeft = -100000.0f, bestRight = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f q = positions[i];
        if (IsOrigin(q))
        {
            if (centre != -1)
            {
                Fill(weights, n, 0.0f);
                return;
            }
            centre = static_cast<int32_t>(i);
            continue;
        }
        const float len = Length(q);
        const Vector2f u(q.x / len, q.y / len);
        const float c = u.x * point.x + u.y * point.y;
        const float s = u.x * point.y - u.y * point.x;
        if (s > 0.0f)
        {
            if (c > bestLeft)
            {
                bestLeft = c;
                left = static_cast<int32_t>(i);
            }
        }
        else if (c > bestRight)
        {
            bestRight = c;
            right = static_cast<int32_t>(i);
        }
    }
    float r = 1.0f;
    if (left != -1 && right != -1)
    {
        const Vector2f L = positions[left], R = positions[right];
        const float d = L.x * R.y - L.y * R.x;
        // Left and right collinear with the origin: no triangle to blend in, the centre takes it all.
        if (d != 0.0f)
        {
            float wL = (R.y * point.x - R.x * point.y) / d;
            float wR = (L.x * point.y - L.y * point.x) / d;
            r = 1.0f - wL - wR;
            if (r < 0.0f)
            {
                r = 0.0f;
                const float sum = wL + wR;
                wL /= sum;
                wR /= sum;
            }
            else if (r > 1.0f)
            {
                r = 1.0f;
                wL = wR = 0.0f;
            }
            weights[left] = wL;
            weights[right] = wR;
        }
    }
    if (centre != -1)
        weights[centre] = r;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += r / static_cast<float>(n);
}

void BlendFreeformDirectional2dWeights(const Blend2dView& data, uint32_t n, Vector2f point, float* weights)
{
    if (!FitsFreeform(data, n, true))
    {
        Fill(weights, n, 0.0f);
        return;
    }
    const float m = Length(point);
    // The polar terms: on the stack for the usual node sizes, so the common case does not allocate.
    constexpr uint32_t kStackChildren = 64;
    float stackTerms[2 * kStackChildren];
    std::vector<float> heapTerms(n > kStackChildren ? 2 * size_t(n) : 0);
    float* angle = n > kStackChildren ? heapTerms.data() : stackTerms;
    float* magnitudeDiff = angle + n;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f q = data.positions[i];
        magnitudeDiff[i] = m - data.magnitudes[i];
        if (IsOrigin(point) || IsOrigin(q))
        {
            angle[i] = 0.0f;
            continue;
        }
        float a = std::acos(std::clamp(Dot(q, point) / (m * Length(q)), -1.0f, 1.0f));
        if (q.x * point.y - q.y * point.x < 0.0f)
            a = -a;
        angle[i] = a;
    }
    auto pairWeight = [&](uint32_t i, uint32_t j)
    {
        const uint32_t k = n * j + i;
        float A = data.pairVectors[k].x;
        const float B = data.pairVectors[k].y;
        const float g = data.pairAvgMagInv[k];
        float a = angle[i];
        const float e = magnitudeDiff[i];
        if (IsOrigin(data.positions[i]))
            A = angle[j];
        else if (IsOrigin(data.positions[j]))
            A = a;
        else if (A == 0.0f || IsOrigin(point))
            a = A;
        const float denominator = A * A + B * B;
        // Two children at one place give no direction to weigh between: count it as no limit.
        if (denominator == 0.0f)
            return 1.0f;
        return 1.0f - (A * a + B * (e * g)) / denominator;
    };
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = -0.31830987f * std::fabs(angle[i]) + 1.0f;
        for (uint32_t k = 0; k < data.neighbourCounts[i]; ++k)
        {
            const float pw = pairWeight(i, data.neighbours[i][k]);
            if (pw <= 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, pw);
        }
        weights[i] = w;
    }
    Normalize(weights, n);
}

namespace
{
// The cartesian weights over lists that are known to name other children below n only (Checked) or may
// name a child's own index, which is skipped.
template <bool Checked>
void CartesianWeights(const Blend2dView& data, uint32_t n, Vector2f point, float* weights)
{
    const Vector2f* const pairVectors = data.pairVectors;
    const float* const pairAvgMagInv = data.pairAvgMagInv;
    float sum = 0.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vector2f v(point.x - data.positions[i].x, point.y - data.positions[i].y);
        float w = 1.0f;
        const uint32_t* neighbours = data.neighbours[i];
        const uint32_t count = data.neighbourCounts[i];
        for (uint32_t k = 0; k < count; ++k)
        {
            const uint32_t j = neighbours[k];
            if (!Checked && j == i)
                continue;
            const uint32_t pair = n * j + i;
            const float u = 1.0f - Dot(v, pairVectors[pair]) * pairAvgMagInv[pair];
            if (u < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = std::min(w, u);
        }
        weights[i] = w;
        sum += w;
    }
    // Normalize's division, with the sum taken in the loop above (in the same order).
    if (sum > 0.0f)
        for (uint32_t i = 0; i < n; ++i)
            weights[i] /= sum;
    else if (n > 0)
        Fill(weights, n, 1.0f / static_cast<float>(n));
}
} // namespace

void BlendFreeformCartesian2dWeights(const Blend2dView& data, uint32_t n, Vector2f point, float* weights)
{
    // Every neighbour index is known to fit before the first weight (checked here, or when the controller
    // was read): the loop reads without checks and stops a child's list at its first negative term.
    if (!FitsFreeform(data, n, false, data.neighboursChecked))
    {
        Fill(weights, n, 0.0f);
        return;
    }
    if (data.neighboursChecked)
        CartesianWeights<true>(data, n, point, weights);
    else
        CartesianWeights<false>(data, n, point, weights);
}

void BlendDirectWeights(const float* values, uint32_t n, bool normalize, float* weights)
{
    float total = 0.0f;
    for (uint32_t j = 0; j < n; ++j)
    {
        weights[j] = values[j] < 0.0f ? 0.0f : values[j];
        total += values[j];
    }
    if (total > 1.0f && normalize)
        for (uint32_t j = 0; j < n; ++j)
            weights[j] /= total;
}
} // namespace kinemor
