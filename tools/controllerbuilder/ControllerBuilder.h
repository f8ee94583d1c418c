#pragma once
// Builds an animator controller's constant from a description: parameters with their defaults, layers
// (override or additive, with a weight), one state machine per layer whose first state is the default,
// states playing one clip or a 1D blend tree of clips, and transitions (from a state or from any state)
// with their conditions, and entry selectors that a transition may go to, whose routes pick a state by
// their conditions (the first route that passes). Every name goes into the string table by its CRC-32; the stored byte size is
// what a dry run of the same allocations needs, so a reader reserving it fills one block.
#include "engine/animation/kinemor/ControllerConstant.h"
#include "engine/animation/kinemor/Memory.h"
#include "engine/animation/kinemor/ValueArray.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AnimationClip;
class AnimatorController;

struct ControllerParameterDesc
{
    std::string name;
    kinemor::ValueType type = kinemor::kFloatValue;
    // The default: the float itself, an integer's value, non-zero for a true bool.
    float value = 0.0f;
};

struct ControllerConditionDesc
{
    uint32_t parameter = 0;
    // 1 true, 2 false, 3 greater, 4 less, 6 equal, 7 not equal.
    uint32_t mode = 1;
    float threshold = 0.0f;
};

struct ControllerTransitionDesc
{
    // A state of the same layer; -1 for a transition from any state.
    int32_t from = -1;
    int32_t to = 0;
    std::vector<ControllerConditionDesc> conditions;
    float duration = 0.0f;
    float offset = 0.0f;
    bool hasExitTime = false;
    float exitTime = 0.9f;
    bool fixedDuration = false;
    // Which transitions may interrupt this one: 0 none, 1 the source state's, 2 the destination's, 3 the
    // source's then the destination's, 4 the destination's then the source's.
    int32_t interruptionSource = 0;
    // A selector of the same layer the transition goes to instead of `to`; -1 for none.
    int32_t toSelector = -1;
};

struct ControllerSelectorDesc
{
    std::string name;
    struct Route
    {
        // A state of the layer.
        int32_t to = 0;
        std::vector<ControllerConditionDesc> conditions;
    };
    std::vector<Route> routes{};
};

struct ControllerStateDesc
{
    std::string name;
    // One clip (an index of the clip list, -1 for no motion), or a 1D blend tree over `children` by the
    // float parameter `blendParameter` (an index of the parameters).
    int32_t clip = -1;
    int32_t blendParameter = -1;
    struct Child
    {
        int32_t clip;
        float threshold;
    };
    std::vector<Child> children;
    float speed = 1.0f;
    bool loop = false;
};

struct ControllerLayerDesc
{
    std::string name;
    bool additive = false;
    float weight = 1.0f;
    std::vector<ControllerStateDesc> states;
    std::vector<ControllerTransitionDesc> transitions;
    std::vector<ControllerSelectorDesc> selectors{};
    // The layer runs an inverse-kinematics pass of its own: a humanoid animator sends "OnAnimatorIK" for it.
    bool ik = false;
};

class ControllerBuilder
{
public:
    std::vector<ControllerParameterDesc> parameters;
    std::vector<ControllerLayerDesc> layers;
    // The length of each clip of the list, the duration of the leaves that play it.
    std::vector<float> clipLengths;

    // The constant in `allocator`, or null when an allocation fails.
    kinemor::ControllerConstant* Build(kinemor::memory::Allocator& allocator) const;
    // The bytes a chained block must hold for Build to fill it alone.
    uint32_t DryRunSize() const;
    // The names behind the hashes of the constant: parameters, layers, states and their full paths.
    std::map<uint32_t, std::string> Names() const;
    // Builds into the asset's own arena with its names and clips; false when the build fails.
    bool BuildInto(AnimatorController& controller, const std::vector<AnimationClip*>& clips) const;

    static uint32_t Hash(const std::string& name);
    // "Layer.State", whose hash is the state's full path ID.
    static std::string FullPath(const ControllerLayerDesc& layer, const ControllerStateDesc& state);
};
