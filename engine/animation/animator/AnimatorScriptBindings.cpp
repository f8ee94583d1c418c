/*
 * Connects the script-side animator calls to the engine's Animator. RegisterAnimatorScriptBindings
 * installs one function or lambda per call ID; each animator call resolves its script object
 * through Self, asks the engine object and converts the answer into a script value. Trigger names
 * are hashed here, and clip records carry instance IDs that ClipInstanceToScriptingObject turns
 * back into objects.
 */
#include "engine/animation/animator/AnimatorScriptBindings.h"

#include "engine/animation/animator/Animator.h"
#include "engine/animation/animator/RuntimeAnimatorController.h"
#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/core/utilities/Hash.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/InternalCalls.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

::Animator& Self(TE::Animator* self)
{
    return *bindings::Receiver<::Animator>(self);
}

// The hash of "TorvoEngine.Animator::StringToHash": the bytes up to the first zero byte.
uint32_t NameHash(const std::string& name)
{
    // Measuring with strlen rather than the string's size cuts the name at an embedded zero:
    // "Run", a zero byte and "Fast" hash like "Run" alone.
    return CRC32(name.c_str(), std::strlen(name.c_str()));
}

void SetTriggerString(TE::Animator* self, rt::String* name)
{
    ::Animator& animator = Self(self);
    // The converted text is kept because a failed access names the trigger in its message, which
    // the hash alone could not supply.
    const std::string text = bindings::ToEngine(name);
    const uint32_t status = animator.SetTrigger(NameHash(text));
    if (status != kParameterDone)
        animator.ReportParameterError(status, text.c_str());
}

void ResetTriggerString(TE::Animator* self, rt::String* name)
{
    ::Animator& animator = Self(self);
    const std::string text = bindings::ToEngine(name);
    const uint32_t status = animator.ResetTrigger(NameHash(text));
    if (status != kParameterDone)
        animator.ReportParameterError(status, text.c_str());
}

TE::AnimatorStateInfo StateInfo(TE::Animator* self, int32_t layer, int32_t which)
{
    // Zeroed first, so whatever the query leaves unwritten reaches the script as zero.
    TE::AnimatorStateInfo info = {};
    Self(self).GetAnimatorStateInfo(layer, which, info);
    return info;
}

// The records for script code: a clip that no longer exists reads as instance ID 0.
rt::Array<TE::AnimatorClipInfo>* ClipInfos(TE::Animator* self, int32_t layer, bool current)
{
    // The query fills a native list first, since the script array needs its length when it is
    // created.
    std::vector<TE::AnimatorClipInfo> infos;
    Self(self).GetAnimatorClipInfo(layer, current, infos);
    rt::Array<TE::AnimatorClipInfo>* out = rt::NewArray<TE::AnimatorClipInfo>(static_cast<int32_t>(infos.size()));
    for (size_t i = 0; i < infos.size(); ++i)
    {
        TE::AnimatorClipInfo record = infos[i];
        // The ID is looked up again because a clip can be gone while its record remains; the
        // record keeps its other fields and its place in the array.
        if (PPtr<AnimationClip>::FromInstanceID(record.m_ClipInstanceID).Dereference() == nullptr)
            record.m_ClipInstanceID = 0;
        out->Data()[i] = record;
    }
    return out;
}

TE::Object* ClipInstanceToScriptingObject(int32_t instanceID)
{
    // ID 0, which ClipInfos writes for a vanished clip, yields null without a lookup.
    return bindings::Result<TE::Object>(
        instanceID != 0 ? PPtr<AnimationClip>::FromInstanceID(instanceID).Dereference() : nullptr);
}
} // namespace

void RegisterAnimatorScriptBindings()
{
    using A = TE::Animator;
    icall::Register<Id::Animator_SetTriggerString>(&SetTriggerString);
    icall::Register<Id::Animator_ResetTriggerString>(&ResetTriggerString);
    icall::Register<Id::Animator_get_layerCount>([](A* self) { return Self(self).GetLayerCount(); });
    icall::Register<Id::Animator_GetLayerWeight>([](A* self, int32_t layer) { return Self(self).GetLayerWeight(layer); });
    icall::Register<Id::Animator_GetCurrentAnimatorStateInfo>(
        [](A* self, int32_t layer) { return StateInfo(self, layer, kCurrentState); });
    icall::Register<Id::Animator_GetNextAnimatorStateInfo>(
        [](A* self, int32_t layer) { return StateInfo(self, layer, kNextState); });
    // The last argument picks the state: true reads the current one's clips, false the next one's.
    icall::Register<Id::Animator_GetCurrentAnimatorClipInfo>(
        [](A* self, int32_t layer) { return ClipInfos(self, layer, true); });
    icall::Register<Id::Animator_GetNextAnimatorClipInfo>(
        [](A* self, int32_t layer) { return ClipInfos(self, layer, false); });
    icall::Register<Id::Animator_get_runtimeAnimatorController>(
        [](A* self)
        { return bindings::Result<TE::RuntimeAnimatorController>(Self(self).GetRuntimeAnimatorController()); });
    icall::Register<Id::AnimatorClipInfo_ClipInstanceToScriptingObject>(&ClipInstanceToScriptingObject);
}
