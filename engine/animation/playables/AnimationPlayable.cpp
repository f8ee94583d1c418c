/*
 * Carries the animator's operations through a tree of animation playables. The operations on
 * clips, events, behaviours and memory do nothing here but forward the call to the inputs that
 * FindAnimationInput reaches, so a subclass overrides one to act and calls the base to go on down.
 * Binding goes from a playable to its inputs, destroying and deleting from the inputs to the
 * playable. SetInput raises m_InputsChanged and SetEvaluationContext lowers it, so that
 * HasChangedInputs tells whether a part of the tree was rewired in between.
 */
#include "engine/animation/playables/AnimationPlayable.h"

#include "engine/scripting/Scripting.h"

#include "engine/animation/playables/AnimationClipPlayable.h"

#include <cstring>

AnimationPlayable* FindAnimationInput(const Playable* playable, int32_t index)
{
    if (playable == nullptr || index < 0 || index >= playable->GetInputCount())
        return nullptr;
    // GetInput(0) is asked for only when the source has a port, so a plain playable without inputs
    // ends the walk with null.
    Playable* source = playable->GetInput(index);
    while (source != nullptr && source->GetKind() != kAnimationPlayableKind)
        source = source->GetInputCount() > 0 ? source->GetInput(0) : nullptr;
    return source == nullptr ? nullptr : source->AsAnimationPlayable();
}

namespace
{
template <class F> void ForEachInput(const Playable* playable, F f)
{
    // Ports that reach nothing are skipped but still counted, so `i` stays the real port number
    // and can be used to look up the weight.
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        if (AnimationPlayable* input = FindAnimationInput(playable, i))
            f(input, i);
}
} // namespace

AnimationPlayable::AnimationPlayable() : StateMachinePlayable(kAnimationPlayableKind)
{
    // Made by the engine only: there is no script object whose callbacks could run.
    SetCallbackIndex(-1);
}

void AnimationPlayable::Destroy()
{
    // AnimatorControllerPlayable::Destroy reads this flag to decide on its tear-down, so an
    // override that needs it must call this method last.
    m_MemoryBound = false;
    Playable::Destroy();
}

bool AnimationPlayable::SetInput(Playable* source, int32_t index)
{
    // Raised whatever the base call returns.
    m_InputsChanged = true;
    return Playable::SetInput(source, index);
}

void AnimationPlayable::BindMemory(const AnimatorEvaluationConstant&)
{
    m_MemoryBound = true;
}

bool AnimationPlayable::IsScriptClassNameCompatible(const char* className) const
{
    return className != nullptr && (std::strcmp(className, GetScriptClassName()) == 0 ||
                                    std::strcmp(className, "AnimationPlayable") == 0);
}

ScriptingClassPtr AnimationPlayable::GetScriptClass() const
{
    // The lookup by name serves only playables without a script object; with one attached the base
    // class decides.
    if (GetScriptObject() != nullptr)
        return Playable::GetScriptClass();
    if (ScriptingClassPtr own =
            Scripting::ClassFromName("TorvoEngine.Experimental.Director", GetScriptClassName()))
        return own;
    return Playable::GetScriptClass();
}

bool AnimationPlayable::IsScriptClassCompatible(ScriptingClassPtr klass) const
{
    if (klass == nullptr)
        return false;
    if (GetScriptObject() != nullptr || klass == GetScriptClass())
        return Playable::IsScriptClassCompatible(klass);
    return std::strcmp(Scripting::ClassGetNamespace(klass), "TorvoEngine.Experimental.Director") == 0 &&
           IsScriptClassNameCompatible(Scripting::ClassGetName(klass));
}

void AnimationPlayable::CollectClips(std::vector<AnimationClip*>& clips)
{
    ForEachInput(this, [&](AnimationPlayable* input, int32_t) { input->CollectClips(clips); });
}

void AnimationPlayable::SetEvaluationContext(const AnimatorEvaluationConstant& constant, void* extra)
{
    m_InputsChanged = false;
    ForEachInput(this, [&](AnimationPlayable* input, int32_t) { input->SetEvaluationContext(constant, extra); });
}

void AnimationPlayable::CollectEventRequests(std::vector<ClipEventRequest>& requests, float weight)
{
    ForEachInput(this, [&](AnimationPlayable* input, int32_t i) {
        // Weights multiply on the way down: 1 handed to a mixer whose port has 0.5, above a port
        // of 0.5, arrives as 0.25. Only the port of this playable counts; weights on plain
        // playables passed over are not included.
        input->CollectEventRequests(requests, weight * GetInputWeight(this, i));
    });
}

void AnimationPlayable::CollectControllerPlayables(std::vector<AnimationPlayable*>& playables)
{
    ForEachInput(this, [&](AnimationPlayable* input, int32_t) { input->CollectControllerPlayables(playables); });
}

void AnimationPlayable::InitStateMachineBehaviours(Animator* animator)
{
    ForEachInput(this, [&](AnimationPlayable* input, int32_t) { input->InitStateMachineBehaviours(animator); });
}

void AnimationPlayable::ReleaseStateMachineBehaviours()
{
    ForEachInput(this, [](AnimationPlayable* input, int32_t) { input->ReleaseStateMachineBehaviours(); });
}

void AnimationPlayable::ReleaseMemory()
{
    ForEachInput(this, [](AnimationPlayable* input, int32_t) { input->ReleaseMemory(); });
}

bool AnimationPlayable::HasChangedInputs() const
{
    if (m_InputsChanged)
        return true;
    bool changed = false;
    // Once one input has reported a change the remaining ones are no longer asked.
    ForEachInput(this, [&](AnimationPlayable* input, int32_t) { changed = changed || input->HasChangedInputs(); });
    return changed;
}

void AnimationPlayable::AddControllerDependencies(DependentList& dependencies)
{
    ForEachInput(this,
                 [&](AnimationPlayable* input, int32_t) { input->AddControllerDependencies(dependencies); });
}

void AnimationPlayable::DeleteTree(kinemor::memory::Allocator& allocator)
{
    // The ports are read from this object, so it has to be the last to go.
    ForEachInput(this, [&](AnimationPlayable* input, int32_t) { input->DeleteTree(allocator); });
    DeleteSelf(allocator);
}

void AnimationPlayable::DeleteSelf(kinemor::memory::Allocator& allocator)
{
    // Undoes a placement new, so `allocator` must be the one the block came from. Nothing may
    // touch the object after this.
    this->~AnimationPlayable();
    allocator.Deallocate(this);
}

void BindTree(AnimationPlayable* playable, const AnimatorEvaluationConstant& constant)
{
    if (playable == nullptr)
        return;
    playable->BindMemory(constant);
    ForEachInput(playable, [&](AnimationPlayable* input, int32_t) { BindTree(input, constant); });
}

void DestroyTree(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    // The recursion runs while the ports of `playable` are still as they were.
    ForEachInput(playable, [](AnimationPlayable* input, int32_t) { DestroyTree(input); });
    playable->Destroy();
}
