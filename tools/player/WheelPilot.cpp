/*
 * Plays through the loot wheel, the reward boxes, the box slots and the dessert screen as a player
 * would, and prints the state after each action. Start reads the settings and makes the slot row,
 * then the coroutine Run works through the sections in order, yielding a frame wherever the game
 * needs time. m_part selects the sections; the picture runs stop early and leave their screen
 * standing. The sections share the game's balance, stored progress and single box opener, so later
 * ones build on what earlier ones left. The random seed is fixed before the first draw, and a hash
 * over the spins makes two runs comparable.
 */
#include "tools/player/WheelPilot.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameProgress.h"
#include "game/level/ScreenHost.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/DessertManager.h"
#include "game/liveops/InventoryPanel.h"
#include "game/liveops/LootWheel.h"
#include "game/liveops/LootWheelPresentation.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardBoxReveal.h"
#include "game/liveops/RewardBoxSlots.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameConfiguration.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/UIKit.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "tools/player/PilotPoints.h"

namespace TE = TorvoEngine;

namespace wheel_pilot
{
// False for a null pointer and also for an engine object that has been destroyed while something
// still points to it, which a plain null test would miss.
bool Alive(TE::Object* o) { return TE::Object::op_Implicit(o); }

// The drawn slots, the stopping angles and the printed hash all follow from this value.
constexpr int32_t kSeed = 1440;

using pilot::ViewPointOf;

std::string At(const ak::Point& p)
{
    return pilot::PointText(p);
}

// A finger pressing at `from`, moving half-way and on to `to` and lifting there, a few refreshes apart.
bool ScriptDrag(const ak::Point& from, const ak::Point& to)
{
    // Without the headless backend there is nothing to play a touch script, so the caller gets
    // false and leaves the drag out.
    ak::HeadlessBackend* backend = ak::CurrentHeadlessBackend();
    if (backend == nullptr)
        return false;
    // The script starts on the next refresh. After 100 refreshes the finger goes down at 101,
    // moves at 104 and 107 and lifts at 110; the 5 is the same finger throughout, so the lines
    // form one gesture.
    const uint64_t k = backend->Refreshes() + 1;
    const ak::Point half{(from.x + to.x) / 2, (from.y + to.y) / 2};
    const std::string script = std::to_string(k) + ":touch 5 " + At(from) + ";" + std::to_string(k + 3) +
                               ":move 5 " + At(half) + ";" + std::to_string(k + 6) + ":move 5 " + At(to) +
                               ";" + std::to_string(k + 9) + ":lift 5";
    std::string error;
    if (!backend->AddScript(script, &error))
    {
        std::printf("WheelPilot: no drag script: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The pilot's component. Its progress lives in the locals of Run, and the fields hold what Start
// settled beforehand.
struct WheelPilot : TE::MonoBehaviour
{
    bool m_started;
    // Hand mode: after the wheel has opened, Run listens for keys and does not spin by itself.
    bool m_windowMode;
    // The row of box slots, made by the pilot (so a box can be won before any row exists).
    TE::GameObject* m_rowPrefab;
    // What the run covers (TORVO_WHEEL_PART): everything (unset), "boxes" (the box flow with a slot
    // unlocked on the clock), "desserts" (the feedings), "wheel-frame" or "box-frame" (a still picture).
    int32_t m_part;

    enum Part : int32_t
    {
        kEverything,
        kBoxes,
        kDesserts,
        kWheelFrame,
        kBoxFrame,
    };
    // An unset, empty or unknown name selects the full run, so a misspelt part runs everything and
    // does not fail.
    static int32_t PartOf(const char* name)
    {
        const std::string part = name != nullptr ? name : "";
        return part == "boxes"         ? kBoxes
               : part == "desserts"    ? kDesserts
               : part == "wheel-frame" ? kWheelFrame
               : part == "box-frame"   ? kBoxFrame
                                       : kEverything;
    }

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start()
    {
        rt::Frame frame;
        // Only the presence of the setting counts; even an empty value turns hand mode on.
        m_windowMode = std::getenv("TORVO_WHEEL_BY_HAND") != nullptr;
        m_part = PartOf(std::getenv("TORVO_WHEEL_PART"));
        if (m_part == kBoxes)
        {
            // A box won while no row was ever made lands in the first free stored slot.
            RewardBoxSlotManager::AddBox(3);
            // Read from the stored progress, because with no row yet there is no slot object to
            // ask.
            rt::String* stored =
                GameProgress::GetString(RewardBoxSlotManager::SlotKey(0), rt::StringNew(""), GameProgress::kLocal, nullptr);
            std::printf("WheelPilot: a box won before any row: stored slot 0 \"%s\"\n",
                        rt::StringToUtf8(stored).c_str());
        }
        // The row comes after the box above, so in the box run it meets a slot that is already
        // filled. Without a prefab no row is made, and Run ends later at its "no slot row" line.
        if (Alive(m_rowPrefab))
        {
            auto* row = rt::As<TE::GameObject>(TE::Object::Instantiate(m_rowPrefab));
            if (Alive(row))
                row->set_name(rt::StringNew("Box Row"));
        }
        StartCoroutine(Run().Get());
    }

    static LootWheelDialog* Dialog() { return LootWheelDialog::get_Instance(); }

    // FNV-1a over the drawn slots and the final angles' bits.
    static void Mix(uint64_t& hash, const void* data, size_t size)
    {
        // Works on the raw bytes, so two angles that both print as 12.34 but differ in their last
        // bit give different hashes.
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            // The xor comes before the multiplication; swapping the two gives another hash
            // function and other printed values.
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    }

    rt::Iterator Run()
    {
        // Set before the wheel opens, so the seed covers whatever it draws.
        TE::Random::InitState(kSeed);
        while (!GameConfiguration::get_IsReady())
            co_yield nullptr;
        LootWheelDialog* dialog = Dialog();
        if (!Alive(dialog) || !Alive(dialog->m_wheel))
        {
            std::printf("WheelPilot: no wheel dialog\n");
            co_return;
        }
        LootWheel* wheel = dialog->m_wheel;
        // The runs about the boxes or the desserts leave the wheel closed.
        const bool wheelRun = m_part == kEverything || m_part == kWheelFrame;
        if (!wheelRun)
            dialog->Close();
        else
        {
            dialog->RequestOpen();
            // The slots and the reward table are read without null tests below, so the wheel has
            // to report ready first.
            while (!wheel->get_IsReady())
                co_yield nullptr;
            std::printf("WheelPilot: wheel ready, %d slots, %d rewards, average worth %.1f\n", wheel->m_slots->Length(),
                        wheel->get_TotalRewards(), wheel->m_rewardTable->m_averageWorth);
            float weights = 0.0f;
            for (int32_t i = 0; i < wheel->m_slots->Length(); ++i)
                weights += (*wheel->m_slots)[i]->GetWeight();
            std::printf("WheelPilot: weights add up to %.4f\n", weights);
            // Returns without quitting: the player stays up with the open wheel until it is ended
            // from outside.
            if (m_part == kWheelFrame)
            {
                // The open wheel held still for its picture.
                std::printf("WheelPilot: wheel shown, price %d\n", wheel->m_price);
                co_return;
            }
            // This loop has no end of its own; in hand mode the sections after the wheel are not
            // reached.
            if (m_windowMode)
            {
                std::printf("WheelPilot: spin with space, open a box with return\n");
                for (;;)
                {
                    if (TE::Input::GetKeyDown(32))
                        dialog->PressSpin();
                    // The first argument is the box's type and the second the number of boxes,
                    // here one box of type 3.
                    if (TE::Input::GetKeyDown(13))
                        DailyChallengeBox::ShowRewardBox(3, 1, get_transform(), nullptr,
                                                         RewardBoxSource{rt::StringNew("pilot"), rt::StringNew("hand"), 2});
                    co_yield nullptr;
                }
            }
            uint64_t hash = 1469598103934665603ull;
            GameProgress::SetBalance(0);
            // Runs until the wheel has nothing left to give; the limit of 64 ends the loop even if
            // the remaining count stops falling.
            for (int32_t spin = 1; spin <= 64 && wheel->get_RemainingRewards() > 0; ++spin)
            {
                int32_t price = wheel->m_price;
                if (spin == 3)
                {
                    // A short balance: the shop, nothing charged, the dialog back once the shop is done.
                    GameProgress::SetBalance(price - 1);
                    // With one coin less than the price the spin must be refused, so the line
                    // below is printed without waiting for any turning.
                    dialog->PressSpin();
                    ScreenHost* host = Singleton<ScreenHost>::get_Instance();
                    std::printf("WheelPilot: spin %d short of %d: shop %s, balance %d, dialog %s, spinning %s\n", spin,
                                price,
                                Alive(host) && host->get_PanelKey() != nullptr ? rt::StringToUtf8(host->get_PanelKey()).c_str()
                                                                               : "none",
                                GameProgress::GetBalance(), dialog->get_gameObject()->get_activeSelf() ? "shown" : "hidden",
                                wheel->m_spinner->get_IsSpinning() ? "yes" : "no");
                    if (Alive(host))
                        host->ClosePanel();
                    // The dialog opens again, which sets the wheel up afresh: the next spin is free again.
                    price = wheel->m_price;
                    std::printf("WheelPilot: shop done, dialog %s, %d remaining, price %d\n",
                                dialog->get_gameObject()->get_activeSelf() ? "shown" : "hidden",
                                wheel->get_RemainingRewards(), price);
                }
                // Set to exactly the price, so every spin can be paid and the balance printed
                // afterwards holds nothing from earlier spins.
                GameProgress::SetBalance(price);
                dialog->PressSpin();
                int32_t drawnIndex = -1;
                // Read after the press, which chooses the target, and kept for comparison with the
                // angle where the wheel stops.
                const float target = wheel->m_spinner->m_targetAngle;
                while (wheel->m_spinner->get_IsSpinning())
                    co_yield nullptr;
                // Finds the slot from the angle at which the wheel really stopped, not from what
                // it meant to draw. If no arc contains the angle the index stays -1, which is
                // printed and hashed as well.
                for (int32_t i = 0; i < wheel->m_slots->Length(); ++i)
                {
                    LootWheelSlot* slot = (*wheel->m_slots)[i];
                    if (LootWheelSpinner::IsAngleInArc(slot->UpperAngle, slot->LowerAngle, wheel->m_spinner->GetAngle()))
                        drawnIndex = i;
                }
                const float angle = wheel->m_spinner->GetAngle();
                LootWheelSlot* slot = drawnIndex >= 0 ? (*wheel->m_slots)[drawnIndex] : nullptr;
                float lowMargin = 0.0f, highMargin = 0.0f;
                if (slot != nullptr)
                {
                    // Distances from the stopping angle to the two edges of the slot, wrapped into
                    // 0 to 360. Adding 720 keeps fmod's argument positive, since its result takes
                    // the sign of the argument. At angle 5 in a slot from 350 to 20, the low
                    // margin is 5 - 350 + 720 = 375, so 15, and the high one is 735, also 15.
                    lowMargin = std::fmod(angle - slot->LowerAngle + 720.0f, 360.0f);
                    highMargin = std::fmod(slot->UpperAngle - angle + 720.0f, 360.0f);
                }
                std::printf("WheelPilot: spin %d price %d balance after %d: slot %d, angle %.2f (target %.2f), "
                            "margins %.2f and %.2f, steps %d+%d+%d\n",
                            spin, price, GameProgress::GetBalance(), drawnIndex, angle,
                            std::fmod(target + 720.0f, 360.0f), lowMargin, highMargin, wheel->m_spinner->m_spinUpSteps,
                            wheel->m_spinner->m_cruiseSteps, wheel->m_spinner->m_brakeSteps);
                // Index and angle both go in, so a spin that stops in the same slot but at another
                // angle still changes the hash.
                Mix(hash, &drawnIndex, sizeof drawnIndex);
                Mix(hash, &angle, sizeof angle);
                // The reveal comes half a second after the stop; the popup closes by Escape here.
                for (int32_t f = 0; f < 40; ++f)
                    co_yield nullptr;
                // Not every spin need have a popup open at this point, so it is closed only if it
                // is showing.
                if (Alive(wheel->m_rewardReveal) && wheel->m_rewardReveal->get_IsShowing())
                    wheel->m_rewardReveal->Close();
                // Lets the popup finish closing before the next press.
                for (int32_t f = 0; f < 30; ++f)
                    co_yield nullptr;
            }
            std::printf("WheelPilot: exhausted, %d remaining, spin button %s, close button %s\n",
                        wheel->get_RemainingRewards(), dialog->IsSpinEnabled() ? "enabled" : "disabled",
                        dialog->IsCloseEnabled() ? "enabled" : "disabled");
            std::printf("WheelPilot: hash %016llx\n", static_cast<unsigned long long>(hash));
            rt::List<AnalyticsRecord*>* events = AnalyticsEvents::Events();
            int32_t spins = 0;
            for (int32_t i = 0; events != nullptr && i < events->get_Count(); ++i)
            {
                AnalyticsRecord* record = events->get_Item(i);
                if (rt::StringToUtf8(record->m_name) != LootWheel::kSpinEvent || record->m_parameters == nullptr)
                    continue;
                ++spins;
                // The count goes on over all spin events, but only the first two are printed with
                // their parameters.
                if (spins > 2)
                    continue;
                std::string line;
                for (const char* key : LootWheel::kSpinEventKeys)
                    line += std::string(" ") + key + "=" +
                            rt::StringToUtf8(record->m_parameters->get_Item(rt::StringNew(key)));
                std::printf("WheelPilot: spin event%s\n", line.c_str());
            }
            std::printf("WheelPilot: %d spin events\n", spins);
            dialog->Close();
            // Reopening resets the wheel: the spin button comes back, free again.
            dialog->RequestOpen();
            // Opening sets the wheel up again, so its counts and price are meaningful only once it
            // is ready a second time.
            while (!wheel->get_IsReady())
                co_yield nullptr;
            std::printf("WheelPilot: reopened, %d remaining, spin button %s, price %d\n", wheel->get_RemainingRewards(),
                        dialog->IsSpinEnabled() ? "enabled" : "disabled", wheel->m_price);
            dialog->Close();
        }

        if (m_part == kBoxFrame)
        {
            // One box on its opening screen, held still for its picture (the wheel put away).
            wheel->get_gameObject()->SetActive(false);
            RewardBoxOpener* shown = DailyChallengeBox::ShowRewardBox(
                3, 1, get_transform(), nullptr, RewardBoxSource{rt::StringNew("pilot"), rt::StringNew("frame"), 2});
            // Both the returned opener and the global open flag must agree before the screen
            // counts as open. As with the wheel picture, the run returns without quitting.
            std::printf("WheelPilot: box screen %s\n", Alive(shown) && RewardBoxOpener::get_IsOpen() ? "open" : "closed");
            co_return;
        }
        if (m_part == kEverything || m_part == kBoxes)
        {
            // Three boxes through ShowRewardBox, each Next opens one, the last closes the screen.
            const int32_t balance = GameProgress::GetBalance();
            // The balance was noted just before this call, because the first box may already pay
            // while the screen opens.
            RewardBoxOpener* opener = DailyChallengeBox::ShowRewardBox(
                3, 3, get_transform(), nullptr, RewardBoxSource{rt::StringNew("pilot"), rt::StringNew("boxes"), 2});
            if (!Alive(opener))
            {
                std::printf("WheelPilot: no box opener\n");
                co_return;
            }
            std::printf("WheelPilot: boxes queued %d, opened %d, open %s\n", opener->get_QueueCount(),
                        opener->m_openedCount, RewardBoxOpener::get_IsOpen() ? "yes" : "no");
            if (m_part == kBoxes)
            {
                // The reveal's skeleton from the box's data: the intro plays once, then the idle loop.
                RewardBoxReveal* reveal = Alive(opener->m_revealInstance)
                                              ? opener->m_revealInstance->GetComponent<RewardBoxReveal>()
                                              : nullptr;
                // Null if any link from the opener to the skeleton is missing; the loop below then
                // does not run and the report says "missing".
                SkeletonAnimation* skeleton = Alive(reveal) ? reveal->m_skeleton : nullptr;
                // The animations track 0 plays, each once in the order they come, until the reveal is ready.
                std::string played;
                // Gives up after 120 frames, so a reveal that never gets ready cannot hold the
                // run.
                for (int32_t f = 0; f < 120 && Alive(skeleton); ++f)
                {
                    rt::String* current = skeleton->GetCurrentAnimation(0);
                    const std::string name = current != nullptr ? rt::StringToUtf8(current) : std::string();
                    if (!name.empty() && played.find(name) == std::string::npos)
                        played += (played.empty() ? "" : ", ") + name;
                    // Tested after the name has been noted, so the animation playing in the frame
                    // the reveal becomes ready is still listed.
                    if (reveal->get_IsReady())
                        break;
                    co_yield nullptr;
                }
                std::printf("WheelPilot: reveal skeleton %s, played %s, ready %s\n",
                            Alive(skeleton) && skeleton->get_valid() ? "loaded" : "missing",
                            played.empty() ? "nothing" : played.c_str(),
                            Alive(reveal) && reveal->get_IsReady() ? "yes" : "no");
            }
            for (int32_t n = 1; n <= 3; ++n)
            {
                // The pause puts frames between the presses, so each Next meets a screen that has
                // had time to update.
                for (int32_t f = 0; f < 10; ++f)
                    co_yield nullptr;
                opener->Next();
                std::printf("WheelPilot: next %d: opened %d, queued %d, open %s\n", n, opener->m_openedCount,
                            opener->get_QueueCount(), RewardBoxOpener::get_IsOpen() ? "yes" : "no");
            }
            // A difference of balances, so the coins left from the wheel section do not enter into
            // it.
            std::printf("WheelPilot: boxes granted %d coins\n", GameProgress::GetBalance() - balance);
            if (m_part == kBoxes)
            {
                // A box type no loot table names: the screen opens it with nothing inside, and Next
                // closes the screen all the same.
                const int32_t before = GameProgress::GetBalance();
                // The result is not kept: the opener found above is read again, which relies on
                // the game using one opener for every box.
                DailyChallengeBox::ShowRewardBox(
                    0, 1, get_transform(), nullptr, RewardBoxSource{rt::StringNew("pilot"), rt::StringNew("empty"), 2});
                std::printf("WheelPilot: a box without tables: opened %d, open %s\n", opener->m_openedCount,
                            RewardBoxOpener::get_IsOpen() ? "yes" : "no");
                for (int32_t f = 0; f < 10; ++f)
                    co_yield nullptr;
                opener->Next();
                std::printf("WheelPilot: next: queued %d, open %s, %d coins granted\n", opener->get_QueueCount(),
                            RewardBoxOpener::get_IsOpen() ? "yes" : "no", GameProgress::GetBalance() - before);
            }
        }

        // A won box in the slot row: its unlock starts on the server clock. The full run skips the wait
        // for the cost of the time left; the box run waits until the timer ends and the server confirms.
        if (m_part == kEverything || m_part == kBoxes)
        {
            // Asked for again because the pointer of the box section has gone out of scope. It may
            // be absent, so it is tested before its use further down.
            RewardBoxOpener* opener = RewardBoxOpener::get_Instance();
            SessionTimerManager* timers = Singleton<SessionTimerManager>::get_Instance();
            // An unlock is timed by the server's clock, so nothing is started before that time is
            // known. This wait has no limit of its own.
            while (Alive(timers) && !timers->HasServerTime())
                co_yield nullptr;
            RewardBoxSlotManager* row = RewardBoxSlotManager::s_instance;
            if (!Alive(row) || row->get_SlotCount() == 0)
            {
                std::printf("WheelPilot: no slot row\n");
                co_return;
            }
            // The full run wins its box here, with the row already standing; the box run stored
            // one in Start. Either way the rest works on slot 0.
            if (m_part == kEverything)
                RewardBoxSlotManager::AddBox(3);
            else if (NotificationScheduler* n = NotificationScheduler::get_Instance(); Alive(n))
                n->SetNotificationsEnabled(true, true);
            RewardBoxSlot* slot = row->GetSlot(0);
            slot->Setup(false, 0, -1);
            std::printf("WheelPilot: slot 0 %s, %s, %.0f s to unlock, new-box animation %s\n",
                        RewardBoxSlotManager::kStateNames[slot->get_State()],
                        rt::StringToUtf8(RewardBoxSlotManager::TypeName(slot->get_BoxType())).c_str(),
                        slot->GetTimeLeft(), slot->m_playedNewBox ? "played" : "not played");
            // The meaning of a tap depends on the slot's state: on this locked box it brings up
            // the unlock popup, later the skip popup, and on a ready box it opens the box.
            slot->OnTap();
            // A mode of -1 in the output means that the row has no popup at all.
            std::printf("WheelPilot: unlock popup mode %d\n",
                        row->m_unlockDialog != nullptr ? row->m_unlockDialog->m_mode : -1);
            // Confirming acts on whichever popup the last tap opened, so it must follow its tap
            // directly. This one starts the unlock timer.
            row->ConfirmUnlockDialog();
            std::printf("WheelPilot: slot 0 %s, timer %s, unlocking %s\n",
                        RewardBoxSlotManager::kStateNames[slot->get_State()],
                        Alive(timers) && timers->HasTimer(RewardBoxSlotManager::SlotKey(0)) ? "running" : "none",
                        RewardBoxSlotManager::IsAnyUnlocking() ? "yes" : "no");
            if (m_part == kEverything)
            {
                // The slot is now unlocking, so the same tap offers to skip the time left, and the
                // popup carries the cost.
                slot->OnTap();
                const int32_t cost = row->m_unlockDialog != nullptr ? row->m_unlockDialog->m_cost : -1;
                std::printf("WheelPilot: skip popup mode %d, cost %d\n",
                            row->m_unlockDialog != nullptr ? row->m_unlockDialog->m_mode : -1, cost);
                // Exactly the cost, so the skip can be paid; it must be set after the popup has
                // worked the cost out.
                GameProgress::SetBalance(cost);
                const int32_t before = GameProgress::GetBalance();
                row->ConfirmUnlockDialog();
                std::printf("WheelPilot: paid %d, slot 0 %s, box screen %s, timer %s\n",
                            before - GameProgress::GetBalance() + 100,
                            RewardBoxSlotManager::kStateNames[slot->get_State()],
                            RewardBoxOpener::get_IsOpen() ? "open" : "closed",
                            Alive(timers) && timers->HasTimer(RewardBoxSlotManager::SlotKey(0)) ? "running" : "none");
            }
            else
            {
                // The ready notification of slot 0 is number 7, due when the timer ends.
                for (int32_t i = 0; NotificationScheduler::s_scheduled != nullptr &&
                                    i < NotificationScheduler::s_scheduled->get_Count();
                     ++i)
                {
                    ScheduledNotification* note = NotificationScheduler::s_scheduled->get_Item(i);
                    // A slot's notification has the base number plus the slot's index. With base 7
                    // and four slots, the numbers 7 to 10 belong to the row.
                    if (note->m_number < RewardBoxSlotManager::kNotificationBase ||
                        note->m_number >= RewardBoxSlotManager::kNotificationBase + row->get_SlotCount())
                        continue; // the game's reminders
                    // The exact lead differs from run to run, so it is printed as a class: a due
                    // time of 6.2 seconds still counts as "at most 6 s", one already past as
                    // "another time".
                    const double lead = note->m_fireDate.Subtract(rt::DateTime::get_Now()).get_TotalSeconds();
                    std::printf("WheelPilot: notification %d scheduled, due in %s\n", note->m_number,
                                lead > 0.0 && lead <= 6.5 ? "at most 6 s" : "another time");
                }
                // The timer runs on the session clock; once it has run out the server's time is asked,
                // and the slot is ready only when that time has passed the end.
                // The server's time is this machine's clock: the wait is about six seconds of it, whatever
                // the player's own clock does meanwhile (given up after a minute).
                const auto waitStart = std::chrono::steady_clock::now();
                // Leaves the loop when the slot is ready or after 60 seconds of real time; the
                // state printed next tells which of the two it was.
                while (slot->get_State() != static_cast<int32_t>(RewardBoxSlotState::Ready) &&
                       std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(60))
                    co_yield nullptr;
                std::printf("WheelPilot: slot 0 %s once the server confirmed the end, timer %s\n",
                            RewardBoxSlotManager::kStateNames[slot->get_State()],
                            Alive(timers) && timers->HasTimer(RewardBoxSlotManager::SlotKey(0)) ? "running" : "none");
                // Opening the box must also withdraw its notification, which the scan below looks
                // for.
                slot->OnTap();
                bool stillScheduled = false;
                for (int32_t i = 0; NotificationScheduler::s_scheduled != nullptr &&
                                    i < NotificationScheduler::s_scheduled->get_Count();
                     ++i)
                    stillScheduled |= NotificationScheduler::s_scheduled->get_Item(i)->m_number ==
                                      RewardBoxSlotManager::kNotificationBase;
                std::printf("WheelPilot: tapped: slot 0 %s, box screen %s, notification 7 %s\n",
                            RewardBoxSlotManager::kStateNames[slot->get_State()],
                            RewardBoxOpener::get_IsOpen() ? "open" : "closed",
                            stillScheduled ? "still scheduled" : "cancelled");
            }
            // The part is tested in the loop's condition, so the full run skips this pause
            // altogether.
            for (int32_t f = 0; m_part != kEverything && f < 10; ++f)
                co_yield nullptr;
            // Leaves the screen of the box opened from the slot, so that the state printed below
            // is the one after it.
            if (Alive(opener))
                opener->Next();
            const int32_t unlocked =
                GameProgress::GetInt(rt::StringNew(RewardBoxSlotManager::kUnlockedKey), 0, GameProgress::kLocal, nullptr);
            if (m_part == kEverything)
                std::printf("WheelPilot: box screen %s, boxes unlocked %d\n",
                            RewardBoxOpener::get_IsOpen() ? "open" : "closed", unlocked);
            else
                std::printf("WheelPilot: box screen %s, boxes unlocked %d, slot 0 stored %s\n",
                            RewardBoxOpener::get_IsOpen() ? "open" : "closed", unlocked,
                            GameProgress::HasKey(RewardBoxSlotManager::SlotKey(0), GameProgress::kLocal, nullptr)
                                ? "yes"
                                : "no");
        }
        // The box run ends and quits here; the full run goes on to the desserts.
        if (m_part == kBoxes)
        {
            std::printf("WheelPilot: done\n");
            TE::Application::Quit();
            co_return;
        }
        // The dessert screen: ten cakes held, eight fed one after the other as each size animation ends.
        DessertManager* desserts = TE::Object::FindObjectOfType<DessertManager>();
        // The manager is looked up in the scene, and a scene without a dessert screen skips the
        // whole section and still prints "done".
        if (Alive(desserts) && (m_part == kEverything || m_part == kDesserts))
        {
            // The cakes go into the stored progress, so the manager has to refresh before its
            // slots and held total show them.
            GameProgress::AddDesserts(rt::StringNew("cake"), 10);
            desserts->RefreshInventory();
            // The first slot is taken to be the cakes', as nothing else is held that would come
            // before it; with no slots the feedings are skipped.
            DessertSlot* cakes = desserts->m_slots != nullptr && desserts->m_slots->get_Count() > 0
                                     ? desserts->m_slots->get_Item(0)
                                     : nullptr;
            std::printf("WheelPilot: dessert screen, %d slots, %d held, size %.2f\n",
                        desserts->m_slots != nullptr ? desserts->m_slots->get_Count() : 0, desserts->m_heldTotal,
                        desserts->m_size);
            std::string line;
            for (int32_t n = 0; n < 8 && Alive(cakes); ++n)
            {
                // The size this feeding should reach, worked out before Feed changes m_size. With
                // a factor of 1.1 and an addition of 0.05, a size of 2 would grow to 2.25. It is
                // printed only when the limit is passed, since m_size then no longer shows it.
                const float grown = desserts->m_size * desserts->m_growFactor + desserts->m_growAdd;
                // Comparing this count after the feeding tells whether the size went back, without
                // judging it from the size itself.
                const int32_t resets = desserts->m_resets;
                desserts->Feed(cakes);
                // snprintf cuts a longer number short, so the small buffer cannot overflow.
                char size[16];
                std::snprintf(size, sizeof size, " %.2f", desserts->m_size);
                line += size;
                if (m_part == kDesserts && desserts->m_resets == resets)
                    std::printf("WheelPilot: feeding %d: size %.2f, %d held, %d fed\n", n + 1, desserts->m_size,
                                desserts->m_heldTotal, GameProgress::GetDessertsFed());
                else if (m_part == kDesserts)
                    std::printf("WheelPilot: feeding %d: %.2f passes the limit %.2f, back to %.2f, %d held, %d fed\n",
                                n + 1, grown, desserts->m_maxSize, desserts->m_size, desserts->m_heldTotal,
                                GameProgress::GetDessertsFed());
                // The next feeding must wait for the size animation; the manager is busy until it
                // ends.
                while (desserts->IsBusy())
                    co_yield nullptr;
            }
            std::printf("WheelPilot: fed 8, sizes%s, %d left, %d fed\n", line.c_str(),
                        GameProgress::GetDessertCount(rt::StringNew("cake")), GameProgress::GetDessertsFed());
            if (m_part == kDesserts && Alive(cakes))
            {
                // A cake dragged out of its slot to the middle of the screen becomes a thrown dessert at
                // the character's depth; the character eats it (the mouth's touch).
                TE::GameObject* thrown = desserts->SpawnThrownDessert(cakes, TE::Vector3{0.0f, 0.0f, 0.0f});
                ThrownDessert* dessert = Alive(thrown) ? thrown->GetComponent<ThrownDessert>() : nullptr;
                // The depths are compared exactly, without a tolerance, so the thrown dessert must
                // take over the character's z unchanged.
                std::printf("WheelPilot: a cake dragged to the middle: thrown dessert %s, at the character's depth %s\n",
                            Alive(dessert) ? "made" : "not made",
                            Alive(thrown) && Alive(desserts->m_character) &&
                                    thrown->get_transform()->get_position().z ==
                                        desserts->m_character->get_transform()->get_position().z
                                ? "yes"
                                : "no");
                if (Alive(dessert))
                    dessert->Eat();
                // An object told to be destroyed goes at the end of a frame, so the test for
                // "gone" needs some frames in between.
                for (int32_t f = 0; f < 10; ++f)
                    co_yield nullptr;
                std::printf("WheelPilot: eaten: %d left, %d fed, thrown dessert %s\n",
                            GameProgress::GetDessertCount(rt::StringNew("cake")), GameProgress::GetDessertsFed(),
                            Alive(thrown) ? "still there" : "gone");
                // The last cake by a finger: pressed in its slot of the inventory panel, dragged out of
                // the panel onto the character and let go there; the thrown cake falls into the
                // character's mouth, whose trigger eats it; the empty slot leaves the panel.
                while (desserts->IsBusy())
                    co_yield nullptr;
                // The dessert screen stands right of the wheel: the window turns landscape so the
                // character is on the screen (a dessert let go outside the screen is not thrown).
                if (ak::HeadlessBackend* backend = ak::CurrentHeadlessBackend(); backend != nullptr)
                {
                    // The new size is scripted for the next refresh, and the frames after it let
                    // the change arrive before any position is turned into a screen point.
                    backend->AddScript(std::to_string(backend->Refreshes() + 1) + ":size 1334 750");
                    for (int32_t f = 0; f < 4; ++f)
                        co_yield nullptr;
                }
                std::printf("WheelPilot: the screen turned landscape: %s\n",
                            TE::Screen::get_width() > TE::Screen::get_height() ? "yes" : "no");
                InventoryPanel* panel = desserts->m_panel;
                MouthTrigger* mouth = TE::Object::FindObjectOfType<MouthTrigger>();
                ak::Point from{}, to{};
                // The points are computed here, after the turn, because points from the portrait
                // screen would miss the panel and the character. The tests stop at the first
                // missing object, so no position is asked of one that is not there.
                const bool placed = Alive(cakes) && Alive(panel) && Alive(mouth) &&
                                    ViewPointOf(cakes->get_transform()->get_position(), &from) &&
                                    ViewPointOf(mouth->get_transform()->get_position(), &to);
                std::printf("WheelPilot: inventory panel %d slots, mouth %s\n",
                            Alive(panel) ? panel->get_Count() : 0, Alive(mouth) ? "found" : "missing");
                if (placed && ScriptDrag(from, to))
                {
                    bool pressed = false, watching = false;
                    // The loop below ends as soon as the fed count leaves this value, or after 240
                    // frames if the cake never reaches the mouth.
                    const int32_t fed = GameProgress::GetDessertsFed();
                    for (int32_t f = 0; f < 240 && GameProgress::GetDessertsFed() == fed; ++f)
                    {
                        // Both flags hold only during parts of the drag, so they are collected
                        // frame by frame and stay set once seen. The slot is tested each time
                        // because it disappears when its last cake is gone.
                        pressed = pressed || (Alive(cakes) && cakes->get_InUse());
                        watching = watching || desserts->m_watching;
                        co_yield nullptr;
                    }
                    // Of the ten cakes added, eight were fed and one was eaten as a thrown
                    // dessert, so this last one should bring the ten down to 0.
                    std::printf(
                        "WheelPilot: the slot pressed %s, the character watching %s, eaten by the mouth "
                        "%d, %d left, %d fed, the slot in the panel %s, %d slots\n",
                        pressed ? "yes" : "no", watching ? "yes" : "no", mouth->m_eaten,
                        GameProgress::GetDessertCount(rt::StringNew("cake")), GameProgress::GetDessertsFed(),
                        Alive(cakes) ? "still" : "gone", panel->get_Count());
                }
            }
        }
        std::printf("WheelPilot: done\n");
        // The full run does not quit: it leaves the player open with the scene as it stands.
        if (m_part == kDesserts)
            TE::Application::Quit();
    }
};
} // namespace wheel_pilot

void RegisterWheelPilot(rt::Image* image)
{
    using P = wheel_pilot::WheelPilot;
    // The settings are registered as private, while m_rowPrefab is left with the default flags so
    // that the scene can supply the prefab. Start is the one method registered; it launches
    // everything else.
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "WheelPilot", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_started, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_windowMode, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_rowPrefab)
        .TORVO_RT_FIELD(P, m_part, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start);
}
