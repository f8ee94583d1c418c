/*
 * Walks the daily reward calendar, the league dialog and the featured part's dialog through a
 * fixed sequence and prints what each shows. Update is a step machine: m_step picks one case in
 * each frame, and a case returns without moving on until the state it waits for has arrived. With
 * a network the path is 0 to 8, then 20 to 26; without one it is 0, 10, 11, 12. Calls that need an
 * earlier result rely on this order, above all the league dialog, which step 5 stores and steps 6
 * to 22 use without testing it again.
 */
#include "tools/player/RewardsPilot.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "game/ui/menus/DailyRewardScreen.h"
#include "game/ui/menus/DragScrollArea.h"
#include "game/ui/menus/FeaturedPart.h"
#include "game/ui/menus/League.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// A dead mesh and a mesh without text both read as an empty string, so callers can print the
// result directly.
std::string Text(TE::TextMesh* mesh)
{
    return Alive(mesh) && mesh->get_text() != nullptr ? rt::StringToUtf8(mesh->get_text()) : "";
}

// Reads the five counters at the moment of the call, so the lines printed before and after the
// claim can be compared.
std::string Stocks()
{
    return "A " + std::to_string(GameProgress::GetCounterA()) + ", B " + std::to_string(GameProgress::GetCounterB()) +
           ", C " + std::to_string(GameProgress::GetCounterC()) + ", D " + std::to_string(GameProgress::GetCounterD()) +
           ", E " + std::to_string(GameProgress::GetCounterE());
}

struct RewardsPilot : TE::MonoBehaviour
{
    // Raised at the very start of Update, so the first frame is 1 and 0 is free to mean "not set"
    // in m_waitFrom.
    int32_t m_frame;
    // Steps 0 to 4 belong to the calendar, 5 to 8 and 20 to 22 to the league, 23 to 25 to the
    // featured part, 10 and 11 to the offline run. The values -1, 12, 26 and 99 have no case of
    // their own, so the pilot stays idle once it reaches one of them.
    int32_t m_step;
    // The frame a hold is counted from, with 0 for none yet. Step 7 stores it negated, and the
    // sign then also tells that the end of the promotion has been reported.
    int32_t m_waitFrom;
    // Null until step 5 has opened the dialog. If that fails, the step goes to 99, so the later
    // league steps are not reached with a null pointer.
    RankedListScreen* m_league;
    float m_promotionStart;
    int32_t m_dragWait; // frames left to wait for a finger's drag of the standings (0: no wait)
    // Stays true once a drag was noticed, which tells a drag that has ended from one that has not
    // begun.
    bool m_dragSeen;

    // Frames the ready calendar and the promoted league dialog stay on screen before the pilot goes on.
    static constexpr int32_t kHoldFrames = 20;

    void Ctor() { MonoBehaviour::Ctor(); }

    // Turns a destroyed instance into nullptr, so Update needs only one plain null test.
    static DailyRewardManager* Manager()
    {
        DailyRewardManager* manager = Singleton<DailyRewardManager>::s_instance;
        return Alive(manager) ? manager : nullptr;
    }

    static float SlotsX(DailyRewardScreen* screen)
    {
        // Adding 0.0f turns a negative zero into a positive one, so a calendar at rest prints
        // "0.0" and not "-0.0". The other printed positions use the same addition.
        return Alive(screen->m_slotContainer) ? screen->m_slotContainer->get_transform()->get_localPosition().x + 0.0f : 0.0f;
    }

    // A finger drags the standings through a row's touch component: three rows up, then back and held
    // still before the release (the list does not coast), so the list ends where it was.
    void DragTheStandings(LeaderboardRow* row)
    {
        // A missing row, touch component or scroll area ends the drag here with one line, before
        // any touch is sent.
        DragScrollTouch* touch = Alive(row) ? row->GetComponent<DragScrollTouch>() : nullptr;
        if (!Alive(touch) || !Alive(touch->get_ScrollArea()))
        {
            std::printf("RewardsPilot: the standings have no drag-scroll area\n");
            return;
        }
        DragScrollArea* area = touch->get_ScrollArea();
        const float before = area->get_ContentOffset();
        const float rows = 3.0f * m_league->m_rowSpacing;
        touch->OnTouchAt(InputLockRegistry::kEventPress, 0.0f, kDragStep);
        // The second argument is a position and not a step: with a row spacing of 2 the finger
        // goes to -6, and the later 0 brings it back to where it pressed.
        touch->OnTouchAt(InputLockRegistry::kEventHeld, -rows, kDragStep);
        const float dragged = area->get_ContentOffset();
        touch->OnTouchAt(InputLockRegistry::kEventHeld, 0.0f, kDragStep);
        touch->OnTouchAt(InputLockRegistry::kEventHeld, 0.0f, kDragStep);
        touch->OnTouchAt(InputLockRegistry::kEventClick, 0.0f, kDragStep);
        // Both figures are differences from the dragged offset, so a list that moved by 6.0 and
        // returned fully prints 6.0 and then -6.0.
        std::printf("RewardsPilot: a drag of three rows moves the list by %.1f (limits %.1f to %.1f), back by "
                    "%.1f, dragging %s\n",
                    dragged - before + 0.0f, area->get_UpperLimit(), area->get_MaximumOffset(),
                    area->get_ContentOffset() - dragged + 0.0f, area->get_IsDragging() ? "yes" : "no");
    }
    // A fixed time step for the touch calls, in place of the frame's own time, so that the drag
    // does not vary with the frame rate.
    static constexpr float kDragStep = 1.0f / 30.0f;
    // True while the pilot waits for a finger's drag of the standings; prints where it left the list.
    bool WaitForADrag()
    {
        DragScrollArea* area = m_league->m_scrollArea;
        const bool dragging = Alive(area) && area->get_IsDragging();
        m_dragSeen = m_dragSeen || dragging;
        // Goes on waiting while frames are left and no drag has been seen or one is still under
        // way. Set to 900, the wait gives up in its 900th call; a drag first seen in call 100 and
        // over by call 140 ends it at 140. A drag still going when the frames run out ends the
        // wait too.
        if (--m_dragWait > 0 && (!m_dragSeen || dragging))
            return true;
        // Zero keeps step 7 from calling this method again after an early end.
        m_dragWait = 0;
        if (m_dragSeen && Alive(m_league->m_topList))
            std::printf("RewardsPilot: a finger dragged the list to %.1f\n",
                        m_league->m_topList->get_localPosition().y + 0.0f);
        else
            std::printf("RewardsPilot: no finger dragged the list\n");
        // Starts the hold afresh, so the dialog stays up for another kHoldFrames after the wait.
        m_waitFrom = -m_frame;
        return false;
    }
    // Counted in frames, not time: at 60 frames a second this is 15 seconds.
    static constexpr int32_t kDragWaitFrames = 900;

    // Reads the manager's static state, so it prints the four values as they stand at the moment
    // of the call.
    static void PrintWindow(const char* when)
    {
        const CalendarState& s = DailyRewardManager::s_state;
        std::printf("RewardsPilot: %s: day %d, pending %d, unlock %d, expiry %d\n", when, s.m_currentDay,
                    s.m_pendingDay, s.m_unlockTime, s.m_expiryTime);
    }

    // Runs one step at most in each frame. A case that is still waiting returns and is tried again
    // in the next frame, so nothing here blocks for longer than the short sleep below.
    void Update()
    {
        ++m_frame;
        DailyRewardManager* manager = Manager();
        if (manager == nullptr)
        {
            if (m_step == 0)
                std::printf("RewardsPilot: no daily reward manager\n");
            // Ends the run for good: no case handles -1, so a manager that appears later is not
            // picked up. The line is printed only if the manager was missing while the pilot was
            // still at step 0.
            m_step = -1;
            return;
        }
        // Headless, the frames run on a virtual clock as fast as the machine goes, while the server's answers
        // (its time, the league's standings) come in real time: while the pilot waits for one, each frame
        // leaves the network a few milliseconds, so the answers land at about the same frame on a fast
        // optimised player as on a slow one, and the script's touches find the screen they were written for.
        if (!manager->get_IsClockReady() || (Alive(m_league) && m_league->m_loads < 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        // While the manager has no live screen, the step stays as it is and the next frame tries
        // again.
        DailyRewardScreen* screen = manager->get_Screen();
        if (!Alive(screen))
            return;
        const bool shown = screen->get_gameObject()->get_activeSelf();
        const bool offline =
            TE::Application::get_internetReachability() == TE::NetworkReachability::NotReachable;
        switch (m_step)
        {
        case 0:
            // Without a network no server answer will open the calendar, so from frame 30 on the
            // pilot shows it itself and turns to the offline steps.
            if (offline && m_frame >= 30)
            {
                std::printf("RewardsPilot: offline: the opener shows the calendar\n");
                screen->Show();
                m_waitFrom = m_frame;
                m_step = 10;
                return;
            }
            // The online path needs the calendar both on screen and ready to be claimed.
            if (!shown || !screen->get_IsRewardReady())
                return;
            // The ready calendar stays on screen a moment before the claim.
            if (m_waitFrom == 0)
            {
                m_waitFrom = m_frame;
                std::printf("RewardsPilot: the calendar is ready in frame %d\n", m_frame);
            }
            // A calendar first seen ready in frame 50 is claimed in frame 70, when the difference
            // reaches 20.
            if (m_frame - m_waitFrom < kHoldFrames)
                return;
            std::printf("RewardsPilot: the calendar opened on the server's answer: timer \"%s\", title \"%s\"\n",
                        Text(screen->m_timerText).c_str(), Text(screen->m_titleText).c_str());
            PrintWindow("day 1 unlocked");
            // Key 27 is Escape. It is pressed before the claim on purpose of the test: the printed
            // line tells whether a ready calendar can be dismissed, and the claim follows in the
            // same frame either way.
            screen->OnKeyPressed(27);
            std::printf("RewardsPilot: escape while the reward is ready: %s\n",
                        screen->get_gameObject()->get_activeSelf() ? "still open" : "closed");
            std::printf("RewardsPilot: stocks before the claim: %s\n", Stocks().c_str());
            screen->OnClaimPressed();
            m_step = 1;
            return;
        case 1:
            // The stocks and the window are read only when the claim has ended and the clock is
            // ready, so the lines show the settled result.
            if (screen->get_IsClaiming() || !manager->get_IsClockReady())
                return;
            std::printf("RewardsPilot: stocks after the claim: %s\n", Stocks().c_str());
            PrintWindow("claimed");
            std::printf("RewardsPilot: the calendar rests at x %.1f, close button %s\n", SlotsX(screen),
                        Alive(screen->m_closeButton) && screen->m_closeButton->get_gameObject()->get_activeSelf()
                            ? "shown"
                            : "hidden");
            m_waitFrom = m_frame;
            m_step = 2;
            return;
        case 2:
        {
            if (m_frame - m_waitFrom < 45)
                return;
            // The digits differ from run to run, so a text holding both "h" and "s" prints as
            // fixed words, and other text is quoted as it is. The temporary string built for the
            // quote lives until printf returns, so its c_str stays valid.
            const std::string countdown = Text(screen->m_timerText);
            std::printf("RewardsPilot: countdown shows %s\n",
                        countdown.find('h') != std::string::npos && countdown.find('s') != std::string::npos
                            ? "hours, minutes and seconds"
                            : ("\"" + countdown + "\"").c_str());
            // The calendar on its last day, as a player who has claimed 29 days finds it.
            constexpr int32_t L = GameProgress::kLocal;
            // Both stored days are written before the time is requested, so the answer finds them
            // in place. The next step then looks for day 29.
            GameProgress::SetInt(rt::StringNew(DailyRewardManager::kCurrentDayKey), 29, L);
            GameProgress::SetInt(rt::StringNew(DailyRewardManager::kPendingDayKey), 29, L);
            manager->RequestTime();
            m_step = 3;
            return;
        }
        case 3:
            // A ready clock alone is not enough; the day must read 29 too, or the claim would be
            // made for the wrong day.
            if (!manager->get_IsClockReady() || DailyRewardManager::get_CurrentDay() != 29)
                return;
            PrintWindow("the last day");
            screen->OnClaimPressed();
            m_step = 4;
            return;
        case 4:
            if (screen->get_IsClaiming() || !manager->get_IsClockReady())
                return;
            PrintWindow("day 30 claimed");
            // A marker or start marker that is missing prints -1.0.
            std::printf("RewardsPilot: the calendar starts over at x %.1f, marker %.1f, start marker x-scale %.1f\n",
                        SlotsX(screen), Alive(screen->m_trackMarker) ? screen->m_trackMarker->m_value : -1.0f,
                        Alive(screen->m_startMarker) ? screen->m_startMarker->get_localScale().x : -1.0f);
            screen->Close();
            std::printf("RewardsPilot: the calendar %s\n",
                        screen->get_gameObject()->get_activeSelf() ? "stays open" : "closed");
            m_step = 5;
            return;
        case 5:
        {
            // The league button's press: its opener makes the dialog and opens it.
            TE::GameObject* button = TE::GameObject::Find(rt::StringNew("League Button"));
            RankedListOpener* opener = Alive(button) ? button->GetComponent<RankedListOpener>() : nullptr;
            if (Alive(opener))
                opener->Open();
            // Read after Open, because the opener makes the dialog during that call.
            m_league = Alive(opener) ? opener->get_Dialog() : nullptr;
            std::printf("RewardsPilot: the league dialog %s\n", Alive(m_league) ? "opens" : "is missing");
            m_step = Alive(m_league) ? 6 : 99;
            return;
        }
        case 6:
        {
            // The rows are read only after the standings have been loaded once.
            if (m_league->m_loads < 1)
                return;
            // This count hides Update's bool of the same name until the end of the case.
            int32_t shown = 0;
            for (int32_t r = 0; r < m_league->get_RowCount(); ++r)
                if (LeaderboardRow* row = m_league->GetRow(r); row != nullptr && row->get_gameObject()->get_activeSelf())
                    ++shown;
            LeaderboardRow* own = m_league->m_playerRow;
            // Rows are indexed from 0, so index 3 is the row printed as row 4.
            LeaderboardRow* fourth = m_league->GetRow(3);
            std::string rank = own != nullptr && own->m_rankTexts != nullptr && own->m_rankTexts->Length() > 0
                                   ? Text((*own->m_rankTexts)[0])
                                   : "";
            // The stored position counts from 0 and the rank passed on counts from 1: position 41
            // asks for rank 42 and position 99 for rank 100. From position 100 on the rank would
            // exceed 100, and 1000 is passed in its place. Missing rows or texts print -1 or an
            // empty string.
            std::printf("RewardsPilot: league status %d, %d of %d rows shown, the player's row %d reads rank %s, "
                        "row 4 reads \"%s\", the list scrolled by %.1f, the player's row %.1f from the middle\n",
                        m_league->m_status, shown, m_league->get_RowCount(),
                        own != nullptr ? m_league->GetPositionRow(own->m_position + 1 > 100 ? 1000 : own->m_position + 1)
                                       : -1,
                        rank.c_str(),
                        fourth != nullptr && fourth->m_nameTexts != nullptr && fourth->m_nameTexts->Length() > 0
                            ? Text((*fourth->m_nameTexts)[0]).c_str()
                            : "",
                        Alive(m_league->m_topList)
                            ? m_league->m_topList->get_localPosition().y - m_league->m_listOrigin + 0.0f
                            : -1.0f,
                        own != nullptr ? std::fabs(own->get_transform()->get_position().y -
                                                   m_league->get_transform()->get_position().y) + 0.0f
                                       : -1.0f);
            // The drag is finished before the tier change starts, so the scroll figures are taken
            // from a dialog that is not animating.
            DragTheStandings(own);
            m_league->AnimateTierChange(3);
            m_promotionStart = TE::Time::get_time();
            // Called in the same frame as the start of the promotion, so the line shows how the
            // dialog answers a close while the animation runs. Step 7 closes it again later.
            m_league->Close();
            std::printf("RewardsPilot: closing during the promotion: %s\n",
                        m_league->get_gameObject()->get_activeSelf() ? "still open" : "closed");
            m_step = 7;
            return;
        }
        case 7:
            if (m_league->m_tierAnimationState != 1)
                return;
            // The calendar steps left a positive frame here, so the first pass enters and negates
            // it. Later passes skip the report and only wait.
            if (m_waitFrom >= 0)
            {
                m_waitFrom = -m_frame;
                std::printf("RewardsPilot: the promotion to tier 3 ended after %.1f s, tier 3 lit %s, tier 2 lit %s\n",
                            TE::Time::get_time() - m_promotionStart,
                            m_league->m_tierIndicator != nullptr && m_league->m_tierIndicator->IsTierLit(3) ? "yes" : "no",
                            m_league->m_tierIndicator != nullptr && m_league->m_tierIndicator->IsTierLit(2) ? "yes"
                                                                                                            : "no");
                std::printf("RewardsPilot: the promotion is over in frame %d\n", m_frame);
                if (Alive(m_league->m_topList))
                    std::printf("RewardsPilot: the list rests at %.1f\n", m_league->m_topList->get_localPosition().y + 0.0f);
                // Any value that is not empty turns the wait on, "0" included; an unset or empty
                // variable leaves it off.
                const char* wait = std::getenv("TORVO_LEAGUE_DRAG_WAIT");
                m_dragWait = wait != nullptr && *wait != '\0' ? kDragWaitFrames : 0;
            }
            // Held open for a finger (TORVO_LEAGUE_DRAG_WAIT): until a drag of the list has ended.
            if (m_dragWait > 0 && WaitForADrag())
                return;
            // With the start stored negated, the sum is the number of frames passed: a promotion
            // that ended in frame 480 gives 500 - 480 = 20 in frame 500, and the dialog closes.
            if (m_frame + m_waitFrom < kHoldFrames)
                return;
            m_league->Close();
            std::printf("RewardsPilot: the league dialog %s\n",
                        m_league->get_gameObject()->get_activeSelf() ? "stays open" : "closed");
            m_step = 8;
            return;
        case 8:
        {
            // Opened again: the standings reload, then a touch on the first row shows its player.
            TE::GameObject* button = TE::GameObject::Find(rt::StringNew("League Button"));
            if (RankedListOpener* opener = Alive(button) ? button->GetComponent<RankedListOpener>() : nullptr;
                Alive(opener))
                opener->Open();
            // The numbering jumps to 20 because 10 to 12 belong to the offline run.
            m_step = 20;
            return;
        }
        case 20:
            // The dialog from step 5 is still in use and its load count carries on, so 2 marks the
            // standings loaded by the second opening.
            if (m_league->m_loads < 2)
                return;
            std::printf("RewardsPilot: the league dialog reopened, status %d\n", m_league->m_status);
            if (LeaderboardRow* first = m_league->GetRow(0))
                first->OnPressed();
            m_step = 21;
            return;
        case 21:
        case 22:
        {
            // Both steps wait for the status that comes with the player panel: step 21 for the
            // first row's player, step 22 for the pilot's own row.
            if (m_league->m_status != 3)
                return;
            LeaguePlayerPanel* panel = m_league->m_playerPanel;
            if (!Alive(panel))
            {
                std::printf("RewardsPilot: no player panel\n");
                m_step = 99;
                return;
            }
            std::string slots;
            // Lists the slots' first texts in order, parted by spaces; a slot without a text array
            // prints "?", as in "Wheel ? Door".
            for (int32_t i = 0; i < panel->get_SlotCount(); ++i)
            {
                LeagueItemSlot* slot = panel->GetSlot(i);
                const std::string name =
                    slot != nullptr && slot->m_nameTexts != nullptr && slot->m_nameTexts->Length() > 0
                        ? Text((*slot->m_nameTexts)[0])
                        : "?";
                slots += (i > 0 ? " " : "") + name;
            }
            int32_t medal = -1;
            // Takes the number, counted from 1, of the last medal whose renderer is enabled: only
            // the third enabled gives 3, none gives -1.
            for (int32_t i = 0; panel->m_rankMedals != nullptr && i < panel->m_rankMedals->Length(); ++i)
                if (TE::Renderer* r = (*panel->m_rankMedals)[i]; Alive(r) && r->get_enabled())
                    medal = i + 1;
            std::printf("RewardsPilot: player panel for \"%s\": rank %s, medal %d, score %s, slots [%s], own statistics %s, "
                        "offset %.1f, panel shown %s\n",
                        m_league->m_statusTexts != nullptr && m_league->m_statusTexts->Length() > 0
                            ? Text((*m_league->m_statusTexts)[0]).c_str()
                            : "",
                        panel->m_rankTexts->Length() > 0 ? Text((*panel->m_rankTexts)[0]).c_str() : "",
                        medal, panel->m_scoreTexts->Length() > 0 ? Text((*panel->m_scoreTexts)[0]).c_str() : "",
                        slots.c_str(),
                        Alive(panel->m_ownStats) && panel->m_ownStats->get_gameObject()->get_activeSelf() ? "shown" : "hidden",
                        panel->m_scrollOffset, panel->get_gameObject()->get_activeSelf() ? "yes" : "no");
            // On the first pass one Close leads back to the standings, from where the player's own
            // row is pressed; the same code then reports that panel as step 22.
            if (m_step == 21)
            {
                // Back to the standings, then the player's own row.
                m_league->Close();
                std::printf("RewardsPilot: back to the standings: status %d\n", m_league->m_status);
                if (LeaderboardRow* own = m_league->m_playerRow)
                    own->OnPressed();
                m_step = 22;
                return;
            }
            // Two calls are needed: the first leaves the player panel for the standings, the
            // second closes the dialog.
            m_league->Close();
            m_league->Close();
            std::printf("RewardsPilot: the league dialog %s again\n",
                        m_league->get_gameObject()->get_activeSelf() ? "stays open" : "closed");
            m_step = 23;
            return;
        }
        case 23:
        case 24:
        case 25:
        {
            // The featured part's preview opens its dialog; a second opening shows the part again in the
            // one frame (a frame after each opening, when the replaced frame is gone).
            TE::GameObject* button = TE::GameObject::Find(rt::StringNew("Featured Button"));
            FeaturedPartPreview* preview = Alive(button) ? button->GetComponent<FeaturedPartPreview>() : nullptr;
            if (!Alive(preview))
            {
                std::printf("RewardsPilot: no featured part preview\n");
                m_step = 99;
                return;
            }
            FeaturedPartDialog* dialog = preview->m_dialog;
            // Step 23 has nothing to report yet, so it prints the preview's own frames and opens
            // the dialog. Step 24 reports opening 1, closes it and opens it again; step 25 reports
            // opening 2, closes it and ends.
            if (m_step > 23 && Alive(dialog))
            {
                std::string bonus;
                // The array holds plain components, so the first entry is cast back to a text
                // mesh. Without a root or meshes the text stays empty.
                if (Alive(dialog->m_textRoot))
                    if (rt::Array<TE::Component*>* meshes =
                            dialog->m_textRoot->GetComponentsInChildren(TE::TypeOf<TE::TextMesh>(), true);
                        meshes != nullptr && meshes->Length() > 0)
                        bonus = Text(rt::Cast<TE::TextMesh>((*meshes)[0]));
                std::printf("RewardsPilot: the featured dialog %s (opening %d): \"%s\", %d frame(s) under its holder\n",
                            dialog->get_gameObject()->get_activeSelf() ? "shows" : "is closed", m_step - 23,
                            bonus.c_str(), Alive(dialog->m_partHolder) ? dialog->m_partHolder->get_childCount() : -1);
                dialog->Close();
                if (m_step == 25)
                {
                    std::printf("RewardsPilot: the featured dialog %s\n",
                                dialog->get_gameObject()->get_activeSelf() ? "stays open" : "closed");
                    m_step = 26;
                    return;
                }
            }
            else
                std::printf("RewardsPilot: the featured preview shows %d part frame(s)\n",
                            Alive(preview->m_partHolder) ? preview->m_partHolder->get_childCount() : -1);
            // The dialog opened here is inspected by the next step, one frame later.
            preview->OpenDialog();
            if (!Alive(preview->m_dialog))
            {
                std::printf("RewardsPilot: no featured dialog\n");
                m_step = 99;
                return;
            }
            ++m_step;
            return;
        }
        case 10:
        {
            TE::Renderer* message =
                Alive(screen->m_messageText) ? screen->m_messageText->GetComponent<TE::Renderer>() : nullptr;
            // The message counts as shown when its renderer is enabled, whatever its text. The
            // wait is given up after more than 600 frames: shown in frame 30, the calendar has
            // until frame 630.
            if (!Alive(message) || !message->get_enabled())
            {
                if (m_frame - m_waitFrom > 600)
                {
                    std::printf("RewardsPilot: no offline message\n");
                    m_step = 12;
                }
                return;
            }
            std::printf("RewardsPilot: offline message after %d frames, close button %s\n", m_frame - m_waitFrom,
                        Alive(screen->m_closeButton) && screen->m_closeButton->get_gameObject()->get_activeSelf()
                            ? "shown"
                            : "hidden");
            m_step = 11;
            return;
        }
        // The text is read one frame after the message was first seen enabled.
        case 11:
            std::printf("RewardsPilot: the offline message reads \"%s\"\n", Text(screen->m_messageText).c_str());
            m_step = 12;
            return;
        // Finished and abandoned runs end up here and do nothing in later frames.
        default:
            return;
        }
    }
};
} // namespace

void RegisterRewardsPilot(rt::Image* image)
{
    using P = RewardsPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // No field is left open to the scene's data: the pilot finds what it needs through the
    // manager's instance and by object names, and its whole state starts with the run.
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "RewardsPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_waitFrom, H)
        .TORVO_RT_FIELD(P, m_league, H)
        .TORVO_RT_FIELD(P, m_promotionStart, H)
        .TORVO_RT_FIELD(P, m_dragWait, H)
        .TORVO_RT_FIELD(P, m_dragSeen, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
