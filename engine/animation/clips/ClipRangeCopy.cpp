/*
 * Cuts a time range out of a clip, one curve list after another. CopyClipRange orders the two
 * times, CopyCurveList rebuilds each curve entry around an empty curve, and CopyCurvePart fills
 * that curve and sets its ends. Source and destination have to be different clips, since the
 * destination lists grow while the source lists are being iterated.
 */
#include "engine/animation/clips/ClipRangeCopy.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationState.h"

#include <algorithm>

namespace
{
// The part of one curve, clamped at both ends and closed into a loop when asked; false when nothing of
// the curve lies in the range.
template <class T>
bool CopyCurvePart(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float from, float to,
                   bool addLoopFrame, float sampleRate)
{
    if (!CopyCurveRange(source, destination, from, to))
        return false;
    const int clampMode = CurveWrapModeFromScript(kWrapOnce);
    destination.SetPreInfinityInternal(clampMode);
    destination.SetPostInfinityInternal(clampMode);
    // The destination starts as a default curve, so the rotation order has to be carried over by
    // hand.
    destination.SetRotationOrder(source.GetRotationOrder());
    if (addLoopFrame)
    {
        // The loop key sits one sample past the shifted end: from 1 to 3 at 30 samples per second
        // puts it at 2 + 1/30, about 2.033.
        destination.AddLoopKey(to - from + 1.0f / sampleRate);
        if constexpr (std::is_same_v<T, Quaternionf>)
            destination.EnsureQuaternionContinuity();
    }
    return true;
}

template <class Curve>
void CopyCurveList(const std::vector<Curve>& source, std::vector<Curve>& destination, float from, float to,
                   bool addLoopFrame, float sampleRate)
{
    for (const Curve& curve : source)
    {
        Curve part = curve;
        // The entry is copied for its other fields, then its curve is emptied to receive just the
        // part in range.
        part.curve = decltype(curve.curve)();
        if (CopyCurvePart(curve.curve, part.curve, from, to, addLoopFrame, sampleRate))
            destination.push_back(std::move(part));
    }
}
} // namespace

void CopyClipRange(AnimationClip& source, AnimationClip& destination, bool addLoopFrame, float a, float b)
{
    const float from = std::min(a, b);
    const float to = std::max(a, b);
    const float sampleRate = source.GetSampleRate();
    CopyCurveList(source.GetRotationCurves(), destination.GetRotationCurves(), from, to, addLoopFrame, sampleRate);
    CopyCurveList(source.GetEulerCurves(), destination.GetEulerCurves(), from, to, addLoopFrame, sampleRate);
    CopyCurveList(source.GetPositionCurves(), destination.GetPositionCurves(), from, to, addLoopFrame, sampleRate);
    CopyCurveList(source.GetScaleCurves(), destination.GetScaleCurves(), from, to, addLoopFrame, sampleRate);
    CopyCurveList(source.GetFloatCurves(), destination.GetFloatCurves(), from, to, addLoopFrame, sampleRate);
}
