#include "tools/databuilder/SampleClips.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/AnimatorController.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/MuscleNames.h"
#include "engine/animation/kinemor/StateMachine.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/core/utilities/Hash.h"
#include "engine/scripting/MonoBehaviour.h"
#include "tools/controllerbuilder/ControllerBuilder.h"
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
                            const SampleReferenceLookup& lookup, AnimationClip& clip, SampleClipLine* where,
                            int32_t* formerVersion)
{
    *where = SampleClipLine::kHead;
    if (formerVersion != nullptr)
        *formerVersion = 0;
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
        else if (option.size() == 2 && option[0] == "former" && (option[1] == "4" || option[1] == "5") &&
                 formerVersion != nullptr)
            *formerVersion = option[1] == "4" ? 4 : 5;
        else
            return "unknown clip option \"" + f[i] +
                   "\" (rate R, wrap default|once|loop|pingpong|clamp, "
                   "compressed, former 4|5)";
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
        // A key's first number is its time, except in dense and constant curves, which hold values only:
        // a dense curve lasts its samples' frames at the clip's rate.
        const bool valuesOnly = !legacy && (words[0] == "dense" || words[0] == "constant");
        for (const std::string& key : valuesOnly ? std::vector<std::string>() : keys)
        {
            float t = 0.0f;
            const std::vector<std::string> w = Words(key);
            if (!w.empty() && ParseNumber(w[0], &t) && t > stop)
                stop = t;
        }
        if (!legacy && words[0] == "dense" && keys.size() > 1)
            stop = std::max(stop, float(keys.size() - 1) / clip.GetSampleRate());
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

namespace
{
// A state named "LAYER.STATE" or "STATE" (of the first layer): its layer and its index there, or false.
bool FindSampleState(const std::vector<ControllerLayerDesc>& layers, const std::string& name, size_t* layer,
                     int32_t* state)
{
    auto find = [&](size_t l, const std::string& stateName)
    {
        const auto& states = layers[l].states;
        for (size_t s = 0; s < states.size(); ++s)
            if (states[s].name == stateName)
            {
                *layer = l;
                *state = int32_t(s);
                return true;
            }
        return false;
    };
    const size_t dot = name.find('.');
    if (dot != std::string::npos)
        for (size_t l = 0; l < layers.size(); ++l)
            if (layers[l].name == name.substr(0, dot))
                return find(l, name.substr(dot + 1));
    return !layers.empty() && find(0, name);
}

int32_t FindSampleParameter(const std::vector<ControllerParameterDesc>& parameters, const std::string& name)
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return int32_t(i);
    return -1;
}

// The position of a clip in the controller's list, added on first use; -1 for no muscle clip of that name.
int32_t SampleControllerClip(const std::map<std::string, AnimationClip*>& clips, const std::string& name,
                             std::vector<AnimationClip*>& list)
{
    auto clip = clips.find(name);
    if (clip == clips.end() || clip->second->GetLegacy())
        return -1;
    auto at = std::find(list.begin(), list.end(), clip->second);
    if (at == list.end())
        at = list.insert(list.end(), clip->second);
    return int32_t(at - list.begin());
}

std::string ParseSampleCondition(const std::vector<std::string>& w, const std::vector<ControllerParameterDesc>& parameters,
                                 ControllerConditionDesc* condition)
{
    const char* const kForm = "a condition is \"P\", \"!P\", \"P > V\", \"P < V\", \"P == V\" or \"P != V\"";
    if (w.size() == 1)
    {
        const bool negated = w[0][0] == '!';
        const int32_t p = FindSampleParameter(parameters, negated ? w[0].substr(1) : w[0]);
        if (p < 0)
            return "no parameter \"" + (negated ? w[0].substr(1) : w[0]) + "\"";
        const kinemor::ValueType type = parameters[size_t(p)].type;
        if (type != kinemor::kBoolValue && (type != kinemor::kTriggerValue || negated))
            return "\"" + w[0] + "\" needs a bool (or, not negated, a trigger) parameter";
        *condition = {ControllerBuilder::Hash(parameters[size_t(p)].name), negated ? 2u : 1u, 0.0f};
        return std::string();
    }
    float threshold = 0.0f;
    if (w.size() != 3 || !ParseNumber(w[2], &threshold))
        return kForm;
    const int32_t p = FindSampleParameter(parameters, w[0]);
    if (p < 0)
        return "no parameter \"" + w[0] + "\"";
    const kinemor::ValueType type = parameters[size_t(p)].type;
    const uint32_t mode = w[1] == ">" ? 3 : w[1] == "<" ? 4 : w[1] == "==" ? 6 : w[1] == "!=" ? 7 : 0;
    if (mode == 0)
        return kForm;
    if ((mode >= 6 && type != kinemor::kIntValue) || (mode <= 4 && type != kinemor::kIntValue && type != kinemor::kFloatValue))
        return "\"" + w[1] + "\" does not compare a parameter of that type (== and != take ints, > and < numbers)";
    *condition = {ControllerBuilder::Hash(parameters[size_t(p)].name), mode, threshold};
    return std::string();
}
} // namespace

std::string BuildSampleController(const std::string& head, const std::string& layers, const std::string& states,
                                  const std::string& transitions, const std::string& selectors,
                                  const std::map<std::string, AnimationClip*>& clips, AnimatorController& controller,
                                  SampleControllerLine* where)
{
    *where = SampleControllerLine::kHead;
    ControllerBuilder build;
    const std::vector<std::string> f = Split(head, '|');
    if (f.empty() || f[0].empty())
        return "expected \"name | PARAMETER float|int|bool|trigger [DEFAULT] | ...\"";
    controller.SetName(f[0].c_str());
    for (size_t i = 1; i < f.size(); ++i)
    {
        const std::vector<std::string> w = Words(f[i]);
        ControllerParameterDesc p;
        const bool flag = w.size() >= 2 && (w[1] == "bool" || w[1] == "trigger");
        float value = 0.0f;
        if (w.size() < 2 || w.size() > 3 || FindSampleParameter(build.parameters, w[0]) >= 0)
            return "a parameter is \"NAME float|int|bool|trigger [DEFAULT]\" with a name of its own, got \"" +
                   f[i] + "\"";
        p.name = w[0];
        p.type = w[1] == "float"     ? kinemor::kFloatValue
                 : w[1] == "int"     ? kinemor::kIntValue
                 : w[1] == "bool"    ? kinemor::kBoolValue
                 : w[1] == "trigger" ? kinemor::kTriggerValue
                                     : kinemor::kNoValueType;
        if (p.type == kinemor::kNoValueType)
            return "unknown parameter type \"" + w[1] + "\" (float, int, bool, trigger)";
        if (w.size() == 3)
        {
            if (flag && (w[2] == "true" || w[2] == "false"))
                value = w[2] == "true" ? 1.0f : 0.0f;
            else if (flag || !ParseNumber(w[2], &value))
                return "the default of \"" + p.name + "\" is no " + (flag ? "true or false" : "number");
        }
        p.value = value;
        build.parameters.push_back(p);
    }

    *where = SampleControllerLine::kLayers;
    for (const std::string& entry : layers.empty() ? std::vector<std::string>() : Split(layers, ';'))
    {
        const std::vector<std::string> w = Words(entry);
        ControllerLayerDesc layer;
        if (w.empty())
            return "a layer is \"NAME [additive] [weight W] [ik]\"";
        layer.name = w[0];
        for (size_t k = 1; k < w.size(); ++k)
            if (w[k] == "additive")
                layer.additive = true;
            else if (w[k] == "weight" && k + 1 < w.size() && ParseNumber(w[k + 1], &layer.weight))
                ++k;
            else if (w[k] == "ik")
                layer.ik = true;
            else
                return "unknown layer option \"" + w[k] + "\" (additive, weight W, ik)";
        build.layers.push_back(layer);
    }
    if (build.layers.empty())
        build.layers.push_back(ControllerLayerDesc{"Base Layer", false, 1.0f, {}, {}, {}});

    *where = SampleControllerLine::kStates;
    std::vector<AnimationClip*> list;
    for (const std::string& entry : states.empty() ? std::vector<std::string>() : Split(states, ';'))
    {
        const std::vector<std::string> w = Words(entry);
        if (w.size() < 3)
            return "a state is \"[LAYER.]STATE clip CLIP|blend PARAMETER CLIP@T... [speed S] [loop]\", got \"" +
                   entry + "\"";
        size_t layer = 0;
        std::string name = w[0];
        const size_t dot = name.find('.');
        if (dot != std::string::npos)
        {
            auto named = std::find_if(build.layers.begin(), build.layers.end(),
                                      [&](const ControllerLayerDesc& l) { return l.name == name.substr(0, dot); });
            if (named == build.layers.end())
                return "no layer \"" + name.substr(0, dot) + "\"";
            layer = size_t(named - build.layers.begin());
            name = name.substr(dot + 1);
        }
        size_t foundLayer = 0;
        int32_t foundState = -1;
        if (FindSampleState(build.layers, build.layers[layer].name + "." + name, &foundLayer, &foundState))
            return "a state \"" + name + "\" is listed twice in its layer";
        ControllerStateDesc state;
        state.name = name;
        size_t k = 1;
        if (w[k] == "clip")
        {
            state.clip = SampleControllerClip(clips, w[k + 1], list);
            if (state.clip < 0)
                return "no muscle clip \"" + w[k + 1] + "\" (a clip.N name)";
            k += 2;
        }
        else if (w[k] == "blend")
        {
            state.blendParameter = FindSampleParameter(build.parameters, w[k + 1]);
            if (state.blendParameter < 0 || build.parameters[size_t(state.blendParameter)].type != kinemor::kFloatValue)
                return "no float parameter \"" + w[k + 1] + "\" to blend by";
            for (k += 2; k < w.size() && w[k].find('@') != std::string::npos; ++k)
            {
                const size_t at = w[k].find('@');
                ControllerStateDesc::Child child{SampleControllerClip(clips, w[k].substr(0, at), list), 0.0f};
                if (child.clip < 0 || !ParseNumber(w[k].substr(at + 1), &child.threshold))
                    return "a blended clip is \"CLIP@THRESHOLD\" of a muscle clip, got \"" + w[k] + "\"";
                if (!state.children.empty() && child.threshold <= state.children.back().threshold)
                    return "the thresholds of a blend rise from clip to clip";
                state.children.push_back(child);
            }
            if (state.children.empty())
                return "a blend state names its clips as \"CLIP@THRESHOLD\"";
        }
        else
            return "a state plays \"clip CLIP\" or \"blend PARAMETER CLIP@T...\", got \"" + w[k] + "\"";
        for (; k < w.size(); ++k)
            if (w[k] == "loop")
                state.loop = true;
            else if (w[k] == "speed" && k + 1 < w.size() && ParseNumber(w[k + 1], &state.speed))
                ++k;
            else
                return "unknown state option \"" + w[k] + "\" (speed S, loop)";
        build.layers[layer].states.push_back(state);
    }
    for (const ControllerLayerDesc& layer : build.layers)
        if (layer.states.empty())
            return "the layer \"" + layer.name + "\" has no state";

    // The conditions of a transition or route, from w[k] ("when" or "and") up to the next other keyword.
    auto conditionsFrom = [&build](const std::vector<std::string>& w, size_t& k,
                                   std::vector<ControllerConditionDesc>& out) -> std::string
    {
        size_t end = k + 1;
        while (end < w.size() && w[end] != "and" && w[end] != "duration" && w[end] != "offset" && w[end] != "exit" &&
               w[end] != "fixed" && w[end] != "interrupt")
            ++end;
        ControllerConditionDesc condition;
        const std::string problem = ParseSampleCondition(
            std::vector<std::string>(w.begin() + std::ptrdiff_t(k + 1), w.begin() + std::ptrdiff_t(end)),
            build.parameters, &condition);
        if (!problem.empty())
            return problem;
        out.push_back(condition);
        k = end;
        return std::string();
    };
    // A selector named "[LAYER.]NAME": its layer and index, -1 when the layer has none of that name.
    auto findSelector = [&build](const std::string& name, size_t* layer) -> int32_t
    {
        const size_t dot = name.find('.');
        *layer = 0;
        std::string own = name;
        if (dot != std::string::npos)
        {
            *layer = build.layers.size();
            for (size_t l = 0; l < build.layers.size(); ++l)
                if (build.layers[l].name == name.substr(0, dot))
                    *layer = l;
            if (*layer == build.layers.size())
                return -1;
            own = name.substr(dot + 1);
        }
        const auto& list = build.layers[*layer].selectors;
        for (size_t s = 0; s < list.size(); ++s)
            if (list[s].name == own)
                return int32_t(s);
        return -1;
    };

    *where = SampleControllerLine::kSelectors;
    for (const std::string& entry : selectors.empty() ? std::vector<std::string>() : Split(selectors, ';'))
    {
        const std::vector<std::string> w = Words(entry);
        if (w.size() < 3 || w[1] != "->")
            return "a selector route is \"[LAYER.]SELECTOR -> STATE [when CONDITION [and CONDITION]...]\", got \"" +
                   entry + "\"";
        size_t layer = 0, stateLayer = 0;
        int32_t state = -1, existing = -1;
        if (FindSampleState(build.layers, w[0], &layer, &existing))
            return "a selector takes a name no state has: \"" + w[0] + "\"";
        if (!FindSampleState(build.layers, w[2], &stateLayer, &state))
            return "no state \"" + w[2] + "\"";
        const size_t dot = w[0].find('.');
        std::string own = w[0];
        layer = 0;
        if (dot != std::string::npos)
        {
            auto named = std::find_if(build.layers.begin(), build.layers.end(),
                                      [&](const ControllerLayerDesc& l) { return l.name == w[0].substr(0, dot); });
            if (named == build.layers.end())
                return "no layer \"" + w[0].substr(0, dot) + "\"";
            layer = size_t(named - build.layers.begin());
            own = w[0].substr(dot + 1);
        }
        int32_t selector = findSelector(build.layers[layer].name + "." + own, &layer);
        if (selector < 0)
        {
            build.layers[layer].selectors.push_back(ControllerSelectorDesc{own, {}});
            selector = int32_t(build.layers[layer].selectors.size() - 1);
        }
        if (stateLayer != layer)
            return "a selector route stays in its layer: \"" + entry + "\"";
        ControllerSelectorDesc::Route route;
        route.to = state;
        for (size_t k = 3; k < w.size();)
        {
            if (w[k] != "when" && w[k] != "and")
                return "unknown selector route option \"" + w[k] + "\" (when CONDITION, and CONDITION)";
            const std::string problem = conditionsFrom(w, k, route.conditions);
            if (!problem.empty())
                return problem;
        }
        build.layers[layer].selectors[size_t(selector)].routes.push_back(route);
    }

    *where = SampleControllerLine::kTransitions;
    for (const std::string& entry : transitions.empty() ? std::vector<std::string>() : Split(transitions, ';'))
    {
        const std::vector<std::string> w = Words(entry);
        if (w.size() < 3 || w[1] != "->")
            return "a transition is \"FROM|any -> TO [when CONDITION [and CONDITION]...] [duration D] [offset O] "
                   "[exit T] [fixed]\", got \"" + entry + "\"";
        ControllerTransitionDesc t;
        size_t toLayer = 0, fromLayer = 0;
        if (!FindSampleState(build.layers, w[2], &toLayer, &t.to))
        {
            t.toSelector = findSelector(w[2], &toLayer);
            if (t.toSelector < 0)
                return "no state or selector \"" + w[2] + "\"";
            t.to = 0;
        }
        const bool any = w[0] == "any" || w[0].ends_with(".any");
        if (any)
        {
            fromLayer = w[0] == "any" ? 0 : size_t(-1);
            for (size_t l = 0; fromLayer == size_t(-1) && l < build.layers.size(); ++l)
                if (build.layers[l].name + ".any" == w[0])
                    fromLayer = l;
            if (fromLayer == size_t(-1))
                return "no layer for \"" + w[0] + "\"";
            t.from = -1;
        }
        else if (!FindSampleState(build.layers, w[0], &fromLayer, &t.from))
            return "no state \"" + w[0] + "\"";
        if (fromLayer != toLayer)
            return "a transition stays in its layer: \"" + entry + "\"";
        for (size_t k = 3; k < w.size();)
        {
            if (w[k] == "when" || w[k] == "and")
            {
                const std::string problem = conditionsFrom(w, k, t.conditions);
                if (!problem.empty())
                    return problem;
            }
            else if (w[k] == "interrupt" && k + 1 < w.size())
            {
                static const char* const kSources[] = {"none", "source", "destination", "source-destination",
                                                       "destination-source"};
                const auto* found = std::find(std::begin(kSources), std::end(kSources), w[k + 1]);
                if (found == std::end(kSources))
                    return "unknown interruption source \"" + w[k + 1] +
                           "\" (none, source, destination, source-destination, destination-source)";
                t.interruptionSource = int32_t(found - std::begin(kSources));
                k += 2;
            }
            else if (w[k] == "duration" && k + 1 < w.size() && ParseNumber(w[k + 1], &t.duration) && t.duration >= 0)
                k += 2;
            else if (w[k] == "offset" && k + 1 < w.size() && ParseNumber(w[k + 1], &t.offset))
                k += 2;
            else if (w[k] == "exit" && k + 1 < w.size() && ParseNumber(w[k + 1], &t.exitTime) && t.exitTime >= 0)
            {
                t.hasExitTime = true;
                k += 2;
            }
            else if (w[k] == "fixed")
            {
                t.fixedDuration = true;
                ++k;
            }
            else
                return "unknown transition option \"" + w[k] +
                       "\" (when CONDITION, and CONDITION, duration D, offset O, exit T, fixed, interrupt SOURCE)";
        }
        if (t.conditions.empty() && !t.hasExitTime)
            return "a transition without an exit time needs a condition: \"" + entry + "\"";
        build.layers[fromLayer].transitions.push_back(t);
    }

    *where = SampleControllerLine::kHead;
    for (AnimationClip* clip : list)
        build.clipLengths.push_back(clip->GetLength());
    if (!build.BuildInto(controller, list))
        return "the controller does not build";
    return std::string();
}

std::string AttachSampleBehaviours(const std::string& text, AnimatorController& controller,
                                   const std::function<MonoBehaviour*(const std::string& nameSpace,
                                                                      const std::string& className)>& make)
{
    const kinemor::ControllerConstant* constant = controller.GetControllerConstant();
    if (constant == nullptr)
        return "the controller was not built";
    std::map<StateKey, std::vector<uint32_t>> byState;
    dynamic_array<PPtr<MonoBehaviour>> behaviours(kMemTempAlloc);
    for (const std::string& entry : Split(text, ';'))
    {
        const std::vector<std::string> w = Words(entry);
        const size_t classDot = w.size() == 2 ? w[1].find_last_of('.') : std::string::npos;
        if (w.size() != 2 || classDot == std::string::npos || classDot == 0 || classDot + 1 == w[1].size())
            return "a behaviour is \"[LAYER.]STATE Namespace.Class\", got \"" + entry + "\"";
        // The layer by its name (the first layer without one), the state by its name in the layer's machine.
        int32_t layer = 0;
        std::string name = w[0];
        if (const size_t dot = name.find('.'); dot != std::string::npos)
        {
            const uint32_t binding = ControllerBuilder::Hash(name.substr(0, dot));
            layer = -1;
            for (uint32_t l = 0; l < constant->m_LayerArray.count; ++l)
                if (constant->m_LayerArray[l].Get()->m_Binding == binding)
                    layer = int32_t(l);
            if (layer < 0)
                return "no layer \"" + name.substr(0, dot) + "\"";
            name = name.substr(dot + 1);
        }
        if (uint32_t(layer) >= constant->m_LayerArray.count)
            return "the controller has no layer";
        const uint32_t machineIndex = constant->m_LayerArray[uint32_t(layer)].Get()->m_StateMachineIndex;
        const kinemor::StateMachineConstant* machine =
            machineIndex < constant->m_StateMachineArray.count ? constant->m_StateMachineArray[machineIndex].Get()
                                                                : nullptr;
        const int32_t state =
            machine != nullptr ? kinemor::FindStateByID(machine, ControllerBuilder::Hash(name)) : -1;
        if (state < 0)
            return "no state \"" + name + "\" in its layer";
        const uint32_t fullPathID = machine->m_StateConstantArray[uint32_t(state)].Get()->m_FullPathID;
        MonoBehaviour* behaviour = make(w[1].substr(0, classDot), w[1].substr(classDot + 1));
        if (behaviour == nullptr)
            return "no state machine behaviour class \"" + w[1] + "\"";
        byState[StateKey{fullPathID, layer}].push_back(uint32_t(behaviours.size()));
        behaviours.push_back(PPtr<MonoBehaviour>(behaviour));
    }
    // Each state's behaviours one after the other in the index list, its range naming them.
    StateMachineBehaviourVectorDescription description;
    for (const auto& [key, indices] : byState)
    {
        description.m_StateMachineBehaviourRanges[key] =
            StateRange{uint32_t(description.m_StateMachineBehaviourIndices.size()), uint32_t(indices.size())};
        for (uint32_t index : indices)
            description.m_StateMachineBehaviourIndices.push_back(index);
    }
    controller.SetStateMachineBehaviours(behaviours, description);
    return std::string();
}

std::string BuildSampleAnimator(const std::string& value,
                                const std::map<std::string, AnimatorController*>& controllers,
                                const std::map<std::string, Avatar*>& avatars, Animator& animator)
{
    const std::vector<std::string> f = Split(value, '|');
    const char* const kForm = "expected \"CONTROLLER | cull always|transforms|all | physics | optimized\"";
    if (f.empty() || f[0].empty())
        return kForm;
    auto controller = controllers.find(f[0]);
    if (controller == controllers.end())
        return "no controller \"" + f[0] + "\" (a controller.N name)";
    animator.SetRuntimeAnimatorController(controller->second);
    for (size_t i = 1; i < f.size(); ++i)
    {
        const std::vector<std::string> option = Words(f[i]);
        if (option.size() == 2 && option[0] == "cull" &&
            (option[1] == "always" || option[1] == "transforms" || option[1] == "all"))
            animator.SetCullingMode(option[1] == "always"       ? Animator::kCullAlways
                                    : option[1] == "transforms" ? Animator::kCullSkipWriteWhenInvisible
                                                                : Animator::kCullSkipAllWhenInvisible);
        else if (option.size() == 1 && option[0] == "physics")
            animator.SetUpdateMode(Animator::kUpdateAnimatePhysics);
        // The animator writes no transforms: its skeleton (made from the hierarchy) gives skinned bones.
        else if (option.size() == 1 && option[0] == "optimized")
            animator.SetHasTransformHierarchy(false);
        else if (option.size() == 2 && option[0] == "avatar" && avatars.count(option[1]) != 0)
            animator.SetAvatar(avatars.at(option[1]));
        else
            return "unknown animator option \"" + f[i] +
                   "\" (cull always|transforms|all, physics, optimized), or \"avatar NAME\" of an avatar.N";
    }
    return std::string();
}
