/*
 * Wraps the audio kit's built-in effects as components whose settings live in fields and are
 * copied to one DSP. The base class owns m_DSP: AddToManager or GetOrCreateDSP makes it from the
 * m_DSPType a constructor chose, and ReleaseDSP gives it back. Subclasses clamp their fields in
 * CheckConsistency, set defaults in Reset, load and store them in Transfer, and push them by index
 * in UpdateParameters. The fields are the lasting state, so a DSP can be dropped and rebuilt from
 * them. Pushes go through SetParameter, which does nothing while there is no DSP.
 */
#include "engine/audio/AudioFilters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/AudioCustomFilter.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "platform/audiokit/AudioKit.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(AudioFilter, "AudioFilter")
TORVO_IMPLEMENT_CLASS(AudioChorusFilter, "AudioChorusFilter")
TORVO_IMPLEMENT_CLASS(AudioDistortionFilter, "AudioDistortionFilter")
TORVO_IMPLEMENT_CLASS(AudioEchoFilter, "AudioEchoFilter")
TORVO_IMPLEMENT_CLASS(AudioHighPassFilter, "AudioHighPassFilter")
TORVO_IMPLEMENT_CLASS(AudioLowPassFilter, "AudioLowPassFilter")
TORVO_IMPLEMENT_CLASS(AudioReverbFilter, "AudioReverbFilter")

namespace
{
// The running kit, or null while audio is disabled or the kit is down.
FMOD::System* RunningKit()
{
    AudioManager* manager = GetAudioManagerPtr();
    // GetFMODSystem may itself answer null, so callers test the result even when audio is enabled.
    return manager != nullptr && !manager->IsAudioDisabled() ? manager->GetFMODSystem() : nullptr;
}

bool AudioDisabled()
{
    // Unlike RunningKit, this does not look at the kit's system. With the kit down AddToManager
    // goes on, CreateDSP leaves m_DSP null and the remaining steps have no effect on a DSP.
    AudioManager* manager = GetAudioManagerPtr();
    return manager == nullptr || manager->IsAudioDisabled();
}
} // namespace

// --- the filter base -----------------------------------------------------------------------------------

AudioFilter::~AudioFilter()
{
    // Normally gone with CleanupBeforeDestroy or the kit's shut-down; an object deleted without either
    // does not keep a DSP the kit would still run.
    ReleaseDSP();
}

void AudioFilter::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Brings a DSP that already exists up to the values just read. Without one nothing is lost, as
    // both callers of CreateDSP push the fields afterwards.
    UpdateParameters();
}

void AudioFilter::AddToManager()
{
    if (AudioDisabled())
        return;
    if (m_DSP == nullptr)
        CreateDSP();
    // A DSP that RemoveFromManager had bypassed gets the current fields first and is made audible
    // after that.
    UpdateParameters();
    if (m_DSP != nullptr)
        m_DSP->setBypass(false);
}

// The DSP is kept and only bypassed, so enabling the component again needs no new one.
void AudioFilter::RemoveFromManager()
{
    if (m_DSP != nullptr)
        m_DSP->setBypass(true);
}

void AudioFilter::CreateDSP()
{
    // Creating over a live DSP would lose the only pointer to it. A filter whose type is still
    // kNoDSP has nothing to create.
    if (m_DSP != nullptr || m_DSPType == kNoDSP)
        return;
    FMOD::System* kit = RunningKit();
    if (kit == nullptr)
        return;
    // A local pointer takes the result, so m_DSP stays null after a failure and a later call can
    // try again.
    FMOD::DSP* dsp = nullptr;
    if (kit->createDSPByType(static_cast<FMOD_DSP_TYPE>(m_DSPType), &dsp) != FMOD_OK)
        return;
    m_DSP = dsp;
    // GetOrCreateDSP does not set the bypass itself, so a DSP made for a disabled component has to
    // start bypassed here.
    m_DSP->setBypass(!GetEnabled());
}

FMOD::DSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP != nullptr)
        return m_DSP;
    CreateDSP();
    // A DSP made again after a kit restart would otherwise play with the kit's defaults until the next
    // value set from script.
    UpdateParameters();
    return m_DSP;
}

void AudioFilter::ReleaseDSP()
{
    if (m_DSP == nullptr)
        return;
    m_DSP->release();
    // Null marks the DSP as gone: a second release returns early, and GetOrCreateDSP builds
    // another.
    m_DSP = nullptr;
}

void AudioFilter::SetParameter(int index, float value) const
{
    if (m_DSP != nullptr)
        m_DSP->setParameter(index, value);
}

// Releases the DSPs of one game object's components. Built-in filters are released directly; a
// script filter is found through the user data that AudioCustomFilter::Init stored in its DSP. The
// components themselves stay, and their filters can make new DSPs later.
void ReleaseFilterDSPs(GameObject& gameObject)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Torvo::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (auto* filter = dynamic_instanceID_cast<AudioFilter>(component))
        {
            filter->ReleaseDSP();
            continue;
        }
        auto* behaviour = dynamic_instanceID_cast<MonoBehaviour>(component);
        FMOD::DSP* dsp = behaviour != nullptr ? static_cast<FMOD::DSP*>(behaviour->GetExistingAudioFilter()) : nullptr;
        void* userData = nullptr;
        // Cleanup is used rather than a bare release because it also stops the source playing
        // through the filter and clears the filter's own m_DSP, which would otherwise dangle.
        if (dsp != nullptr && dsp->getUserData(&userData) == FMOD_OK && userData != nullptr)
            static_cast<AudioCustomFilter*>(userData)->Cleanup();
    }
}

// --- chorus --------------------------------------------------------------------------------------------

AudioChorusFilter::AudioChorusFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode)
{
    // The type only selects what CreateDSP will ask the kit for; no DSP is made during
    // construction.
    m_DSPType = FMOD_DSP_TYPE_CHORUS;
}

void AudioChorusFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The four mixes and the depth share the range 0 to 1, so one loop clamps them through
    // pointers to the fields.
    for (float* mix : {&m_DryMix, &m_WetMix1, &m_WetMix2, &m_WetMix3, &m_Depth})
        *mix = std::clamp(*mix, 0.0f, 1.0f);
    m_Delay = std::clamp(m_Delay, 0.1f, 100.0f);
    m_Rate = std::clamp(m_Rate, 0.0f, 20.0f);
}

void AudioChorusFilter::Reset()
{
    Super::Reset();
    // These defaults lie inside the ranges of CheckConsistency, which therefore leaves them as
    // they are.
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.0f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::UpdateParameters()
{
    // The position in this array is the DSP's parameter index: m_Delay goes to 4 and m_Depth to 6.
    // Moving an entry sends values to the wrong parameters, and the loop bound of 7 has to match
    // the number of entries.
    const float values[] = {m_DryMix, m_WetMix1, m_WetMix2, m_WetMix3, m_Delay, m_Rate, m_Depth};
    for (int i = 0; i < 7; ++i)
        SetParameter(i, values[i]);
}

template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings name the fields for the transfer, so renaming one affects data stored under the
    // old name.
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)

// --- distortion ----------------------------------------------------------------------------------------

AudioDistortionFilter::AudioDistortionFilter(MemoryLabel label, CreationRegistration mode)
    : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_DISTORTION;
}

void AudioDistortionFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // A value outside the range moves to the nearer end: 1.4 becomes 1 and -0.2 becomes 0.
    m_DistortionLevel = std::clamp(m_DistortionLevel, 0.0f, 1.0f);
}

void AudioDistortionFilter::Reset()
{
    Super::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::UpdateParameters()
{
    SetParameter(0, m_DistortionLevel);
}

template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)

// --- echo ----------------------------------------------------------------------------------------------

AudioEchoFilter::AudioEchoFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_ECHO;
}

uint32_t AudioEchoFilter::DelayFromScript(float milliseconds)
{
    if (std::isnan(milliseconds) || milliseconds <= 0.0f)
        return 0;
    // The bound is 2^32, which a float holds exactly. The largest uint32_t, 4294967295, has no
    // exact float and would round up to this same number.
    if (milliseconds >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(milliseconds);
}

void AudioEchoFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The range test is on the signed value: a stored 2^31 or more counts as negative.
    const int32_t delay = static_cast<int32_t>(m_Delay);
    // 6000 becomes 5000 and 3 becomes 10. A stored 3000000000 reads as -1294967296 and so becomes
    // 10 as well.
    m_Delay = static_cast<uint32_t>(std::clamp(delay, 10, 5000));
    m_DecayRatio = std::clamp(m_DecayRatio, 0.0f, 1.0f);
    m_DryMix = std::clamp(m_DryMix, 0.0f, 1.0f);
    m_WetMix = std::clamp(m_WetMix, 0.0f, 1.0f);
}

void AudioEchoFilter::Reset()
{
    Super::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = m_WetMix = 1.0f;
}

void AudioEchoFilter::UpdateParameters()
{
    // Parameter 2 keeps the kit's default.
    SetParameter(0, static_cast<float>(m_Delay));
    SetParameter(1, m_DecayRatio);
    SetParameter(3, m_DryMix);
    SetParameter(4, m_WetMix);
}

template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    // Wet comes before dry in the transfer, while UpdateParameters sends dry as 3 and wet as 4;
    // the two orders are not the same list.
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)

// --- high-pass -----------------------------------------------------------------------------------------

AudioHighPassFilter::AudioHighPassFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_HIGHPASS;
}

void AudioHighPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The cutoff has the same ends, 10 and 22000, that AudioLowPassFilter::LevelToCutoff maps its
    // levels to.
    m_CutoffFrequency = std::clamp(m_CutoffFrequency, 10.0f, 22000.0f);
    m_HighpassResonanceQ = std::clamp(m_HighpassResonanceQ, 1.0f, 10.0f);
}

void AudioHighPassFilter::Reset()
{
    Super::Reset();
    m_CutoffFrequency = 5000.0f;
    m_HighpassResonanceQ = 1.0f;
}

void AudioHighPassFilter::UpdateParameters()
{
    // The cutoff is a plain field here and goes out with the resonance, unlike in the low-pass
    // filter, where it comes from a curve.
    SetParameter(0, m_CutoffFrequency);
    SetParameter(1, m_HighpassResonanceQ);
}

template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)

// --- low-pass ------------------------------------------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_LOWPASS;
}

// Maps a curve level linearly to a cutoff in hertz: 0 gives 10, 0.5 gives 0.5 * 21990 + 10 =
// 11005, and 1 gives 22000. Levels beyond 0 or 1 stop at the ends. SetCutoffFrequency computes the
// inverse, so the constants must change in both places together.
float AudioLowPassFilter::LevelToCutoff(float level)
{
    if (level < 0.0f)
        return 10.0f;
    if (level > 1.0f)
        return 22000.0f;
    return level * 21990.0f + 10.0f;
}

// Can leave the curve without keys. CheckConsistency then adds the default key, and
// GetCutoffFrequency answers with the default level until that happens.
void AudioLowPassFilter::DropNonFiniteKeys()
{
    // This has to be a reference: erasing from a copy would leave the curve as it was.
    auto& keys = lowpassLevelCustomCurve.GetKeys();
    auto damaged = [](const Keyframe& key) { return !std::isfinite(key.time) || !std::isfinite(key.value); };
    keys.erase(std::remove_if(keys.begin(), keys.end(), damaged), keys.end());
    // The keys were changed directly and not through the curve's own methods, so what it cached
    // from them has to be discarded.
    lowpassLevelCustomCurve.InvalidateCache();
}

void AudioLowPassFilter::CheckConsistency()
{
    Super::CheckConsistency();
    m_LowpassResonanceQ = std::clamp(m_LowpassResonanceQ, 1.0f, 10.0f);
    // The curve must end this method with at least one key; a single key at time 0 stands for a
    // constant level.
    if (lowpassLevelCustomCurve.GetKeyCount() == 0)
        lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultLevel, 0.0f, 0.0f));
    DropNonFiniteKeys();
    // A stored curve of nothing but damaged keys is left with none: it gets the default key too.
    if (lowpassLevelCustomCurve.GetKeyCount() == 0)
    {
        lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, kDefaultLevel, 0.0f, 0.0f));
        lowpassLevelCustomCurve.InvalidateCache();
    }
}

void AudioLowPassFilter::Reset()
{
    Super::Reset();
    m_LowpassResonanceQ = 1.0f;
    m_NeedsConversion = false;
    lowpassLevelCustomCurve.GetKeys().clear();
    lowpassLevelCustomCurve.InvalidateCache();
    // Gives the emptied curve its default key, so Reset need not build that key itself.
    CheckConsistency();
}

void AudioLowPassFilter::UpdateParameters()
{
    // Only the resonance, parameter 1, is pushed. The cutoff, parameter 0, depends on a curve
    // rather than on one field and arrives in hertz through ApplyCutoff.
    SetParameter(1, m_LowpassResonanceQ);
}

// Reads the first key alone, so for a curve with several keys this is the cutoff at its start and
// not at the current distance.
float AudioLowPassFilter::GetCutoffFrequency() const
{
    // A curve emptied since its last consistency check reads as the default level.
    const float level =
        lowpassLevelCustomCurve.GetKeyCount() == 0 ? kDefaultLevel : lowpassLevelCustomCurve.GetKey(0).value;
    return LevelToCutoff(level);
}

// Replaces the whole curve by one key, so a cutoff that varied with distance becomes constant. The
// level inverts LevelToCutoff: 5000 Hz gives 4990 / 21990, about 0.227, while 30000 Hz is clamped
// to 1 and reads back as 22000. The DSP is not touched; ApplyCutoff does that.
void AudioLowPassFilter::SetCutoffFrequency(float hz)
{
    // A NaN key is dropped with the other non-finite ones: the filter then reads as the default level.
    const float level = std::clamp((hz - 10.0f) / 21990.0f, 0.0f, 1.0f);
    lowpassLevelCustomCurve.GetKeys().clear();
    lowpassLevelCustomCurve.AddKey(Keyframe(0.0f, level, 0.0f, 0.0f));
    // Besides dropping a NaN key, this invalidates the curve's cache, which the direct clear of
    // the keys above calls for.
    DropNonFiniteKeys();
}

// Changes the DSP alone; the curve, and with it GetCutoffFrequency, stays as it was.
void AudioLowPassFilter::ApplyCutoff(float hz) const
{
    SetParameter(0, hz);
}

void AudioLowPassFilter::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (!m_NeedsConversion)
        return;
    // The conversion waits for this point because it needs the AudioSource on the same game
    // object, which Transfer does not look up.
    GameObject* gameObject = GetGameObjectPtr();
    AudioSource* source = gameObject != nullptr ? gameObject->QueryComponent<AudioSource>() : nullptr;
    // Older data kept the curve over absolute distance; it is over distance / MaxDistance now. A source
    // without a usable distance leaves it as read rather than making the times infinite.
    if (source == nullptr || !(source->GetMaxDistance() > 0.0f) || !std::isfinite(source->GetMaxDistance()))
        return;
    // With a maximum distance of 500, a key at 250 moves to 250 / 500 = 0.5.
    lowpassLevelCustomCurve.ScaleTime(1.0f / source->GetMaxDistance());
}

template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Version 3 is the layout whose curve runs over relative distance; data of version 2 or lower
    // still holds absolute distances.
    transfer.SetVersion(3);
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    transfer.Transfer(lowpassLevelCustomCurve, "lowpassLevelCustomCurve");
    // Tested at compile time, so the version query is not instantiated for other kinds of
    // transfer. Only a flag is set here; AfterLoad does the scaling.
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        if (transfer.IsVersionAtMost(2))
            m_NeedsConversion = true;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)

// --- reverb --------------------------------------------------------------------------------------------

namespace
{
// The kit's reverb property records of presets 0 to 26 (the fields the filter takes). Every row has room
// LF 0, HF reference 5000 and LF reference 250.
struct ReverbPresetRow
{
    // Rows are filled by position, so the order of these fields must match the columns of the
    // table. The integer levels become floats in ApplyPreset.
    int32_t room;
    int32_t roomHF;
    float decayTime;
    float decayHFRatio;
    int32_t reflectionsLevel;
    int32_t reverbLevel;
    float reverbDelay;
    float diffusion;
    float density;
};

// The row number is the preset number: preset 8, the concert hall, gives a decay time of 3.92 and
// a reverb level of -2. Inserting a row in the middle would change the meaning of stored presets
// after it.
constexpr ReverbPresetRow kReverbPresets[] = {
    {-10000, -10000, 1.0f, 1.0f, -2602, 200, 0.011f, 0.0f, 0.0f},        // off
    {-1000, -100, 1.49f, 0.83f, -2602, 200, 0.011f, 100.0f, 100.0f},     // generic
    {-1000, -6000, 0.17f, 0.1f, -1204, 207, 0.002f, 100.0f, 100.0f},     // padded cell
    {-1000, -454, 0.4f, 0.83f, -1646, 53, 0.003f, 100.0f, 100.0f},       // room
    {-1000, -1200, 1.49f, 0.54f, -370, 1030, 0.011f, 100.0f, 60.0f},     // bathroom
    {-1000, -6000, 0.5f, 0.1f, -1376, -1104, 0.004f, 100.0f, 100.0f},    // living room
    {-1000, -300, 2.31f, 0.64f, -711, 83, 0.017f, 100.0f, 100.0f},       // stone room
    {-1000, -476, 4.32f, 0.59f, -789, -289, 0.03f, 100.0f, 100.0f},      // auditorium
    {-1000, -500, 3.92f, 0.7f, -1230, -2, 0.029f, 100.0f, 100.0f},       // concert hall
    {-1000, 0, 2.91f, 1.3f, -602, -302, 0.022f, 100.0f, 100.0f},         // cave
    {-1000, -698, 7.24f, 0.33f, -1166, 16, 0.03f, 100.0f, 100.0f},       // arena
    {-1000, -1000, 10.05f, 0.23f, -602, 198, 0.03f, 100.0f, 100.0f},     // hangar
    {-1000, -4000, 0.3f, 0.1f, -1831, -1630, 0.03f, 100.0f, 100.0f},     // carpeted hallway
    {-1000, -300, 1.49f, 0.59f, -1219, 441, 0.011f, 100.0f, 100.0f},     // hallway
    {-1000, -237, 2.7f, 0.79f, -1214, 395, 0.02f, 100.0f, 100.0f},       // stone corridor
    {-1000, -270, 1.49f, 0.86f, -1204, -4, 0.011f, 100.0f, 100.0f},      // alley
    {-1000, -3300, 1.49f, 0.54f, -2560, -229, 0.088f, 79.0f, 100.0f},    // forest
    {-1000, -800, 1.49f, 0.67f, -2273, -1691, 0.011f, 50.0f, 100.0f},    // city
    {-1000, -2500, 1.49f, 0.21f, -2780, -1434, 0.1f, 27.0f, 100.0f},     // mountains
    {-1000, -1000, 1.49f, 0.83f, -10000, 500, 0.025f, 100.0f, 100.0f},   // quarry
    {-1000, -2000, 1.49f, 0.5f, -2466, -1926, 0.1f, 21.0f, 100.0f},      // plain
    {-1000, 0, 1.65f, 1.5f, -1363, -1153, 0.012f, 100.0f, 100.0f},       // car park
    {-1000, -1000, 2.81f, 0.14f, 429, 1023, 0.021f, 80.0f, 60.0f},       // sewer pipe
    {-1000, -4000, 1.49f, 0.1f, -449, 1700, 0.011f, 100.0f, 100.0f},     // underwater
    {-1000, 0, 8.39f, 1.39f, -115, 985, 0.03f, 100.0f, 100.0f},          // drugged
    {-1000, -400, 17.23f, 0.56f, -1713, -613, 0.03f, 100.0f, 100.0f},    // dizzy
    {-1000, -151, 7.56f, 0.91f, -626, 774, 0.03f, 100.0f, 100.0f},       // psychotic
};
// Ties the table to the first number that is not a preset, so each index from 0 up to kUserPreset
// - 1 has a row.
static_assert(std::size(kReverbPresets) == AudioReverbFilter::kUserPreset);
} // namespace

AudioReverbFilter::AudioReverbFilter(MemoryLabel label, CreationRegistration mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD_DSP_TYPE_SFXREVERB;
}

void AudioReverbFilter::CheckConsistency()
{
    Super::CheckConsistency();
    // The ranges below contain the values of each preset row, so checking a filter does not alter
    // what ApplyPreset wrote.
    m_DryLevel = std::clamp(m_DryLevel, -10000.0f, 0.0f);
    m_Room = std::clamp(m_Room, -10000.0f, 0.0f);
    m_RoomHF = std::clamp(m_RoomHF, -10000.0f, 0.0f);
    m_RoomRolloff = std::clamp(m_RoomRolloff, 0.0f, 10.0f);
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_ReflectionsLevel = std::clamp(m_ReflectionsLevel, -10000.0f, 1000.0f);
    m_ReverbLevel = std::clamp(m_ReverbLevel, -10000.0f, 2000.0f);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_HFReference = std::clamp(m_HFReference, 20.0f, 20000.0f);
    m_RoomLF = std::clamp(m_RoomLF, -10000.0f, 0.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 10000.0f);
    // kUserPreset itself is allowed and means that the fields hold their own values. A stored -5
    // becomes 0, the off preset, and 99 becomes kUserPreset.
    m_ReverbPreset = std::clamp(m_ReverbPreset, 0, kUserPreset);
}

void AudioReverbFilter::Reset()
{
    Super::Reset();
    m_DryLevel = m_Room = m_RoomHF = 0.0f;
    m_RoomRolloff = 10.0f;
    m_DecayTime = 1.0f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.0f;
    m_ReflectionsDelay = 0.0f;
    m_ReverbLevel = 0.0f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.0f;
    m_HFReference = 5000.0f;
    m_RoomLF = 0.0f;
    m_LFReference = 250.0f;
    // With any lower number the next UpdateParameters would overwrite the defaults above with a
    // preset row.
    m_ReverbPreset = kUserPreset;
}

// Copies the chosen row into the fields, so getters and stored data show the preset's values too.
// The dry level, room rolloff and reflections delay have no column and keep what they held.
void AudioReverbFilter::ApplyPreset()
{
    // This guards the table index, since SetReverbPreset stores its argument without clamping it.
    if (m_ReverbPreset < 0 || m_ReverbPreset >= kUserPreset)
        return;
    const ReverbPresetRow& row = kReverbPresets[m_ReverbPreset];
    m_Room = static_cast<float>(row.room);
    m_RoomHF = static_cast<float>(row.roomHF);
    // This and the two references are the same for all presets, so they are written here instead
    // of taking up columns.
    m_RoomLF = 0.0f;
    m_DecayTime = row.decayTime;
    m_DecayHFRatio = row.decayHFRatio;
    m_ReflectionsLevel = static_cast<float>(row.reflectionsLevel);
    m_ReverbLevel = static_cast<float>(row.reverbLevel);
    m_ReverbDelay = row.reverbDelay;
    m_HFReference = 5000.0f;
    m_LFReference = 250.0f;
    m_Diffusion = row.diffusion;
    m_Density = row.density;
}

// Switching to kUserPreset changes no other field, so the values of the preset chosen before
// remain as a starting point for editing.
void AudioReverbFilter::SetReverbPreset(int32_t preset)
{
    m_ReverbPreset = preset;
    ApplyPreset();
    UpdateParameters();
}

void AudioReverbFilter::UpdateParameters()
{
    // The preset is applied again before each push, so a field it covers cannot be changed while
    // it is selected: under preset 9 a decay time set to 5 returns to 2.91.
    ApplyPreset();
    // As in the chorus filter, array position is parameter index, from m_DryLevel at 0 to
    // m_LFReference at 13. m_RoomRolloff is not sent.
    const float values[] = {m_DryLevel,    m_Room,         m_RoomHF,      m_DecayTime,        m_DecayHFRatio,
                            m_ReflectionsLevel, m_ReflectionsDelay, m_ReverbLevel, m_ReverbDelay, m_Diffusion,
                            m_Density,     m_HFReference,  m_RoomLF,      m_LFReference};
    for (int i = 0; i < 14; ++i)
        SetParameter(i, values[i]);
}

template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    // Transferred and clamped like the other settings, though UpdateParameters does not push it to
    // the DSP.
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    // The reflections delay stands near the end here but is parameter 6 in UpdateParameters, so
    // neither list can be copied from the other.
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void RegisterAudioFilterClassCallbacks()
{
    // The abstract base is registered along with the six concrete filters. Each supplies just its
    // class-info function and passes null for the three remaining callbacks.
    RegisterClassCallbacks(AudioFilter::kClassID, &AudioFilter::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(AudioReverbFilter::kClassID, &AudioReverbFilter::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(AudioHighPassFilter::kClassID, &AudioHighPassFilter::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(AudioChorusFilter::kClassID, &AudioChorusFilter::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(AudioEchoFilter::kClassID, &AudioEchoFilter::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(AudioLowPassFilter::kClassID, &AudioLowPassFilter::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(AudioDistortionFilter::kClassID, &AudioDistortionFilter::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
}
