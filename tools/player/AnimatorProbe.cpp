/*
 * Drives the Animator beside each of its two scripts by trigger name and prints what comes of it.
 * AnimatorProbe makes its trigger calls first and reads the states, clips and layer afterwards, so
 * a printed line always follows the calls of the same update. CubeSlider makes one call and reads
 * nothing back. Both time their steps by counting their own updates, not by seconds.
 */
#include "tools/player/AnimatorProbe.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

struct AnimatorProbe : TE::MonoBehaviour
{
    int32_t updates;

    void Update()
    {
        // Counted before the test, so the first update is 1 and update 12 is the last that prints.
        if (++updates > 12)
            return;
        TE::Animator* animator = get_gameObject()->GetComponent<TE::Animator>();
        // Without an Animator this message comes in each of the 12 updates and the trigger steps
        // are passed over.
        if (animator == nullptr)
        {
            std::printf("AnimatorProbe: no Animator component\n");
            return;
        }
        if (updates == 3)
        {
            animator->SetTrigger(RT_STR("Jump"));
            animator->ResetTrigger(RT_STR("Jump"));
            std::printf("AnimatorProbe: set and reset 'Jump'\n");
        }
        if (updates == 5)
        {
            animator->SetTrigger(RT_STR("Jump"));
            std::printf("AnimatorProbe: set 'Jump'\n");
        }
        if (updates == 8)
        {
            animator->SetTrigger(RT_STR("Speed"));
            animator->SetTrigger(RT_STR("Nope"));
        }
        const TE::AnimatorStateInfo current = animator->GetCurrentAnimatorStateInfo(0);
        const TE::AnimatorStateInfo next = animator->GetNextAnimatorStateInfo(0);
        std::string clips;
        rt::Array<TE::AnimatorClipInfo>* infos = animator->GetCurrentAnimatorClipInfo(0);
        // A null array and an empty one both end as "none". Each entry brings its own leading
        // space, so two clips could read " Walk 0.25 Idle 0.75" right after the word "clips".
        for (int32_t i = 0; infos != nullptr && i < infos->Length(); ++i)
        {
            TE::Object* clip = (*infos)[i].get_clip();
            char weight[32];
            std::snprintf(weight, sizeof weight, " %.2f", (*infos)[i].get_weight());
            clips += std::string(" ") + (clip != nullptr ? rt::StringToUtf8(clip->get_name()) : "(none)") + weight;
        }
        std::printf("AnimatorProbe: update %d: state %08x%s, next %08x, clips%s, layers %d, weight %.2f\n",
                    updates, static_cast<uint32_t>(current.get_stateNameHash()),
                    current.IsName(RT_STR("Walk")) ? " (Walk)" : current.IsName(RT_STR("Idle")) ? " (Idle)" : "",
                    static_cast<uint32_t>(next.get_stateNameHash()), clips.empty() ? " none" : clips.c_str(),
                    animator->get_layerCount(), animator->GetLayerWeight(0));
    }
};

struct CubeSlider : TE::MonoBehaviour
{
    int32_t updates;

    void Update()
    {
        // The exact match allows a single attempt: with no Animator at update 60, no later update
        // tries again.
        if (++updates != 60)
            return;
        if (TE::Animator* animator = get_gameObject()->GetComponent<TE::Animator>())
        {
            animator->SetTrigger(RT_STR("Slide"));
            std::printf("CubeSlider: 'Slide' set at update 60\n");
        }
    }
};
} // namespace

void RegisterAnimatorProbe(rt::Image* image)
{
    rt::ClassBuilder<AnimatorProbe, TE::MonoBehaviour>(image, "Demo", "AnimatorProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(AnimatorProbe, updates, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(AnimatorProbe, Update);
    rt::ClassBuilder<CubeSlider, TE::MonoBehaviour>(image, "Demo", "CubeSlider", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(CubeSlider, updates, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(CubeSlider, Update);
}
