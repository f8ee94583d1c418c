/*
 * Polls a SlideShowSequence from Update and prints a line when its cue or slide index differs from
 * the copy kept here. Once the continue button is active it calls Continue itself and then stays
 * idle. RegisterSlidesPilot describes the class to the runtime as Demo.SlidesPilot.
 */
#include "tools/player/SlidesPilot.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/flow/GameSession.h"
#include "game/level/SlideShowSequence.h"
#include "platform/runtime/ClassBuilder.h"

namespace slides_pilot
{
namespace TE = TorvoEngine;

struct SlidesPilot : TE::MonoBehaviour
{
    SlideShowSequence* show;
    int32_t m_cues;
    int32_t m_slides;
    bool m_pressed;
    int32_t m_frame;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Update()
    {
        if (!TE::Object::op_Implicit(show) || m_pressed)
            return;
        // Counts only updates with a live show, so the mode is set on the first of them, ahead of
        // the SeenValue reads below.
        if (++m_frame == 1)
            if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
                session->m_mode = 4; // the story's mode: its text keys the seen value (other modes draw a random key)
        // One line per change seen: if the index moves by two between updates, only the later cue
        // is printed.
        if (show->m_cueIndex != m_cues)
        {
            m_cues = show->m_cueIndex;
            std::printf("SlidesPilot: cue %d played in update %d, clock %.2f s\n", m_cues, m_frame,
                        static_cast<double>(show->m_clock));
        }
        if (show->m_slideIndex != m_slides)
        {
            m_slides = show->m_slideIndex;
            // With three slides, indices 1 and 2 print as faded out and 3 as the last one.
            std::printf("SlidesPilot: slide %d done (%s)\n", m_slides,
                        m_slides < show->m_slides->get_Count() ? "faded out and destroyed" : "the last one stays");
        }
        if (TE::Object::op_Implicit(show->m_continueButton) && show->m_continueButton->get_activeSelf())
        {
            std::printf("SlidesPilot: continue shown after %d slides, seen %d; pressing it\n", m_slides,
                        SlideShowSequence::SeenValue());
            // SeenValue is printed on both sides of this call so the log shows what the press
            // changed.
            show->Continue();
            std::printf("SlidesPilot: seen %d\n", SlideShowSequence::SeenValue());
            m_pressed = true;
        }
    }
};
} // namespace slides_pilot

void RegisterSlidesPilot(rt::Image* image)
{
    using P = slides_pilot::SlidesPilot;
    // The bookkeeping fields carry NotSerialized; show is registered without it.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "SlidesPilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, show)
        .TORVO_RT_FIELD(P, m_cues, H)
        .TORVO_RT_FIELD(P, m_slides, H)
        .TORVO_RT_FIELD(P, m_pressed, H)
        .TORVO_RT_FIELD(P, m_frame, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
