#include "tools/databuilder/SampleClips.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/core/utilities/Hash.h"
#include "tools/muscleclip/MuscleClipBuilder.h"

namespace
{
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
    {
        const size_t first = part.find_first_not_of(" \t");
        const size_t last = part.find_last_not_of(" \t");
        parts.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
    }
    return parts;
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool ParseNumber(const std::string& text, float* out)
{
    char* end = nullptr;
    *out = std::strtof(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// The numbers of one key, `count` of them, or false.
bool ParseKey(const std::string& text, size_t count, float* out)
{
    const std::vector<std::string> words = Words(text);
    if (words.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!ParseNumber(words[i], &out[i]))
            return false;
    return true;
}

int32_t ParseWrapMode(const std::string& name)
{
    if (name == "default")
        return kClipWrapDefault;
    if (name == "once")
        return kClipWrapOnce;
    if (name == "loop")
        return kClipWrapLoop;
    if (name == "pingpong")
        return kClipWrapPingPong;
    if (name == "clamp")
        return kClipWrapClampForever;
    return -1;
}

uint32_t PathHash(const std::string& path)
{
    return CRC32End(CRC32Update(CRC32Begin(), path.data(), path.size()));
}

// One curve of a legacy clip.
std::string AddLegacyCurve(const std::string& kind, const std::vector<std::string>& head,
                           const std::vector<std::string>& keys, const SampleReferenceLookup& lookup,
                           AnimationClip& clip)
{
    const bool vector = kind == "position" || kind == "euler" || kind == "scale";
    const bool named = kind == "float" || kind == "pptr";
    if (!vector && !named && kind != "rotation")
        return "unknown curve kind \"" + kind + "\"";
    // A vector curve may end its head with "linear": straight lines between its keys.
    const bool linear = vector && head.size() == 3 && head[2] == "linear";
    if (head.size() != (named ? 4u : linear ? 3u : 2u))
        return "expected \"" + kind + (named ? " PATH ATTRIBUTE CLASSID" : " PATH [linear]") + " : keys\"";
    const std::string& path = head[1] == "-" ? std::string() : head[1];
    if (vector)
    {
        std::vector<KeyframeTpl<Vector3f>> read;
        for (const std::string& key : keys)
        {
            float v[4];
            if (!ParseKey(key, 4, v))
                return "a " + kind + " key is \"t x y z\", got \"" + key + "\"";
            if (linear && !read.empty() && v[0] <= read.back().time)
                return "the keys of a linear " + kind + " curve go forward in time";
            read.emplace_back(v[0], Vector3f(v[1], v[2], v[3]));
        }
        for (size_t i = 0; linear && i + 1 < read.size(); ++i)
        {
            const Vector3f slope = (read[i + 1].value - read[i].value) / (read[i + 1].time - read[i].time);
            read[i].outSlope = slope;
            read[i + 1].inSlope = slope;
            if (i == 0)
                read[i].inSlope = slope;
            if (i + 2 == read.size())
                read[i + 1].outSlope = slope;
        }
        Vector3Curve curve;
        curve.path = path.c_str();
        for (const KeyframeTpl<Vector3f>& key : read)
            curve.curve.AddKey(key);
        (kind == "position" ? clip.GetPositionCurves()
         : kind == "euler"  ? clip.GetEulerCurves()
                            : clip.GetScaleCurves())
            .push_back(curve);
        return std::string();
    }
    if (kind == "rotation")
    {
        QuaternionCurve curve;
        curve.path = path;
        for (const std::string& key : keys)
        {
            float v[5];
            if (!ParseKey(key, 5, v))
                return "a rotation key is \"t x y z w\", got \"" + key + "\"";
            curve.curve.AddKey(KeyframeTpl<Quaternionf>(v[0], Quaternionf(v[1], v[2], v[3], v[4])));
        }
        clip.GetRotationCurves().push_back(curve);
        return std::string();
    }
    const int32_t classID = std::atoi(head[3].c_str());
    if (classID <= 0)
        return "a class ID is a positive number, got \"" + head[3] + "\"";
    if (kind == "float")
    {
        FloatCurve curve;
        curve.path = path.c_str();
        curve.attribute = head[2].c_str();
        curve.classID = classID;
        for (const std::string& key : keys)
        {
            float v[2];
            if (!ParseKey(key, 2, v))
                return "a float key is \"t v\", got \"" + key + "\"";
            curve.curve.AddKey(v[0], v[1]);
        }
        clip.GetFloatCurves().push_back(curve);
        return std::string();
    }
    PPtrCurve curve;
    curve.path = path.c_str();
    curve.attribute = head[2].c_str();
    curve.classID = classID;
    for (const std::string& key : keys)
    {
        const std::vector<std::string> words = Words(key);
        PPtrKeyframe frame;
        if (words.size() != 2 || !ParseNumber(words[0], &frame.time) || words[1].size() < 2 ||
            words[1][0] != '@')
            return "an object key is \"t @Name\", got \"" + key + "\"";
        Object* object = lookup(words[1].substr(1));
        if (object == nullptr)
            return "nothing is named \"" + words[1] + "\"";
        frame.value = PPtr<Object>(object);
        curve.curve.push_back(frame);
    }
    clip.GetPPtrCurves().push_back(curve);
    return std::string();
}

// One curve of a muscle clip.
std::string AddMuscleCurve(const std::string& kind, const std::vector<std::string>& head,
                           const std::vector<std::string>& keys, MuscleClipBuilder& builder, bool* dense)
{
    if (kind != "streamed" && kind != "dense" && kind != "constant")
        return "unknown muscle curve kind \"" + kind + "\"";
    if (head.size() != 4)
        return "expected \"" + kind + " PATH ATTRIBUTE CLASSID : keys\"";
    GenericBinding binding;
    binding.path = head[1] == "-" ? 0 : PathHash(head[1]);
    binding.attribute = (uint32_t)std::strtoul(head[2].c_str(), nullptr, 10);
    const int32_t classID = std::atoi(head[3].c_str());
    if (classID <= 0 || classID > 0xFFFF)
        return "a class ID is a number from 1 to 65535, got \"" + head[3] + "\"";
    binding.classID = (uint16_t)classID;
    // An animator value by its name ("MotionT.z") or its slot ("#42") is a muscle curve of that value.
    if (classID == kAnimatorClassID && !head[2].empty() && (head[2][0] < '0' || head[2][0] > '9'))
    {
        const bool bySlot = head[2][0] == '#';
        const int index =
            bySlot ? std::atoi(head[2].c_str() + 1) : FindMuscleName(CRC32(head[2].c_str(), head[2].size()));
        if (index < 0 || index >= kMuscleValueCount || (bySlot && head[2].size() == 1))
            return "no animator value is named \"" + head[2] + "\"";
        binding.attribute = (uint32_t)index;
        binding.customType = kMuscleBindingType;
    }
    if (kind == "streamed")
    {
        std::vector<HermiteKey> hermite;
        for (const std::string& key : keys)
        {
            float v[2];
            if (!ParseKey(key, 2, v) || (!hermite.empty() && v[0] <= hermite.back().time))
                return "a streamed key is \"t v\" in increasing time, got \"" + key + "\"";
            hermite.push_back(HermiteKey{v[0], v[1], 0.0f, 0.0f});
        }
        if (hermite.empty())
            return "a streamed curve needs a key";
        builder.AddStreamedCurve(hermite, binding);
        return std::string();
    }
    std::vector<float> values;
    for (const std::string& key : keys)
    {
        float v = 0.0f;
        if (!ParseKey(key, 1, &v))
            return "a " + kind + " value is one number, got \"" + key + "\"";
        values.push_back(v);
    }
    if (kind == "constant")
    {
        if (values.size() != 1)
            return "a constant curve has one value";
        builder.AddConstantCurve(values[0], binding);
        return std::string();
    }
    if (values.empty())
        return "a dense curve needs a sample";
    *dense = true;
    builder.AddDenseCurve(values, binding);
    return std::string();
}
} // namespace

std::string BuildSampleClip(const std::string& head, const std::string& curves, const std::string& events,
                            const SampleReferenceLookup& lookup, AnimationClip& clip, SampleClipLine* where)
{
    *where = SampleClipLine::kHead;
    const std::vector<std::string> f = Split(head, '|');
    if (f.size() < 2 || f[0].empty() || (f[1] != "legacy" && f[1] != "muscle"))
        return "expected \"name | legacy|muscle | rate R | wrap MODE\"";
    clip.SetName(f[0].c_str());
    const bool legacy = f[1] == "legacy";
    clip.SetLegacy(legacy);
    for (size_t i = 2; i < f.size(); ++i)
    {
        const std::vector<std::string> option = Words(f[i]);
        float rate = 0.0f;
        if (option.size() == 2 && option[0] == "rate" && ParseNumber(option[1], &rate) && rate > 0.0f)
            clip.SetSampleRate(rate);
        else if (option.size() == 2 && option[0] == "wrap" && ParseWrapMode(option[1]) >= 0)
            clip.SetWrapMode(ParseWrapMode(option[1]));
        else if (option.size() == 1 && option[0] == "compressed")
            clip.SetCompressed(true);
        else
            return "unknown clip option \"" + f[i] +
                   "\" (rate R, wrap default|once|loop|pingpong|clamp, "
                   "compressed)";
    }
    *where = SampleClipLine::kCurves;
    MuscleClipBuilder builder;
    bool dense = false;
    float stop = 0.0f;
    for (const std::string& entry : curves.empty() ? std::vector<std::string>() : Split(curves, ';'))
    {
        const size_t colon = entry.find(':');
        if (colon == std::string::npos)
            return "a curve is \"KIND PATH ... : keys\", got \"" + entry + "\"";
        const std::vector<std::string> words = Words(entry.substr(0, colon));
        const std::vector<std::string> keys = Split(entry.substr(colon + 1), ',');
        if (words.empty())
            return "a curve has no kind: \"" + entry + "\"";
        for (const std::string& key : keys)
        {
            float t = 0.0f;
            const std::vector<std::string> w = Words(key);
            if (!w.empty() && ParseNumber(w[0], &t) && t > stop)
                stop = t;
        }
        const std::string problem = legacy ? AddLegacyCurve(words[0], words, keys, lookup, clip)
                                           : AddMuscleCurve(words[0], words, keys, builder, &dense);
        if (!problem.empty())
            return problem;
    }
    if (!legacy)
    {
        *where = SampleClipLine::kHead;
        if (dense)
            builder.SetDenseTiming(clip.GetSampleRate(), 0.0f);
        builder.SetTiming(0.0f, stop > 0.0f ? stop : 1.0f, clip.GetWrapMode() == kClipWrapLoop);
        if (!builder.BuildInto(clip))
            return "the muscle clip does not build";
    }
    *where = SampleClipLine::kEvents;
    for (const std::string& entry : events.empty() ? std::vector<std::string>() : Split(events, ';'))
    {
        const std::vector<std::string> w = Words(entry);
        AnimationEvent event;
        if (w.size() < 2 || w.size() > 5 || !ParseNumber(w[0], &event.time) ||
            (w.size() > 3 && !ParseNumber(w[3], &event.floatParameter)))
            return "an event is \"time function [string [float [int]]]\", got \"" + entry + "\"";
        event.functionName = w[1].c_str();
        if (w.size() > 2 && w[2] != "-")
            event.stringParameter = w[2].c_str();
        if (w.size() > 4)
            event.intParameter = std::atoi(w[4].c_str());
        clip.AddEvent(event);
    }
    return std::string();
}

std::string BuildSampleAnimation(const std::string& value, const std::map<std::string, AnimationClip*>& clips,
                                 Animation& animation)
{
    const std::vector<std::string> f = Split(value, '|');
    const std::vector<std::string> names = Words(f.empty() ? std::string() : f[0]);
    if (names.empty())
        return "expected \"CLIP [CLIP...] | auto | wrap MODE | cull always|visible | physics\"";
    for (const std::string& name : names)
    {
        auto clip = clips.find(name);
        if (clip == clips.end())
            return "no clip \"" + name + "\" (a clip.N name)";
        if (!clip->second->GetLegacy())
            return "the clip \"" + name + "\" is no legacy clip";
        animation.GetClips().push_back(PPtr<AnimationClip>(clip->second));
    }
    animation.SetClip(clips.at(names[0]));
    animation.SetPlayAutomatically(false);
    for (size_t i = 1; i < f.size(); ++i)
    {
        const std::vector<std::string> option = Words(f[i]);
        if (option.size() == 1 && option[0] == "auto")
            animation.SetPlayAutomatically(true);
        else if (option.size() == 2 && option[0] == "wrap" && ParseWrapMode(option[1]) >= 0)
            animation.SetWrapMode(ParseWrapMode(option[1]));
        else if (option.size() == 2 && option[0] == "cull" &&
                 (option[1] == "always" || option[1] == "visible"))
            animation.SetCullingType(option[1] == "always" ? Animation::kCullAlwaysAnimate
                                                           : Animation::kCullBasedOnRenderers);
        else if (option.size() == 1 && option[0] == "physics")
            animation.SetAnimatePhysics(true);
        else
            return "unknown animation option \"" + f[i] +
                   "\" (auto, wrap default|once|loop|pingpong|clamp, cull always|visible, physics)";
    }
    return std::string();
}
