#pragma once
// One event of an animation clip: at a clip time, call a named script method with an optional parameter.
// The clip keeps its events ordered by time.
#include "engine/core/utilities/EngineString.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/SerializeTraits.h"

#include <cstdint>
#include <vector>

class AnimationState;

namespace TorvoEngine
{
struct AnimatorStateInfo;
struct AnimatorClipInfo;
} // namespace TorvoEngine

struct AnimationEvent
{
    float time = 0.0f;
    EngineString functionName;
    EngineString stringParameter;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    // Stored and handed to scripts; dispatch never reads it.
    int32_t messageOptions = 0;

    // Set only while the event is being dispatched, then cleared again; never stored.
    AnimationState* stateSender = nullptr;
    const TorvoEngine::AnimatorStateInfo* animatorStateInfo = nullptr;
    const TorvoEngine::AnimatorClipInfo* animatorClipInfo = nullptr;

    DECLARE_SERIALIZE(AnimationEvent)
};

template <class TransferFunction> void AnimationEvent::Transfer(TransferFunction& transfer)
{
    TRANSFER(time);
    TRANSFER(functionName);
    transfer.Transfer(stringParameter, "data");
    TRANSFER(objectReferenceParameter);
    TRANSFER(floatParameter);
    TRANSFER(intParameter);
    TRANSFER(messageOptions);
}

// Inserts a copy of `event` before the first event whose time is not less than its own (an unordered
// comparison counts as not less), so a new event goes before the events of equal time.
void InsertAnimationEvent(std::vector<AnimationEvent>& events, const AnimationEvent& event);
