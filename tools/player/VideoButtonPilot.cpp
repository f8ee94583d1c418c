/*
 * Walks a rewarded video button through a scripted run of ad outcomes and prints what the button,
 * its timer and the player's balance do at each stage. Update is the whole engine: m_step names
 * the situation being waited for, and the matching branch reports it, arranges the next one and
 * restarts m_frames, so one frame handles one step at most. The ad network is steered through its
 * test hooks, while pressing, paying and cooling down run through the game's own code. The steps
 * run 0, 1, 2, 3, 4, 10, 5, 6 and end at 9.
 */
#include "tools/player/VideoButtonPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/flow/PressButton.h"
#include "game/level/AdPlacements.h"
#include "game/level/MethodReference.h"
#include "game/level/SnapshotCamera.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/DialogWindow.h"
#include "platform/ads/TorvoAds.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace video_button_pilot
{
namespace ta = ::ads::torvoads;

struct VideoButtonPilot : TE::MonoBehaviour
{
    VideoRewardButton* button;
    // The numbers are labels, not an order: 10 sits between 4 and 5, and 9 means the run is over,
    // whether it completed or gave up.
    int32_t m_step;
    // Frames spent in the present wait. Update adds one before testing, so the first test after a
    // reset sees 1, and kGiveUpFrames limits a single wait rather than the whole run.
    int32_t m_frames;
    // The balance just before a press; the printed gains are differences from it, so coins the
    // player already had do not matter.
    int32_t m_balance;
    // The presenter's count of thrown amounts before the first press, or -1 when there was no
    // presenter.
    int32_t m_effects;

    static constexpr int32_t kHiddenFrames = 60; // the button stays hidden this long without a video
    static constexpr int32_t kGiveUpFrames =
        6000; // a step waits at most this long (the connection check takes real time)

    static std::string RewardId() { return rt::StringToUtf8(AdPlacements::get_RewardPlacementId()); }

    void Ctor() { MonoBehaviour::Ctor(); }

    // The button counts as revealed when it can both be touched (its first collider is on) and be
    // seen (the renderer of child 1 is on). A missing or empty collider array, child or renderer
    // reads as hidden, so this may be polled before the button is fully built.
    bool Revealed()
    {
        rt::Array<TE::Collider*>* colliders = button->m_colliders;
        TE::GameObject* frame = button->Child(1);
        return colliders != nullptr && colliders->Length() > 0 && (*colliders)[0]->get_enabled() &&
               frame != nullptr && frame->GetComponent<TE::Renderer>() != nullptr &&
               frame->GetComponent<TE::Renderer>()->get_enabled();
    }

    // Goes through the method reference stored on the PressButton component instead of calling the
    // button's handler, so a wrong binding shows up here. Call it only when the button has that
    // component with a target, as neither is checked.
    void PressIt()
    {
        auto* press = button->get_gameObject()->GetComponent<PressButton>();
        MethodReference* link = press->get_Target();
        std::printf("VideoButtonPilot: pressing the button (bound to %s)\n",
                    rt::StringToUtf8(link->m_methodName).c_str());
        link->Invoke();
    }

    // Switching the owner off and on within one call makes its enable step run again; setting true
    // alone would change nothing on an owner that is already enabled.
    void ShowTheScreenAgain()
    {
        VideoRewardOwner* owner = button->get_Owner();
        if (!TE::Object::op_Implicit(owner))
            return;
        owner->set_enabled(false);
        owner->set_enabled(true);
    }

    // A dialog that is unset or destroyed gives "none", which keeps a broken link apart from a
    // dialog that merely stayed closed.
    static const char* Open(DialogWindow* dialog)
    {
        return TE::Object::op_Implicit(dialog) ? (dialog->get_IsOpen() ? "open" : "closed") : "none";
    }

    void Update()
    {
        ++m_frames;
        VideoRewardTimer* timer = Singleton<VideoRewardTimer>::s_instance;
        // This guard stands before the steps because they use the button and the timer without
        // testing them again.
        if (!TE::Object::op_Implicit(button) || !TE::Object::op_Implicit(timer) || m_frames > kGiveUpFrames)
        {
            // At step 9 the report is left out: objects that disappear while the player shuts down
            // are then no failure.
            if (m_step != 9)
                std::printf(
                    "VideoButtonPilot: gave up at step %d (button %s, timer %s: available %s, requesting %s, "
                    "cooling %s, owner %s)\n",
                    m_step, TE::Object::op_Implicit(button) ? "yes" : "no",
                    TE::Object::op_Implicit(timer) ? "yes" : "no",
                    timer != nullptr && timer->get_IsVideoAvailable() ? "yes" : "no",
                    timer != nullptr && timer->get_IsRequesting() ? "yes" : "no",
                    timer != nullptr && timer->get_IsCoolingDown() ? "yes" : "no",
                    button != nullptr && TE::Object::op_Implicit(button->get_Owner()) ? "yes" : "no");
            m_step = 9;
            TE::Application::Quit();
            return;
        }
        if (m_step == 0 && timer->get_IsInitialised())
        {
            // The placement state is set before the refresh, so the timer's request already meets
            // a network without a video.
            ta::TorvoAds::SetPlacementStateForTests(RewardId(), ta::kNotAvailable);
            timer->RefreshIfIdle();
            std::printf("VideoButtonPilot: timer has the server time; the network has no video\n");
            m_step = 1;
            m_frames = 0;
        }
        else if (m_step == 1 && m_frames >= kHiddenFrames)
        {
            std::printf("VideoButtonPilot: without a video the button is %s; unavailable dialog %s\n",
                        Revealed() ? "shown" : "hidden", Open(button->m_unavailableDialog));
            // The network gets a video; the pack screen shows again (its owner wakes the button).
            ta::TorvoAds::SetPlacementStateForTests(RewardId(), ta::kReady);
            timer->RefreshIfIdle();
            ShowTheScreenAgain();
            m_frames = 0;
            m_step = 2;
        }
        else if (m_step == 2 && Revealed())
        {
            // The count depends on how long the connection check took, so it goes to stderr, apart
            // from the step lines on stdout.
            std::fprintf(stderr, "VideoButtonPilot: revealed after %d frames\n", m_frames);
            auto* figure = rt::As<SkeletonAnimation>(button->m_skeleton);
            rt::String* playing = TE::Object::op_Implicit(figure) ? figure->GetCurrentAnimation(0) : nullptr;
            std::printf("VideoButtonPilot: a video is ready: the button is revealed, its figure playing %s\n",
                        playing != nullptr ? rt::StringToUtf8(playing).c_str() : "nothing");
            // Both baselines are taken before the press, since the payment follows from it.
            m_balance = GameProgress::GetBalance();
            SnapshotCamera* presenter = SnapshotCamera::get_Instance();
            m_effects = presenter != nullptr ? presenter->m_rewardEffects : -1;
            PressIt();
            m_frames = 0;
            m_step = 3;
        }
        else if (m_step == 3 && AdPlacements::IsAnyAdShowing())
        {
            std::printf("VideoButtonPilot: the video shows; the network ends it completed\n");
            // The results are read right after this call with no frame between, so the payment,
            // the effects and the event must all happen inside it; a reward paid a frame later
            // would print as +0.
            ta::TorvoAds::FinishForTests(RewardId(), ta::kFinishCompleted);
            SnapshotCamera* presenter = SnapshotCamera::get_Instance();
            rt::List<AnalyticsRecord*>* events = AnalyticsEvents::Events();
            std::string event = "none";
            // Searched from the newest record back, so a reward event left from an earlier view is
            // not reported in place of this one.
            for (int32_t i = events->get_Count() - 1; i >= 0; --i)
                if (rt::StringToUtf8(events->get_Item(i)->m_name) == VideoRewardButton::kRewardEvent)
                {
                    AnalyticsParameters* p = events->get_Item(i)->m_parameters;
                    event = std::string(VideoRewardButton::kRewardEvent) + " amount " +
                            rt::StringToUtf8(p->get_Item(rt::StringNew("amount")));
                    break;
                }
            std::printf("VideoButtonPilot: watched: balance +%d, granted %d, %d amounts shown (the last %d), "
                        "event %s\n",
                        GameProgress::GetBalance() - m_balance, button->m_granted,
                        presenter != nullptr ? presenter->m_rewardEffects - m_effects : -1,
                        presenter != nullptr ? presenter->m_rewardCount : -1, event.c_str());
            m_frames = 0;
            m_step = 4;
        }
        else if (m_step == 4 && timer->get_IsCoolingDown())
        {
            m_frames = 0;
            // Adding 0.5 before the cast rounds to the nearest second: 29.6 becomes 30.1 and
            // prints 30.
            std::printf("VideoButtonPilot: cooling down %d s; the button is %s\n",
                        static_cast<int>(timer->get_SecondsLeft() + 0.5f), Revealed() ? "shown" : "hidden");
            // Step 10 passes in the third Update from here, when the counter reset above reads 3.
            m_step = 10;
        }
        else if (m_step == 10 && m_frames > 2)
        {
            // The label counts in the frames after the timer shows it.
            VideoCooldownLabel* label = VideoCooldownLabel::get_Instance();
            TE::TextMesh* text = label != nullptr && label->m_texts != nullptr && label->m_texts->Length() > 0
                                     ? (*label->m_texts)[0]
                                     : nullptr;
            std::printf("VideoButtonPilot: cooldown label %s, showing %s\n",
                        label != nullptr && label->get_gameObject()->get_activeSelf() ? "shown" : "hidden",
                        text != nullptr ? rt::StringToUtf8(text->get_text()).c_str() : "nothing");
            m_balance = GameProgress::GetBalance();
            // Calls the handler directly, so the press arrives whether or not the button can be
            // touched during the cooldown.
            button->Press();
            std::printf("VideoButtonPilot: a press while it cools down: unavailable dialog %s, balance +%d\n",
                        Open(button->m_unavailableDialog), GameProgress::GetBalance() - m_balance);
            // Closed here so that the dialog states printed after the skipped view come from that
            // view and not from this press.
            button->m_unavailableDialog->Close();
            // Cooled down at once: the next view closes unwatched.
            VideoRewardTimer::SetVideoWatchTime(-1);
            timer->m_nextAvailableTime = -1.0f;
            ta::TorvoAds::SetPlacementStateForTests(RewardId(), ta::kReady);
            timer->RefreshIfIdle();
            ShowTheScreenAgain();
            m_frames = 0;
            m_step = 5;
        }
        else if (m_step == 5 && Revealed())
        {
            // A fresh baseline: the skipped view should leave the difference at +0.
            m_balance = GameProgress::GetBalance();
            PressIt();
            m_frames = 0;
            m_step = 6;
        }
        else if (m_step == 6 && AdPlacements::IsAnyAdShowing())
        {
            ta::TorvoAds::FinishForTests(RewardId(), ta::kFinishSkipped);
            std::printf(
                "VideoButtonPilot: a skipped view: failure dialog %s, unavailable dialog %s, balance +%d\n",
                Open(button->m_failureDialog), Open(button->m_unavailableDialog),
                GameProgress::GetBalance() - m_balance);
            std::printf("VideoButtonPilot: done\n");
            m_step = 9;
            TE::Application::Quit();
        }
    }
};
} // namespace video_button_pilot

void RegisterVideoButtonPilot(rt::Image* image)
{
    using P = video_button_pilot::VideoButtonPilot;
    // These flags keep the step counters out of the scene's data; button is registered without
    // them and is the field the scene fills in.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "VideoButtonPilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, button)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_frames, H)
        .TORVO_RT_FIELD(P, m_balance, H)
        .TORVO_RT_FIELD(P, m_effects, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
