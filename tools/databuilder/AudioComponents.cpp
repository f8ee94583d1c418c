// The audio components of scripted and prefab objects; see AudioComponents.h.
#include "tools/databuilder/AudioComponents.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFilters.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/mixer/AudioMixerGroup.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/SampleObjectLines.h"

std::optional<std::string> WriteAudioComponent(const ComponentLine& sampleLine,
                                               const ObjectComponentSources& from)
{
    auto& kind = sampleLine.kind;
    auto& value = sampleLine.value;
    auto& f = sampleLine.f;
    auto& gameObject = sampleLine.gameObject;
    auto& to = sampleLine.to;
    auto& audioClips = from.audioClips;
    auto& mixerGroups = from.mixerGroups;
    // An audio source: "clip name" (an "audioclip.N" name), "output Mixer/Group" (a group of
    // an "audiomixer.N"), "volume V" (0 to 1), "pitch P"
    // (-3 to 3), "priority N" (0 to 256), "spatialBlend B" (0 to 1), "minDistance D" (0 or
    // more), "maxDistance D" (above the minimum), "rolloff logarithmic|linear|custom",
    // "loop", "mute", "noPlayOnAwake".
    if (kind == "audiosource")
    {
        if (gameObject.QueryComponent<AudioSource>() != nullptr)
            return "the object has an audio source already";
        AudioSource* source = AddSampleComponent<AudioSource>(gameObject, to);
        const char* const kRolloffModes[] = {"logarithmic", "linear", "custom"};
        for (const std::string& field : f)
        {
            if (field.empty())
                continue;
            const auto [name, rest] = SplitOption(field);
            float number = 0;
            const bool isNumber = ParseFloats(rest, &number, 1) && std::isfinite(number);
            const auto* mode =
                std::find(std::begin(kRolloffModes), std::end(kRolloffModes), rest);
            if (name == "clip" && audioClips.count(rest) != 0)
                source->m_audioClip = audioClips[rest];
            else if (name == "output" && mixerGroups.count(rest) != 0)
                source->OutputAudioMixerGroup = mixerGroups[rest];
            else if (name == "volume" && isNumber && number >= 0 && number <= 1)
                source->m_Volume = number;
            else if (name == "pitch" && isNumber && number >= -3 && number <= 3)
                source->m_Pitch = number;
            else if (name == "priority" && isNumber && number >= 0 && number <= 256 &&
                     number == std::floor(number))
                source->Priority = (int32_t)number;
            else if (name == "spatialBlend" && isNumber && number >= 0 && number <= 1)
                source->SetSpatialBlend(number);
            else if (name == "minDistance" && isNumber && number >= 0)
                source->MinDistance = number;
            else if (name == "maxDistance" && isNumber && number > 0)
                source->MaxDistance = number;
            else if (name == "rolloff" && mode != std::end(kRolloffModes))
                source->rolloffMode = (int32_t)(mode - std::begin(kRolloffModes));
            else if (name == "loop" && rest.empty())
                source->Loop = true;
            else if (name == "mute" && rest.empty())
                source->Mute = true;
            else if (name == "noPlayOnAwake" && rest.empty())
                source->m_PlayOnAwake = false;
            else
                return "\"" + field +
                       "\" is not one of \"clip name\" (an audio clip), \"volume V\", "
                       "\"spatialBlend B\" (0 to 1), \"pitch P\" (-3 to 3), \"priority N\" "
                       "(0 to 256), \"minDistance D\", \"maxDistance D\", \"rolloff "
                       "logarithmic|linear|custom\", \"output Mixer/Group\" (a group of an "
                       "audio mixer), "
                       "\"loop\", \"mute\", \"noPlayOnAwake\"";
        }
        if (source->MaxDistance < source->MinDistance + 0.000001f)
            return "the maximum distance is not above the minimum distance";
        return std::string();
    }
    // The audio listener: "enabled" or "disabled" (a listener that starts switched off).
    if (kind == "audiolistener")
    {
        if (gameObject.QueryComponent<AudioListener>() != nullptr)
            return "the object has an audio listener already";
        if (value != "enabled" && value != "disabled")
            return "expected \"enabled\" or \"disabled\"";
        AddSampleComponent<AudioListener>(gameObject, to)
            ->SetEnabledInternal(value == "enabled");
        return std::string();
    }
    // An effect filter on the object's sound (a source's, or the listener's for every
    // source): "KIND | field value | ...", the fields named as the script side names
    // them. "lowpass": "cutoffFrequency HZ", "lowpassResonanceQ Q"; "highpass":
    // "cutoffFrequency HZ", "highpassResonanceQ Q"; "echo": "delay MS", "decayRatio R",
    // "dryMix M", "wetMix M"; "distortion": "distortionLevel L"; "chorus": "dryMix M",
    // "wetMix1 M" to "wetMix3 M", "delay MS", "rate R", "depth D"; "reverb":
    // "reverbPreset N" (0 to 27, 27 the user's own values) and the user values "dryLevel",
    // "room", "roomHF", "roomRolloff", "decayTime", "decayHFRatio", "reflectionsLevel",
    // "reflectionsDelay", "reverbLevel", "reverbDelay", "diffusion", "density",
    // "hfReference", "roomLF", "lfReference". Values outside a filter's ranges are clamped
    // as its consistency check clamps stored data. A sound runs through its filters in the
    // reverse order of their lines.
    if (kind == "audiofilter")
    {
        const std::string type = f.empty() ? std::string() : f[0];
        AudioFilter* filter = nullptr;
        std::vector<std::pair<const char*, float*>> fields;
        if (type == "lowpass")
        {
            auto* lowPass = AddSampleComponent<AudioLowPassFilter>(gameObject, to);
            filter = lowPass;
            fields = {{"lowpassResonanceQ", &lowPass->m_LowpassResonanceQ}};
        }
        else if (type == "highpass")
        {
            auto* highPass = AddSampleComponent<AudioHighPassFilter>(gameObject, to);
            filter = highPass;
            fields = {{"cutoffFrequency", &highPass->m_CutoffFrequency},
                      {"highpassResonanceQ", &highPass->m_HighpassResonanceQ}};
        }
        else if (type == "echo")
        {
            auto* echo = AddSampleComponent<AudioEchoFilter>(gameObject, to);
            filter = echo;
            fields = {{"decayRatio", &echo->m_DecayRatio},
                      {"dryMix", &echo->m_DryMix},
                      {"wetMix", &echo->m_WetMix}};
        }
        else if (type == "distortion")
        {
            auto* distortion = AddSampleComponent<AudioDistortionFilter>(gameObject, to);
            filter = distortion;
            fields = {{"distortionLevel", &distortion->m_DistortionLevel}};
        }
        else if (type == "chorus")
        {
            auto* chorus = AddSampleComponent<AudioChorusFilter>(gameObject, to);
            filter = chorus;
            fields = {{"dryMix", &chorus->m_DryMix},   {"wetMix1", &chorus->m_WetMix1},
                      {"wetMix2", &chorus->m_WetMix2}, {"wetMix3", &chorus->m_WetMix3},
                      {"delay", &chorus->m_Delay},     {"rate", &chorus->m_Rate},
                      {"depth", &chorus->m_Depth}};
        }
        else if (type == "reverb")
        {
            auto* reverb = AddSampleComponent<AudioReverbFilter>(gameObject, to);
            filter = reverb;
            fields = {{"dryLevel", &reverb->m_DryLevel},
                      {"room", &reverb->m_Room},
                      {"roomHF", &reverb->m_RoomHF},
                      {"roomRolloff", &reverb->m_RoomRolloff},
                      {"decayTime", &reverb->m_DecayTime},
                      {"decayHFRatio", &reverb->m_DecayHFRatio},
                      {"reflectionsLevel", &reverb->m_ReflectionsLevel},
                      {"reflectionsDelay", &reverb->m_ReflectionsDelay},
                      {"reverbLevel", &reverb->m_ReverbLevel},
                      {"reverbDelay", &reverb->m_ReverbDelay},
                      {"diffusion", &reverb->m_Diffusion},
                      {"density", &reverb->m_Density},
                      {"hfReference", &reverb->m_HFReference},
                      {"roomLF", &reverb->m_RoomLF},
                      {"lfReference", &reverb->m_LFReference}};
        }
        else
            return "expected \"lowpass|highpass|echo|distortion|chorus|reverb | field "
                   "value | ...\"";
        for (size_t k = 1; k < f.size(); ++k)
        {
            if (f[k].empty())
                continue;
            const auto [name, rest] = SplitOption(f[k]);
            float number = 0;
            if (!ParseFloats(rest, &number, 1) || !std::isfinite(number))
                return "\"" + f[k] + "\": expected a field and a number";
            auto field = std::find_if(fields.begin(), fields.end(),
                                      [&](const auto& e) { return name == e.first; });
            if (field != fields.end())
                *field->second = number;
            else if (type == "lowpass" && name == "cutoffFrequency")
                static_cast<AudioLowPassFilter*>(filter)->SetCutoffFrequency(number);
            else if (type == "echo" && name == "delay")
                static_cast<AudioEchoFilter*>(filter)->m_Delay =
                    AudioEchoFilter::DelayFromScript(number);
            else if (type == "reverb" && name == "reverbPreset" && number >= 0 &&
                     number <= AudioReverbFilter::kUserPreset && number == std::floor(number))
                static_cast<AudioReverbFilter*>(filter)->m_ReverbPreset = int32_t(number);
            else
                return "\"" + f[k] + "\" is not a field of the " + type + " filter";
        }
        filter->CheckConsistency();
        return std::string();
    }
    return std::nullopt;
}
