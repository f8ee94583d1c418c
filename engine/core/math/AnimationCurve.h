/*
 * Evaluation finds the segment that holds a time, turns it into a cubic measured from the
 * segment's start and keeps that cubic in a cache, so later calls within its interval skip the
 * search. Wrapped and clamped evaluation keep separate caches because they can give different
 * results outside the keys. The searches are binary, so keys must stay sorted by time, and whoever
 * edits them through GetKey or GetKeys must keep that order and then call InvalidateCache.
 * Evaluate and EvaluateClamp write the caches, so calls on one curve from several threads need a
 * lock. EvaluateWithoutCache writes nothing but still reads the cached index as a search hint.
 */
#pragma once
// Keyframed curves: cubic Hermite segments between keys sorted by time, wrap
// modes before the first and after the last key, and one-segment caches so
// that repeated evaluation near the same time costs one cubic.
//
// One template serves float, Vector3f and Quaternionf values. Evaluate,
// EvaluateWithoutCache and the key-editing helpers exist for float only;
// EvaluateClamp, AddLoopKey, SmoothTangentsCyclic, CopyCurveRange and InterpolateKey for all
// three; EnsureQuaternionContinuity for rotations.
//
// The Transfer members are templates over the transfer kind; this header does
// not depend on the serialization module, code that serializes curves does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"

// Stored wrap modes (m_PreInfinity, m_PostInfinity).
enum CurveWrapMode
{
    // These numbers are what Transfer writes, so renumbering them would change the meaning of data
    // already saved.
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    kCurveWrapDefault = 3 // evaluates like repeat
};

// Script-facing wrap-mode numbers and their stored forms.
int CurveWrapModeFromScript(int scriptMode);
int CurveWrapModeToScript(int storedMode);

namespace curve_detail
{
// Gives the algorithms one way to loop over a value's floats. The general form is only declared,
// so a curve of another value type does not compile.
template <class T> struct Traits;
template <> struct Traits<float>
{
    static constexpr int kComponents = 1;
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
    static float Zero() { return 0.0f; }
};
template <> struct Traits<Vector3f>
{
    static constexpr int kComponents = 3;
    // Indexing from x relies on x, y and z being adjacent floats in that order; the quaternion
    // version relies on the same for x, y, z, w.
    static float& Get(Vector3f& v, int i) { return (&v.x)[i]; }
    static float Get(const Vector3f& v, int i) { return (&v.x)[i]; }
    static Vector3f Zero() { return Vector3f(0.0f, 0.0f, 0.0f); }
};
template <> struct Traits<Quaternionf>
{
    static constexpr int kComponents = 4;
    static float& Get(Quaternionf& v, int i) { return (&v.x)[i]; }
    static float Get(const Quaternionf& v, int i) { return (&v.x)[i]; }
    // All four components are 0, not the identity rotation, because this serves as a slope or a
    // coefficient. An empty rotation curve also returns it from EvaluateClamp.
    static Quaternionf Zero() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }
};

inline bool IsFiniteFloat(float f)
{
    return std::isfinite(f);
}
// As a slope, positive infinity marks a stepped segment, which holds its left value up to the next
// key. Negative infinity is not treated as a step.
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Transfers a vector or quaternion value as its named float components.
template <class T> struct ComponentsProxy
{
    // A reference, so that reading writes straight into the key; the proxy must not outlive the
    // value.
    T& value;
    static const char* GetTypeString() { return Traits<T>::kComponents == 3 ? "Vector3f" : "Quaternionf"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[4] = {"x", "y", "z", "w"};
        for (int i = 0; i < Traits<T>::kComponents; ++i)
            transfer.Transfer(Traits<T>::Get(value, i), kNames[i]);
    }
};

// A float is transferred directly under its name, while larger types go through a proxy and become
// a nested group of named floats.
template <class T, class TransferFunction>
void TransferValue(TransferFunction& transfer, T& value, const char* name)
{
    if constexpr (std::is_same_v<T, float>)
    {
        transfer.Transfer(value, name);
    }
    else
    {
        ComponentsProxy<T> proxy{value};
        transfer.Transfer(proxy, name);
    }
}
} // namespace curve_detail

// Slopes are value change per unit of time. A segment is shaped by its left key's outSlope and its
// right key's inSlope, so the two slopes of one key may differ and form a corner.
template <class T> struct KeyframeTpl
{
    float time;
    T value;
    T inSlope;
    T outSlope;

    // Leaves time uninitialised; assign the whole key before using it.
    KeyframeTpl() = default;
    KeyframeTpl(float inTime, const T& inValue)
        : time(inTime), value(inValue), inSlope(curve_detail::Traits<T>::Zero()),
          outSlope(curve_detail::Traits<T>::Zero())
    {
    }
    KeyframeTpl(float inTime, const T& inValue, const T& in, const T& out)
        : time(inTime), value(inValue), inSlope(in), outSlope(out)
    {
    }

    static const char* GetTypeString() { return "Keyframe"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        curve_detail::TransferValue(transfer, value, "value");
        curve_detail::TransferValue(transfer, inSlope, "inSlope");
        curve_detail::TransferValue(transfer, outSlope, "outSlope");
    }
};

template <class T> class AnimationCurveTpl
{
public:
    typedef KeyframeTpl<T> Keyframe;
    typedef curve_detail::Traits<T> VT;

    // One cubic, usable for times in [time, timeEnd). Coefficients run from the cubic term down to
    // the constant, and the variable is the distance from time.
    struct Cache
    {
        // Left key of the segment computed last. It is only a starting point for the next search,
        // so an outdated value costs time but not correctness.
        int32_t index;
        float time;
        float timeEnd;
        T coeff[4];

        void Invalidate()
        {
            index = 0;
            // A start of +infinity with an end of -infinity makes Contains false for every time,
            // which forces the next evaluation to compute a segment.
            time = curve_detail::kInfinity;
            timeEnd = -curve_detail::kInfinity;
            for (T& c : coeff)
                c = VT::Zero();
        }
        // The end is excluded, so at a key's exact time the segment starting there takes over and
        // a stepped curve changes value exactly at the key.
        bool Contains(float t) const { return time <= t && t < timeEnd; }
        T EvaluateCubic(float t) const
        {
            const float d = t - time;
            return ((coeff[0] * d + coeff[1]) * d + coeff[2]) * d + coeff[3];
        }
        // Leaves index alone, so the search hint survives a stay outside the keys.
        void SetConstant(float from, float to, const T& v)
        {
            time = from;
            timeEnd = to;
            coeff[0] = coeff[1] = coeff[2] = VT::Zero();
            coeff[3] = v;
        }
    };

    AnimationCurveTpl() : m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp), m_RotationOrder(4)
    {
        // The cache members have no initial values of their own, so this must run before the first
        // evaluation.
        InvalidateCache();
    }
    explicit AnimationCurveTpl(MemoryLabel label) : AnimationCurveTpl() { m_Curve.set_label(label); }

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    int GetKeyCount() const { return (int)m_Curve.size(); }
    // Writing through this reference, or through GetKeys, leaves the caches holding the old cubic
    // until InvalidateCache is called.
    Keyframe& GetKey(int i) { return m_Curve[(size_t)i]; }
    const Keyframe& GetKey(int i) const { return m_Curve[(size_t)i]; }
    dynamic_array<Keyframe>& GetKeys() { return m_Curve; }
    const dynamic_array<Keyframe>& GetKeys() const { return m_Curve; }
    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // The Internal accessors use the stored numbers of CurveWrapMode; those without the suffix
    // convert from and to the script numbers.
    int GetPreInfinityInternal() const { return m_PreInfinity; }
    int GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(int mode)
    {
        // A cached interval beyond the keys was built under the old mode, so it has to be dropped
        // with the change.
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinityInternal(int mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }
    void SetPreInfinity(int scriptMode) { SetPreInfinityInternal(CurveWrapModeFromScript(scriptMode)); }
    void SetPostInfinity(int scriptMode) { SetPostInfinityInternal(CurveWrapModeFromScript(scriptMode)); }
    int GetPreInfinity() const { return CurveWrapModeToScript(m_PreInfinity); }
    int GetPostInfinity() const { return CurveWrapModeToScript(m_PostInfinity); }
    int GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int order) { m_RotationOrder = order; }

    // Times of the first and last key; (+infinity, -infinity) when empty.
    void GetRange(float& first, float& last) const
    {
        if (m_Curve.empty())
        {
            first = curve_detail::kInfinity;
            last = -curve_detail::kInfinity;
            return;
        }
        first = m_Curve.front().time;
        last = m_Curve.back().time;
    }
    // Checks only the times of the two end keys; inner keys, values and slopes may still be
    // non-finite.
    bool IsValid() const
    {
        float first, last;
        GetRange(first, last);
        return !m_Curve.empty() && curve_detail::IsFiniteFloat(first) && curve_detail::IsFiniteFloat(last);
    }

    // Inserts in time order; -1 when a key with exactly that time exists.
    int AddKey(const Keyframe& key)
    {
        InvalidateCache();
        // Finds the first key that is not earlier, so a key with an equal time can only be the one
        // found. With keys at 0, 1 and 3, time 2 gives index 2.
        auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                   [](const Keyframe& k, float t) { return k.time < t; });
        if (it != m_Curve.end() && it->time == key.time)
            return -1;
        // Taken before the insertion, which may move the array and leave the iterator dangling.
        const size_t index = (size_t)(it - m_Curve.begin());
        m_Curve.insert(m_Curve.begin() + index, key);
        return (int)index;
    }
    // Removes the half-open range [first, last), so removing key i alone takes (i, i + 1).
    void RemoveKeys(int first, int last)
    {
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
        InvalidateCache();
    }
    // Drops keys whose time or value is infinite or NaN; leaves the caches alone.
    void RemoveNonFiniteKeys()
    {
        // Compacts in place: out never passes i, so no key is overwritten before it has been read.
        // Slopes are not tested, because an infinite slope is a legitimate step.
        size_t out = 0;
        for (size_t i = 0; i < m_Curve.size(); ++i)
        {
            const Keyframe& k = m_Curve[i];
            bool finite = curve_detail::IsFiniteFloat(k.time);
            for (int c = 0; c < VT::kComponents; ++c)
                finite = finite && curve_detail::IsFiniteFloat(VT::Get(k.value, c));
            if (finite)
                m_Curve[out++] = k;
        }
        m_Curve.erase(m_Curve.begin() + out, m_Curve.end());
    }

    // -1 when empty or t lies on or outside the range ends; else the segment's left key.
    int FindSegment(float t) const
    {
        const int n = GetKeyCount();
        if (n == 0 || t <= m_Curve.front().time || t >= m_Curve.back().time)
            return -1;
        // Finds the first key at or after t and steps back one, so a time equal to an inner key's
        // gives the segment that ends there: keys 0, 1, 2 and t = 1 give 0. FindIndexForSampling
        // gives the segment that starts there instead.
        auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                   [](const Keyframe& k, float v) { return k.time < v; });
        const int index = (int)(it - m_Curve.begin()) - 1;
        return std::clamp(index, 0, n - 2);
    }
    // The key nearest in time; ties go to the earlier key.
    int FindClosestKeyIndex(float t) const
    {
        const int n = GetKeyCount();
        auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), t,
                                   [](const Keyframe& k, float v) { return k.time < v; });
        // Past the last key the answer is that key; for an empty curve this yields -1, which
        // callers must not use as an index.
        if (it == m_Curve.end())
            return n - 1;
        const int i = (int)(it - m_Curve.begin());
        const int j = std::max(i - 1, 0);
        return std::abs(m_Curve[(size_t)i].time - t) < std::abs(m_Curve[(size_t)j].time - t) ? i : j;
    }

    // The segment (lhs, rhs) for a time inside the key range, with the cached
    // index as a hint (up to three neighbouring segments) before a binary search.
    void FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
    {
        const int n = GetKeyCount();
        const int h = cache.index;
        // A stale hint (keys dropped without invalidation) is not used.
        if (h != -1 && h >= 0 && h < n)
        {
            if (t > m_Curve[(size_t)h].time)
            {
                // Walks right from the hint. The keys are sorted and t is past key h, so the first
                // right-hand key later than t closes the wanted segment.
                for (int i = 0; i < 3; ++i)
                {
                    if (h + i + 1 < n && t < m_Curve[(size_t)(h + i + 1)].time)
                    {
                        lhs = h + i;
                        rhs = std::min(n - 1, h + i + 1);
                        return;
                    }
                }
            }
            else
            {
                // Walks left until a key is not later than t. With keys 0, 1, 2, 3, hint 2 and t =
                // 0.5, the third try gives lhs 0 and rhs 1.
                for (int i = 0; i < 3; ++i)
                {
                    if (h - i >= 0 && t >= m_Curve[(size_t)(h - i)].time)
                    {
                        lhs = h - i;
                        rhs = std::min(n - 1, h - i + 1);
                        return;
                    }
                }
            }
        }
        // Finds the first key later than t; the key before it is the left one, so a time equal to
        // a key's starts that key's segment.
        auto it = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                   [](float v, const Keyframe& k) { return v < k.time; });
        const int upper = (int)(it - m_Curve.begin());
        // A time just below the first key (rounding of a wrapped time) uses the first segment.
        lhs = std::max(upper - 1, 0);
        // At or past the last key both indices become n - 1, a segment of zero length that
        // evaluates to the last value at the key's own time.
        rhs = std::min(std::max(upper, lhs), n - 1);
    }

    // Stores the segment from lhs to rhs as a cubic. timeOffset moves it to where the unwrapped
    // time lies, so later calls can test the caller's time directly: keys at 0 and 2 with t = 5
    // wrapped to 1 give offset 4 and the interval 4 to 6.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
    {
        const Keyframe& a = m_Curve[(size_t)lhs];
        const Keyframe& b = m_Curve[(size_t)rhs];
        cache.index = lhs;
        cache.time = a.time + timeOffset;
        cache.timeEnd = b.time + timeOffset;
        // The length is raised to at least 0.0001 for the divisions below, which also covers lhs
        // == rhs; the cached interval keeps the real key times.
        float dx = b.time - a.time;
        if (dx < 0.0001f)
            dx = 0.0001f;
        const float L = 1.0f / (dx * dx);
        bool anyStepped = false;
        for (int c = 0; c < VT::kComponents; ++c)
        {
            const float dy = VT::Get(b.value, c) - VT::Get(a.value, c);
            const float m1 = VT::Get(a.outSlope, c);
            const float m2 = VT::Get(b.inSlope, c);
            // One infinite slope on either side is enough. It must be caught here, since infinity
            // in the formulas below would produce infinite or NaN coefficients.
            const bool stepped = m1 == curve_detail::kInfinity || m2 == curve_detail::kInfinity;
            anyStepped = anyStepped || stepped;
            if (stepped)
            {
                VT::Get(cache.coeff[0], c) = 0.0f;
                VT::Get(cache.coeff[1], c) = 0.0f;
                VT::Get(cache.coeff[2], c) = 0.0f;
            }
            else
            {
                // The Hermite form expanded into powers of the distance from the left key. For
                // values 0 to 1 over length 1 with flat slopes the coefficients are -2, 3, 0, 0,
                // and distance 0.5 gives 0.5.
                VT::Get(cache.coeff[0], c) = (m1 * dx + m2 * dx - dy - dy) * L / dx;
                VT::Get(cache.coeff[1], c) = (dy + dy + dy - m1 * dx - m1 * dx - m2 * dx) * L;
                VT::Get(cache.coeff[2], c) = m1;
            }
            VT::Get(cache.coeff[3], c) = VT::Get(a.value, c);
        }
        // A quaternion segment steps as a whole.
        if constexpr (std::is_same_v<T, Quaternionf>)
        {
            if (anyStepped)
            {
                cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = VT::Zero();
                cache.coeff[3] = a.value;
            }
        }
    }

    // Maps t into the key range by the wrap modes.
    float WrapTime(float t) const
    {
        // Times equal to the first or last key pass through unchanged, since both comparisons are
        // strict.
        float first, last;
        GetRange(first, last);
        if (t < first)
            return WrapOutside(m_PreInfinity, t, first, last, first);
        if (t > last)
            return WrapOutside(m_PostInfinity, t, first, last, last);
        return t;
    }

    // A single key has no segment and is returned at once. Otherwise the cached interval is tried
    // first, and only a miss reaches the search and the wrap modes.
    T Evaluate(float t) requires std::is_same_v<T, float>
    {
        const int n = GetKeyCount();
        if (n == 1)
            return m_Curve[0].value;
        if (m_Cache.Contains(t))
            return m_Cache.EvaluateCubic(t);
        if (n == 0)
            return 0.0f;
        const float first = m_Curve.front().time;
        const float last = m_Curve.back().time;
        if (!curve_detail::IsFiniteFloat(first) || !curve_detail::IsFiniteFloat(last))
            return 0.0f;
        int lhs, rhs;
        if (t >= last)
        {
            if (m_PostInfinity == kCurveWrapRepeat)
            {
                float w = RepeatTime(t, first, last);
                // Rounding in the wrap can land slightly outside the keys, so the result is pulled
                // back before the search.
                w = std::clamp(w, first, last);
                FindIndexForSampling(m_Cache, w, lhs, rhs);
                CalculateCacheData(m_Cache, lhs, rhs, t - w);
                return m_Cache.EvaluateCubic(t);
            }
            if (m_PostInfinity == kCurveWrapClamp)
            {
                // From the last key onwards the value is constant, so any later finite time hits
                // this interval until the cache is refilled or invalidated.
                m_Cache.SetConstant(last, curve_detail::kInfinity, m_Curve[(size_t)n - 1].value);
                return m_Curve[(size_t)n - 1].value;
            }
            // Ping-pong runs backwards on alternate passes, which a shift by t - w cannot express.
            // The default mode also comes here and is wrapped like repeat.
            return EvaluateWithoutCache(t);
        }
        if (t < first)
        {
            if (m_PreInfinity == kCurveWrapRepeat)
            {
                const float w = RepeatTime(t, first, last);
                FindIndexForSampling(m_Cache, w, lhs, rhs);
                CalculateCacheData(m_Cache, lhs, rhs, t - w);
                return m_Cache.EvaluateCubic(t);
            }
            if (m_PreInfinity == kCurveWrapClamp)
            {
                // The start is finite because with -infinity the cubic would multiply 0 by
                // infinity and give NaN. For t = -5 and a first key at 0 the interval is -1005 to
                // 0.
                m_Cache.SetConstant(t - 1000.0f, first, m_Curve[0].value);
                return m_Curve[0].value;
            }
            return EvaluateWithoutCache(t);
        }
        FindIndexForSampling(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        return m_Cache.EvaluateCubic(t);
    }

    // Works on the wrapped time and the normalized position u within the segment, so nothing is
    // stored and it can run on a const curve.
    T EvaluateWithoutCache(float t) const requires std::is_same_v<T, float>
    {
        const int n = GetKeyCount();
        if (n == 1)
            return m_Curve[0].value;
        if (n == 0)
            return 0.0f;
        const float w = WrapTime(t);
        int lhs, rhs;
        FindIndexForSampling(m_Cache, w, lhs, rhs);
        const Keyframe& a = m_Curve[(size_t)lhs];
        const Keyframe& b = m_Curve[(size_t)rhs];
        if (a.outSlope == curve_detail::kInfinity || b.inSlope == curve_detail::kInfinity)
            return a.value;
        const float dx = b.time - a.time;
        float m1 = 0.0f, m2 = 0.0f, u = 0.0f;
        if (dx != 0.0f)
        {
            // Hermite works on u from 0 to 1, so slopes per unit of time are scaled by the
            // segment's length. A segment of zero length keeps u at 0 and yields the left value.
            m1 = dx * a.outSlope;
            m2 = dx * b.inSlope;
            u = (w - a.time) / dx;
        }
        return Hermite(u, a.value, m1, m2, b.value);
    }

    // Clamped before the first and after the last key whatever the wrap modes.
    T EvaluateClamp(float t)
    {
        // Follows the steps of Evaluate but uses only the clamp cache, so it neither reads nor
        // disturbs intervals that were wrapped for Evaluate.
        const int n = GetKeyCount();
        if (n == 1)
            return m_Curve[0].value;
        if (m_ClampCache.Contains(t))
            return m_ClampCache.EvaluateCubic(t);
        if (n == 0)
            return VT::Zero();
        const float first = m_Curve.front().time;
        const float last = m_Curve.back().time;
        if (t > last)
            m_ClampCache.SetConstant(last, curve_detail::kInfinity, m_Curve[(size_t)n - 1].value);
        else if (t < first)
            m_ClampCache.SetConstant(t - 1000.0f, first, m_Curve[0].value);
        else
        {
            int lhs, rhs;
            // A time equal to the last key comes here too, gets a zero-length segment and
            // evaluates to the last value.
            FindIndexForSampling(m_ClampCache, t, lhs, rhs);
            CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
        }
        return m_ClampCache.EvaluateCubic(t);
    }

    // Every key's time scaled by k, the slopes divided by it.
    void ScaleTime(float k) requires std::is_same_v<T, float>
    {
        for (Keyframe& key : m_Curve)
        {
            // Slope times length stays the same, so the shape is kept: with k = 2, time 3 and
            // slope 4 become 6 and 2. k must be positive, as zero breaks the slopes and a negative
            // value reverses the key order.
            key.time *= k;
            key.inSlope /= k;
            key.outSlope /= k;
        }
        InvalidateCache();
    }

    // Sets both slopes of a key to one smoothed slope and returns it; with fewer than 2 keys
    // nothing changes and the result is 0. An end key takes the slope of its only segment and
    // ignores weight.
    float SmoothTangents(int index, float weight) requires std::is_same_v<T, float>
    {
        const int n = GetKeyCount();
        if (n < 2)
            return 0.0f;
        float s;
        Keyframe* k = m_Curve.data();
        const int i = index;
        if (i == 0)
            s = (k[1].value - k[0].value) / (k[1].time - k[0].time);
        else if (i == n - 1)
            s = (k[i].value - k[i - 1].value) / (k[i].time - k[i - 1].time);
        else
        {
            // weight runs from -1 (only the following segment) through 0 (the mean) to 1 (only the
            // preceding one). With keys (0, 0), (1, 2), (3, 2) and weight 0, the middle key gets
            // the mean of 2 and 0, which is 1.
            const float dxa = k[i].time - k[i - 1].time;
            const float dxb = k[i + 1].time - k[i].time;
            s = (weight + 1.0f) * 0.5f *
                    (std::abs(dxa) > 1e-5f ? (k[i].value - k[i - 1].value) / dxa : 0.0f) +
                (1.0f - weight) * 0.5f * (std::abs(dxb) > 1e-5f ? (k[i + 1].value - k[i].value) / dxb : 0.0f);
        }
        k[i].inSlope = k[i].outSlope = s;
        InvalidateCache();
        return s;
    }

    // The new key changes the segments beside both neighbours, so they are smoothed again as well;
    // this replaces tangents set on them earlier, steps included.
    int AddKey(float time, float value) requires std::is_same_v<T, float>
    {
        const int index = AddKey(Keyframe(time, value, 0.0f, 0.0f));
        if (index < 0)
            return -1;
        if (index > 0)
            SmoothTangents(index - 1, 0.0f);
        SmoothTangents(index, 0.0f);
        if (index + 1 < GetKeyCount())
            SmoothTangents(index + 1, 0.0f);
        return index;
    }

    // Moves a key; a time within 1e-5 of another key's keeps the old time.
    int MoveKey(int index, Keyframe key) requires std::is_same_v<T, float>
    {
        const float old = m_Curve[(size_t)index].time;
        RemoveKeys(index, index + 1);
        for (const Keyframe& other : m_Curve)
        {
            // The moved key is already out of the array, so it cannot collide with itself and its
            // old time is free to be taken again. The returned index may differ from the one
            // passed in.
            if (std::abs(key.time - other.time) <= 1e-5f)
            {
                key.time = old;
                break;
            }
        }
        return AddKey(key);
    }

    // Closes a loop: a key at time with the first key's value and its out slope as both slopes
    // (none when a key has exactly that time), then looping smoothing of the first and last key.
    void AddLoopKey(float time)
    {
        if (!IsValid())
            return;
        // A copy, because AddKey may move the array and a reference into it would dangle.
        const Keyframe k0 = m_Curve[0];
        AddKey(Keyframe(time, k0.value, k0.outSlope, k0.outSlope));
        SmoothTangentsCyclic(0, 0.0f);
        SmoothTangentsCyclic(GetKeyCount() - 1, 0.0f);
    }

    // A rotation curve ending on the far hemisphere of its previous key takes the nearer sign of
    // the same rotation, so that the last segment turns the short way; then the last key is
    // smoothed as part of a loop.
    void EnsureQuaternionContinuity() requires std::is_same_v<T, Quaternionf>
    {
        const int n = GetKeyCount();
        if (n < 2)
            return;
        Quaternionf& lastValue = m_Curve[(size_t)n - 1].value;
        const Quaternionf& prev = m_Curve[(size_t)n - 2].value;
        const float dot =
            lastValue.x * prev.x + lastValue.y * prev.y + lastValue.z * prev.z + lastValue.w * prev.w;
        if (dot < 0.0f)
            lastValue = -lastValue;
        SmoothTangentsCyclic(n - 1, 0.0f);
    }

    // Weighted smoothing of key i with the neighbours of a loop: the first and last keys are the
    // same point, so the key before the first is key n - 2 and the key after the last is key 1.
    // Nothing for fewer than 2 keys or an index outside the keys.
    void SmoothTangentsCyclic(int i, float weight)
    {
        const int n = GetKeyCount();
        if (n < 2 || i < 0 || i >= n)
            return;
        const int prev = i == 0 ? n - 2 : i - 1;
        const int next = i == n - 1 ? 1 : i + 1;
        Keyframe& k = m_Curve[(size_t)i];
        const Keyframe& p = m_Curve[(size_t)prev];
        const Keyframe& q = m_Curve[(size_t)next];
        const float dxa = k.time - p.time;
        const float dxb = q.time - k.time;
        // Only provides an object of type T; the loop overwrites every component.
        T slope = k.value;
        for (int c = 0; c < VT::kComponents; ++c)
        {
            const float v = VT::Get(k.value, c);
            VT::Get(slope, c) =
                (weight + 1.0f) * 0.5f * (std::abs(dxa) > 1e-5f ? (v - VT::Get(p.value, c)) / dxa : 0.0f) +
                (1.0f - weight) * 0.5f * (std::abs(dxb) > 1e-5f ? (VT::Get(q.value, c) - v) / dxb : 0.0f);
        }
        k.inSlope = k.outSlope = slope;
        InvalidateCache();
    }

    // Cubic through a at u = 0 and b at u = 1, where m1 and m2 are slopes already multiplied by
    // the segment's length. With a = 0, b = 1 and flat slopes, u = 0.25 gives 0.15625.
    static float Hermite(float u, float a, float m1, float m2, float b)
    {
        const float u2 = u * u;
        const float u3 = u * u2;
        return a * (2.0f * u3 - 3.0f * u2 + 1.0f) + m1 * (u3 - 2.0f * u2 + u) + m2 * (u3 - u2) +
               b * (3.0f * u2 - 2.0f * u3);
    }

    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
        transfer.Transfer(m_RotationOrder, "m_RotationOrder");
        // Reading replaces the keys and modes, so cubics built from the old ones must go; writing
        // leaves the caches usable.
        if constexpr (TransferFunction::IsReading())
            InvalidateCache();
    }

private:
    // Repeat wrapping; a curve whose keys all share one time maps everything to it.
    static float RepeatTime(float t, float first, float last)
    {
        // floor rounds downwards, so times before the first key wrap as well: for keys from 1 to
        // 3, t = 0 gives 1 + (-1 + 2) = 2.
        const float length = last - first;
        if (!(length > 0.0f))
            return first;
        return first + ((t - first) - length * std::floor((t - first) / length));
    }
    // clampTo is the end on the side that t left, passed in by WrapTime. A range without positive
    // length maps to first, which avoids dividing by zero.
    static float WrapOutside(int mode, float t, float first, float last, float clampTo)
    {
        if (mode == kCurveWrapClamp)
            return clampTo;
        const float length = last - first;
        if (!(length > 0.0f))
            return first;
        const float d = t - first;
        if (mode == kCurveWrapPingPong)
        {
            // m is the position within a there-and-back period of twice the length, and the next
            // line folds its second half back. For keys from 0 to 2, t = 3 gives m = 3 and a
            // result of 1.
            const float m = d - 2.0f * length * std::floor(d / (2.0f * length));
            return first + (length - std::abs(m - length));
        }
        // Reached by repeat and by each mode not handled above, which is how the default mode
        // comes to act like repeat.
        return first + (d - length * std::floor(d / length));
    }

    // Filled by Evaluate; its interval is in the caller's time, before wrapping.
    Cache m_Cache;
    Cache m_ClampCache;
    // Sorted by ascending time; AddKey keeps this order and refuses a second key with an equal
    // time.
    dynamic_array<Keyframe> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    // Stored and transferred with the curve, but not used by evaluation here.
    int32_t m_RotationOrder;
};

typedef AnimationCurveTpl<float> AnimationCurve;
typedef AnimationCurveTpl<Vector3f> AnimationCurveVec3;
typedef AnimationCurveTpl<Quaternionf> AnimationCurveQuat;
typedef KeyframeTpl<float> Keyframe;

// A key on the curve at time t between two adjacent keys.
template <class T>
KeyframeTpl<T> InterpolateKey(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float t)
{
    typedef curve_detail::Traits<T> VT;
    // The two keys must differ in time, since dx divides the position.
    const float dx = rhs.time - lhs.time;
    const float u = (t - lhs.time) / dx;
    // The small margin absorbs rounding at the ends. Beyond it the key gets the nearer end's value
    // with zero slopes.
    if (u < -1e-5f)
        return KeyframeTpl<T>(t, lhs.value);
    if (u > 1.00001f)
        return KeyframeTpl<T>(t, rhs.value);
    T value = lhs.value;
    T slope = lhs.value;
    bool anyStepped = false;
    for (int c = 0; c < VT::kComponents; ++c)
    {
        const float a = VT::Get(lhs.value, c);
        const float b = VT::Get(rhs.value, c);
        const bool stepped = VT::Get(lhs.outSlope, c) == curve_detail::kInfinity ||
                             VT::Get(rhs.inSlope, c) == curve_detail::kInfinity;
        anyStepped = anyStepped || stepped;
        if (stepped)
        {
            VT::Get(value, c) = a;
            // Infinite slopes on the new key keep both halves of the split segment stepped.
            VT::Get(slope, c) = curve_detail::kInfinity;
            continue;
        }
        const float m1 = dx * VT::Get(lhs.outSlope, c);
        const float m2 = dx * VT::Get(rhs.inSlope, c);
        VT::Get(value, c) = AnimationCurveTpl<float>::Hermite(u, a, m1, m2, b);
        // A segment too short to divide by gets a fixed steep slope instead.
        if (dx > 1.7453293e-7f)
        {
            const float u2 = u * u;
            // Derivative of the Hermite cubic in u, divided by dx to return to units of time. For
            // values 0 to 1, flat slopes, dx = 2 and u = 0.5 it is 1.5 / 2 = 0.75.
            VT::Get(slope, c) = ((3.0f * u2 - 2.0f * u) * m2 + (3.0f * u2 - 4.0f * u + 1.0f) * m1 +
                                 (6.0f * u2 - 6.0f * u) * a + (6.0f * u - 6.0f * u2) * b) /
                                dx;
        }
        else
            VT::Get(slope, c) = 5729578.0f;
    }
    if constexpr (std::is_same_v<T, Quaternionf>)
    {
        // Matches CalculateCacheData, where one stepped component holds the whole rotation; the
        // infinite slope set above is enough to keep the new segments stepped.
        if (anyStepped)
            value = lhs.value;
    }
    return KeyframeTpl<T>(t, value, slope, slope);
}

// The part of source between begin and end, shifted to start at 0, into destination.
template <class T>
bool CopyCurveRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float begin,
                    float end)
{
    typedef KeyframeTpl<T> Key;
    // A false result here or at the length test below leaves destination untouched.
    if (!source.IsValid())
        return false;
    float first, last;
    source.GetRange(first, last);
    // Keys are shifted by the requested start even when the range is clamped to the keys.
    const float shift = begin;
    // With keys from 1 to 3 and a request from 0 to 2, the copy begins at key 1 but the shift is
    // 0, so its first key stays at time 1.
    begin = std::clamp(begin, first, last);
    end = std::clamp(end, first, last);
    int bi = source.FindClosestKeyIndex(begin);
    int ei = source.FindClosestKeyIndex(end);
    // Tested after clamping, so a request lying wholly before or after the keys also ends here.
    if (std::abs(begin - end) <= 0.001f)
        return false;
    const auto& keys = source.GetKeys();
    auto interpolateAt = [&](float t)
    {
        const int s = source.FindSegment(t);
        if (s < 0) // outside the inner range: the nearest end key's value
            return Key(t, keys[(size_t)source.FindClosestKeyIndex(t)].value);
        return InterpolateKey(keys[(size_t)s], keys[(size_t)s + 1], t);
    };
    // Built apart from destination, so source and destination may be the same curve.
    dynamic_array<Key> result(destination.GetKeys().get_label());
    // A key this close is copied with its own slopes rather than interpolated, which avoids two
    // keys almost on top of each other. bi then points at the first key still to be copied.
    if (std::abs(begin - keys[(size_t)bi].time) <= 0.001f)
    {
        result.push_back(keys[(size_t)bi]);
        bi += 1;
    }
    else
    {
        result.push_back(interpolateAt(begin));
        // The closest key may lie before begin, outside the range, and is then skipped: with keys
        // 0, 1, 2, 3 and begin 0.4, bi goes from 0 to 1.
        if (begin > keys[(size_t)bi].time)
            bi += 1;
    }
    Key lastKey;
    if (std::abs(end - keys[(size_t)ei].time) <= 0.001f)
        lastKey = keys[(size_t)ei];
    else
    {
        lastKey = interpolateAt(end);
        // ei is an exclusive end, so a closest key before end must still be copied. Continuing the
        // example, end 2.4 gives ei = 3, and the result holds times 0.4, 1, 2 and 2.4, shifted to
        // 0, 0.6, 1.6 and 2.
        if (end > keys[(size_t)ei].time)
            ei += 1;
    }
    for (int i = bi; i < ei; ++i)
        result.push_back(keys[(size_t)i]);
    result.push_back(lastKey);
    for (Key& k : result)
        k.time -= shift;
    // Only the keys are replaced; destination keeps its own wrap modes and rotation order.
    destination.GetKeys() = std::move(result);
    destination.RemoveNonFiniteKeys();
    // Needed because neither the assignment through GetKeys nor RemoveNonFiniteKeys touches the
    // caches.
    destination.InvalidateCache();
    // Can be false when no finite keys remain, and by then destination's old keys are gone.
    return destination.IsValid();
}
