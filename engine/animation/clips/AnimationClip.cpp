/*
 * Holds an animation clip in two forms, curve lists and a built muscle clip, and answers length,
 * speed and kind from whichever applies. Adding events or clearing curves ends in NotifyChanged,
 * which tells dependents, drops the cached time range and calls the clip-changed callback with the
 * list of users. Loading reads the flags first, then the curves, the muscle clip with its bindings
 * and the events, and converts older layouts on the way when the safe reader is used. A shared
 * counter tracks the clips that have been seen with events.
 */
#include "engine/animation/clips/AnimationClip.h"

#include <atomic>

#include "engine/animation/clips/ClipMuscleConstant.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/kinemor/ValueNames.h"
#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/MonoScript.h"
#include "engine/serialize/SafeBinaryReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

TORVO_IMPLEMENT_CLASS(AnimationClip, "AnimationClip")

namespace
{
// A start of plus infinity with a stop of minus infinity is the empty range; it gives way to any
// real time under min and max, and in the cached fields it means still to be computed.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The log mode of the negative-time warning of compression.
constexpr uint32_t kNegativeTimeLogMode = 4;

ClipChangedCallback s_ClipChangedCallback = nullptr;

// Infinite and not-a-number times have all exponent bits set.
bool IsFiniteTime(float time)
{
    uint32_t bits;
    std::memcpy(&bits, &time, sizeof(bits));
    return (bits & 0x7f800000u) != 0x7f800000u;
}

template <class Curves> void WidenRange(const Curves& curves, float& start, float& stop)
{
    for (const auto& curve : curves)
    {
        float first, last;
        curve.curve.GetRange(first, last);
        start = std::min(start, first);
        stop = std::max(stop, last);
    }
}
} // namespace

void ClipUserNode::InsertBefore(ClipUserNode& position)
{
    // Leaving the old list first lets a linked node be moved directly. The list is a ring, so
    // inserting before its head appends at the end.
    Unlink();
    next = &position;
    prev = position.prev;
    prev->next = this;
    position.prev = this;
}

void ClipUserNode::Unlink()
{
    prev->next = next;
    next->prev = prev;
    // A node outside any list points at itself, which makes a second Unlink harmless.
    prev = next = this;
}

AnimationClip::AnimationClip(MemoryLabel label, CreationRegistration mode)
    : Motion(label, mode), m_ClipAllocator(kClipAllocatorBlockSize),
      m_Bounds(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f))
{
}

namespace
{
std::atomic<int32_t> g_ClipsWithEvents{0};
}

int32_t AnimationClip::CountClipsWithEvents()
{
    return g_ClipsWithEvents.load(std::memory_order_relaxed);
}

void AnimationClip::CountWithEvents()
{
    // The flag lets each clip count once however often events are added or loaded, and tells the
    // destructor whether to take it off again.
    if (m_CountedWithEvents || m_Events.empty())
        return;
    m_CountedWithEvents = true;
    g_ClipsWithEvents.fetch_add(1, std::memory_order_relaxed);
}

AnimationClip::~AnimationClip()
{
    if (m_CountedWithEvents)
        g_ClipsWithEvents.fetch_sub(1, std::memory_order_relaxed);
    ClearMuscleClip();
}

void AnimationClip::CleanupBeforeDestroy()
{
    // A null clip marks destruction. The callback receives the user list, so it has to run before
    // the loop below empties it.
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(nullptr, m_ClipUserList);
    // Each Unlink moves the head on to the next user, until the head points at itself; no user
    // keeps a link into the destroyed clip.
    while (m_ClipUserList.next != &m_ClipUserList)
        m_ClipUserList.next->Unlink();
    SendToDependents(kOnDidDeleteMotion);
    Super::CleanupBeforeDestroy();
}

void AnimationClip::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    NotifyChanged();
}

void AnimationClip::SetName(const char* name)
{
    // Copied as a string, because SetName may replace the text GetName returns; the comparison
    // then keeps an unchanged name from notifying dependents.
    const std::string oldName = GetName();
    Super::SetName(name);
    if (oldName != GetName())
        SendToDependents(kOnDidModifyMotion);
}

float AnimationClip::GetDuration()
{
    const ClipMuscleConstant* muscleClip = GetMuscleClip();
    return muscleClip != nullptr ? muscleClip->m_StopTime - muscleClip->m_StartTime : 0.0f;
}

float AnimationClip::GetAverageAngularSpeed()
{
    const ClipMuscleConstant* muscleClip = GetMuscleClip();
    return muscleClip != nullptr ? muscleClip->m_AverageAngularSpeed : 0.0f;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    const ClipMuscleConstant* muscleClip = GetMuscleClip();
    if (muscleClip == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    const kinemor::float3& speed = muscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

float AnimationClip::GetApparentSpeed()
{
    const float length = Magnitude(GetAverageSpeed());
    // The turn scales the speed by 1 plus the square of half the angular speed: speed 3 with
    // angular speed 2 gives 3 * (1 + 1) = 6, and without turning the plain speed remains.
    const double turn =
        1.0 + static_cast<double>(GetAverageAngularSpeed() * 0.5f) * (GetAverageAngularSpeed() * 0.5f);
    return static_cast<float>(static_cast<double>(length) * turn);
}

bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != kAnimatorClassID)
            continue;
        // Indices below kRootMotionValueCount are root motion, which generic clips can have too,
        // so only an index from there up marks a human clip.
        if (FindMuscleName(CRC32(curve.attribute.c_str(), curve.attribute.size())) >= kRootMotionValueCount)
            return true;
    }
    if (GetMuscleClip() != nullptr)
    {
        for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
        {
            if (binding.classID == kAnimatorClassID && binding.attribute >= kRootMotionValueCount)
                return true;
        }
    }
    return false;
}

bool AnimationClip::IsLooping()
{
    const ClipMuscleConstant* muscleClip = GetMuscleClip();
    // m_WrapMode plays no part here: a clip with curves alone answers false.
    return muscleClip != nullptr && muscleClip->m_LoopTime;
}

dynamic_array<PPtr<AnimationClip>> AnimationClip::GetAnimationClips()
{
    dynamic_array<PPtr<AnimationClip>> clips;
    clips.push_back(PPtr<AnimationClip>(this));
    return clips;
}

std::pair<float, float> AnimationClip::GetRange()
{
    // One end that differs from its empty value is enough to prove a computed range, since
    // NotifyChanged resets both together.
    if (m_CachedRangeStart != kInfinity || m_CachedRangeStop != -kInfinity)
        return {m_CachedRangeStart, m_CachedRangeStop};
    float start = kInfinity;
    float stop = -kInfinity;
    WidenRange(m_RotationCurves, start, stop);
    WidenRange(m_EulerCurves, start, stop);
    WidenRange(m_PositionCurves, start, stop);
    WidenRange(m_ScaleCurves, start, stop);
    WidenRange(m_FloatCurves, start, stop);
    for (const PPtrCurve& curve : m_PPtrCurves)
    {
        if (curve.curve.empty())
            continue;
        // Keys are taken to be in time order, so the two ends suffice. At 60 samples per second a
        // last key at 2 extends the range to about 2.0167.
        start = std::min(start, curve.curve.front().time);
        // An object-reference key holds for one frame past its time.
        stop = std::max(stop, curve.curve.back().time + 1.0f / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // Only the first and last events are examined, and one with an infinite or not-a-number
        // time is left out, since it would spoil the whole range.
        if (IsFiniteTime(m_Events.front().time))
            start = std::min(start, m_Events.front().time);
        if (IsFiniteTime(m_Events.back().time))
            stop = std::max(stop, m_Events.back().time);
    }
    // When no curve or event has contributed a time, the range becomes 0 to 1, so the length taken
    // from it is 1.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0f;
        stop = 1.0f;
    }
    m_CachedRangeStart = start;
    m_CachedRangeStop = stop;
    return {start, stop};
}

float AnimationClip::GetLength()
{
    const ClipMuscleConstant* muscleClip = GetMuscleClip();
    if (!m_Legacy && muscleClip != nullptr)
        return muscleClip->m_StopTime - muscleClip->m_StartTime;
    // This is the end of the range and not its span: curves from 1 to 3 give 3, whereas a built
    // clip from 1 to 3 gives 2.
    return GetRange().second;
}

void AnimationClip::AddEvent(const AnimationEvent& event)
{
    InsertAnimationEvent(m_Events, event);
    CountWithEvents();
    NotifyChanged();
}

void AnimationClip::NotifyChanged()
{
    SendToDependents(kOnDidModifyMotion);
    m_CachedRangeStart = kInfinity;
    m_CachedRangeStop = -kInfinity;
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(this, m_ClipUserList);
}

void AnimationClip::ClipWasModified(bool clearMuscleClip)
{
    // Passing false keeps the built clip, which suits a caller that has just put one in with
    // SetMuscleClip.
    if (clearMuscleClip)
        ClearMuscleClip();
    NotifyChanged();
}

void AnimationClip::ClearMuscleClip()
{
    // A loaded muscle clip lives in m_ClipAllocator, so the pointer is dropped before the arena is
    // released; the bindings go with it, as they describe its values.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.ReleaseAll();
    m_ClipBindingConstant.genericBindings = dynamic_array<GenericBinding>();
    m_ClipBindingConstant.pptrCurveMapping = dynamic_array<PPtr<Object>>();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves = {};
    m_EulerCurves = {};
    m_PositionCurves = {};
    m_ScaleCurves = {};
    m_FloatCurves = {};
    m_PPtrCurves = {};
    // Events stay; the built clip goes as well, since it would no longer match the curves.
    ClipWasModified(true);
}

const ClipMuscleConstant* AnimationClip::GetMuscleClip() const
{
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

void AnimationClip::SetMuscleClip(ClipMuscleConstant* muscleClip, uint32_t size)
{
    // The pointer is stored as it is, with no copy and no change message; a size of 0 makes
    // GetMuscleClip answer null.
    m_MuscleClip = muscleClip;
    m_MuscleClipSize = size;
}

void AnimationClip::DecompressRotationCurves(const std::vector<CompressedAnimationCurve>& compressed)
{
    m_RotationCurves.clear();
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        compressed[i].Decompress(m_RotationCurves[i]);
}

void AnimationClip::CompressRotationCurves(std::vector<CompressedAnimationCurve>& compressed)
{
    compressed.clear();
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveQuat& curve = m_RotationCurves[i].curve;
        // Looking at the first key suffices with keys in time order. A time such as -0.000005
        // passes without a warning, and the warning appears once per compression, however many
        // curves start early; the curves are compressed all the same.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            warned = true;
            ReportLogEntry(
                std::string("Animation Clip ") + GetName() +
                    " contains negative time keys. This may cause your animation to look wrong, as "
                    "negative time keys are not supported in compressed animation clips!",
                __LINE__, kNegativeTimeLogMode, GetInstanceID());
        }
        compressed[i].Compress(m_RotationCurves[i]);
    }
}

void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback)
{
    s_ClipChangedCallback = callback;
}

// Muscle clips of older files carried their bindings only in the value array of their curves: positions,
// rotations and scales of transforms (three, four and three values each) and single animator values. A
// value group that would run past the end of the array ends the rebuild.
void AnimationClip::RebuildBindingsFromValueArray()
{
    if (m_MuscleClip == nullptr)
        return;
    const kinemor::Clip* clip = m_MuscleClip->m_Clip.Get();
    const kinemor::ValueArrayConstant* values = clip != nullptr ? clip->m_Binding.Get() : nullptr;
    if (values == nullptr || values->m_ValueArray.count == 0)
        return;
    const uint32_t positionID = kinemor::GetValueNameID(kinemor::kPositionXName);
    const uint32_t quaternionID = kinemor::GetValueNameID(kinemor::kQuaternionXName);
    const uint32_t scaleID = kinemor::GetValueNameID(kinemor::kScaleXName);
    const uint32_t count = values->m_ValueArray.count;
    for (uint32_t i = 0; i < count;)
    {
        const kinemor::ValueConstant& value = values->m_ValueArray[i];
        GenericBinding binding;
        uint32_t width = 1;
        if (value.m_TypeID == positionID || value.m_TypeID == quaternionID || value.m_TypeID == scaleID)
        {
            binding.path = value.m_ID;
            binding.attribute = value.m_TypeID == positionID ? 1 : value.m_TypeID == quaternionID ? 2 : 3;
            binding.classID = kTransformClassID;
            width = value.m_TypeID == quaternionID ? 4 : 3;
        }
        else
        {
            binding.attribute = value.m_ID;
            binding.classID = kAnimatorClassID;
        }
        // The sum is made in 64 bits, so that it cannot wrap near the 32-bit limit. Groups are
        // stepped over whole: a position, a rotation and one animator value start at 0, 3 and 7.
        if (uint64_t(i) + width > count)
            break;
        m_ClipBindingConstant.genericBindings.push_back(binding);
        i += width;
    }
}

// Clips of version 4 named the root of a generic clip "Motion"; version 5 stored the kind of animation
// instead of the legacy flag (1 legacy, and legacy when absent).
void AnimationClip::ConvertOldVersion(SafeBinaryReader& transfer)
{
    // IsHumanMotion looks through m_FloatCurves, so they have to be read before this runs; human
    // clips keep their Motion names.
    if (transfer.IsVersionAtMost(4) && !IsHumanMotion())
    {
        static const char* const kRenames[][2] = {{"MotionT.x", "RootT.x"}, {"MotionT.y", "RootT.y"},
                                                  {"MotionT.z", "RootT.z"}, {"MotionQ.x", "RootQ.x"},
                                                  {"MotionQ.y", "RootQ.y"}, {"MotionQ.z", "RootQ.z"},
                                                  {"MotionQ.w", "RootQ.w"}};
        for (FloatCurve& curve : m_FloatCurves)
        {
            if (curve.classID != kAnimatorClassID)
                continue;
            for (const auto& rename : kRenames)
            {
                if (std::strcmp(curve.attribute.c_str(), rename[0]) == 0)
                {
                    curve.attribute = rename[1];
                    break;
                }
            }
        }
    }
    if (transfer.IsVersionAtMost(5))
    {
        int32_t animationType = 1;
        transfer.Transfer(animationType, "m_AnimationType");
        m_Legacy = animationType == 1;
    }
}

// A compressed clip keeps its rotations in the compressed list and writes the plain list empty; an
// uncompressed clip the other way round. Data written without optional parts has no compressed list.
template <class TransferFunction> void AnimationClip::TransferRotationCurves(TransferFunction& transfer)
{
    const bool omitCompressed = (transfer.GetFlags() & TransferOmitOptionalData) != 0;
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Compressed)
        {
            // The unused list is still read, into a throwaway, to keep the reader in step with the
            // data.
            std::vector<QuaternionCurve> dropped;
            transfer.Transfer(dropped, "m_RotationCurves", kMetaFlagHidden);
            if (!omitCompressed)
            {
                std::vector<CompressedAnimationCurve> compressed;
                transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaFlagHidden);
                // When the safe reader finds no compressed list, the present rotations stay;
                // decompressing the empty list would wipe them.
                bool present = true;
                if constexpr (TransferFunction::IsSafeBinaryReader())
                    present = transfer.DidReadLastProperty();
                if (present)
                    DecompressRotationCurves(compressed);
            }
        }
        else
        {
            transfer.Transfer(m_RotationCurves, "m_RotationCurves", kMetaFlagHidden);
            std::vector<CompressedAnimationCurve> dropped;
            transfer.Transfer(dropped, "m_CompressedRotationCurves", kMetaFlagHidden);
        }
    }
    else if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Rotation curves hold no reference.
    }
    else
    {
        // The type tree is built from empty lists, so it depends only on the flag and the option.
        const bool typeTree = TransferFunction::IsTypeTreeWriter();
        std::vector<QuaternionCurve> none;
        std::vector<CompressedAnimationCurve> compressed;
        if (m_Compressed && !typeTree)
            CompressRotationCurves(compressed);
        transfer.Transfer(m_Compressed || typeTree ? none : m_RotationCurves, "m_RotationCurves",
                          kMetaFlagHidden);
        // The same condition as in the reader: only a compressed clip leaves the list out, while
        // an uncompressed one writes it empty even with the option set.
        if (!(m_Compressed && omitCompressed))
            transfer.Transfer(compressed, "m_CompressedRotationCurves", kMetaFlagHidden);
    }
}

template <class TransferFunction> void AnimationClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    TRANSFER(m_Legacy);
    transfer.Transfer(m_Compressed, "m_Compressed", kMetaFlagNotEditable);
    transfer.Transfer(m_UseHighQualityCurve, "m_UseHighQualityCurve", kMetaFlagNotEditable);
    transfer.Align();
    // Needs m_Compressed already transferred, since that flag picks the list that carries the
    // rotations.
    TransferRotationCurves(transfer);
    transfer.Transfer(m_EulerCurves, "m_EulerCurves", kMetaFlagHidden);
    transfer.Transfer(m_PositionCurves, "m_PositionCurves", kMetaFlagHidden);
    transfer.Transfer(m_ScaleCurves, "m_ScaleCurves", kMetaFlagHidden);
    transfer.Transfer(m_FloatCurves, "m_FloatCurves", kMetaFlagHidden);
    transfer.Transfer(m_PPtrCurves, "m_PPtrCurves", kMetaFlagHidden);
    TRANSFER(m_SampleRate);
    TRANSFER(m_WrapMode);
    TRANSFER(m_Bounds);
    if constexpr (TransferFunction::IsSafeBinaryReader())
        ConvertOldVersion(transfer);
    TRANSFER(m_MuscleClipSize);
    kinemor::TransferArenaRoot(transfer, m_ClipAllocator, m_MuscleClip, m_MuscleClipSize, 16, "m_MuscleClip");
    TRANSFER(m_ClipBindingConstant);
    // Comes after both transfers above: it reads the muscle clip and appends to the bindings,
    // which a later transfer could replace.
    if constexpr (TransferFunction::IsSafeBinaryReader())
        RebuildBindingsFromValueArray();
    transfer.Transfer(m_Events, "m_Events", kMetaFlagHidden);
    if constexpr (TransferFunction::IsReading())
        CountWithEvents();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AnimationClip)

namespace
{
void AnimationClipInitialize()
{
    // Data saved with m_UseCompression still loads into m_Compressed.
    RegisterRenamedField("AnimationClip", "m_UseCompression", "m_Compressed");
    RegisterRenamedField("AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings");
}

void AnimationClipCleanup() {}
} // namespace

void RegisterAnimationClipClassCallbacks()
{
    RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClassInfoStatic,
                           &AnimationClipInitialize, nullptr, &AnimationClipCleanup);
}
