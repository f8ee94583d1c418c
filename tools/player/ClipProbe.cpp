/*
 * Prints what each clip in the stored list holds, then tries adding an event to the first one. The
 * second report reads the events back from the clip after the add, so it shows what the clip
 * itself now returns, names and order included.
 */
#include "tools/player/ClipProbe.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// A null event array counts as 0, so a clip without one still prints.
int32_t EventCount(TE::AnimationClip* clip)
{
    rt::Array<TE::AnimationEvent*>* events = clip->get_events();
    return events != nullptr ? events->Length() : 0;
}

struct ClipProbe : TE::MonoBehaviour
{
    rt::Array<TE::AnimationClip*>* clips;

    void Start()
    {
        const int32_t count = clips != nullptr ? clips->Length() : 0;
        std::printf("ClipProbe: %d clips\n", count);
        for (int32_t i = 0; i < count; ++i)
        {
            TE::AnimationClip* clip = (*clips)[i];
            if (clip == nullptr)
            {
                std::printf("ClipProbe: clip %d missing\n", i);
                continue;
            }
            std::printf("ClipProbe: '%s' length %.4f, %d events\n",
                        rt::StringToUtf8(clip->get_name()).c_str(), clip->get_length(), EventCount(clip));
        }
        // The count test comes first: a null list gave count 0, so clips is not dereferenced here.
        if (count == 0 || (*clips)[0] == nullptr)
            return;
        TE::AnimationClip* first = (*clips)[0];
        TE::AnimationEvent* added = rt::NewObject<TE::AnimationEvent>();
        added->set_time(1.0f);
        added->set_functionName(RT_STR("OnProbe"));
        first->AddEvent(added);
        rt::Array<TE::AnimationEvent*>* events = first->get_events();
        std::string order;
        // Joins the names in array order, with a separator before all but the first: "OnA,
        // OnProbe" for a clip that already had OnA.
        for (int32_t i = 0; events != nullptr && i < events->Length(); ++i)
            order += (i > 0 ? ", " : "") + rt::StringToUtf8((*events)[i]->get_functionName());
        std::printf("ClipProbe: added an event to '%s': %d events (%s)\n",
                    rt::StringToUtf8(first->get_name()).c_str(), EventCount(first), order.c_str());
    }
};
} // namespace

void RegisterClipProbe(rt::Image* image)
{
    rt::ClassBuilder<ClipProbe, TE::MonoBehaviour>(image, "Demo", "ClipProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ClipProbe, clips)
        .TORVO_RT_METHOD(ClipProbe, Start);
}
