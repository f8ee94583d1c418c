#include "tools/player/WheelPilot.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameProgress.h"
#include "game/level/ScreenHost.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/DessertManager.h"
#include "game/liveops/LootWheel.h"
#include "game/liveops/LootWheelPresentation.h"
#include "game/liveops/RewardBoxOpener.h"
#include "game/liveops/RewardBoxSlots.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"

namespace TE = TorvoEngine;

namespace wheel_pilot
{
bool Alive(TE::Object* o) { return TE::Object::op_Implicit(o); }

constexpr int32_t kSeed = 1440;

struct WheelPilot : TE::MonoBehaviour
{
    bool m_started;
    bool m_windowMode;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start()
    {
        rt::Frame frame;
        m_windowMode = std::getenv("TORVO_WHEEL_BY_HAND") != nullptr;
        StartCoroutine(Run().Get());
    }

    static LootWheelDialog* Dialog() { return LootWheelDialog::get_Instance(); }

    // FNV-1a over the drawn slots and the final angles' bits.
    static void Mix(uint64_t& hash, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i)
        {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    }

    rt::Iterator Run()
    {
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
        dialog->RequestOpen();
        while (!wheel->get_IsReady())
            co_yield nullptr;
        std::printf("WheelPilot: wheel ready, %d slots, %d rewards, average worth %.1f\n", wheel->m_slots->Length(),
                    wheel->get_TotalRewards(), wheel->m_rewardTable->m_averageWorth);
        float weights = 0.0f;
        for (int32_t i = 0; i < wheel->m_slots->Length(); ++i)
            weights += (*wheel->m_slots)[i]->GetWeight();
        std::printf("WheelPilot: weights add up to %.4f\n", weights);
        if (m_windowMode)
        {
            std::printf("WheelPilot: spin with space, open a box with return\n");
            for (;;)
            {
                if (TE::Input::GetKeyDown(32))
                    dialog->PressSpin();
                if (TE::Input::GetKeyDown(13))
                    DailyChallengeBox::ShowRewardBox(3, 1, get_transform(), nullptr,
                                                     RewardBoxSource{rt::StringNew("pilot"), rt::StringNew("hand"), 2});
                co_yield nullptr;
            }
        }
        uint64_t hash = 1469598103934665603ull;
        GameProgress::SetBalance(0);
        for (int32_t spin = 1; spin <= 64 && wheel->get_RemainingRewards() > 0; ++spin)
        {
            int32_t price = wheel->m_price;
            if (spin == 3)
            {
                // A short balance: the shop, nothing charged, the dialog back once the shop is done.
                GameProgress::SetBalance(price - 1);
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
            GameProgress::SetBalance(price);
            dialog->PressSpin();
            int32_t drawnIndex = -1;
            const float target = wheel->m_spinner->m_targetAngle;
            while (wheel->m_spinner->get_IsSpinning())
                co_yield nullptr;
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
                lowMargin = std::fmod(angle - slot->LowerAngle + 720.0f, 360.0f);
                highMargin = std::fmod(slot->UpperAngle - angle + 720.0f, 360.0f);
            }
            std::printf("WheelPilot: spin %d price %d balance after %d: slot %d, angle %.2f (target %.2f), "
                        "margins %.2f and %.2f, steps %d+%d+%d\n",
                        spin, price, GameProgress::GetBalance(), drawnIndex, angle,
                        std::fmod(target + 720.0f, 360.0f), lowMargin, highMargin, wheel->m_spinner->m_spinUpSteps,
                        wheel->m_spinner->m_cruiseSteps, wheel->m_spinner->m_brakeSteps);
            Mix(hash, &drawnIndex, sizeof drawnIndex);
            Mix(hash, &angle, sizeof angle);
            // The reveal comes half a second after the stop; the popup closes by Escape here.
            for (int32_t f = 0; f < 40; ++f)
                co_yield nullptr;
            if (Alive(wheel->m_rewardReveal) && wheel->m_rewardReveal->get_IsShowing())
                wheel->m_rewardReveal->Close();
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
        while (!wheel->get_IsReady())
            co_yield nullptr;
        std::printf("WheelPilot: reopened, %d remaining, spin button %s, price %d\n", wheel->get_RemainingRewards(),
                    dialog->IsSpinEnabled() ? "enabled" : "disabled", wheel->m_price);
        dialog->Close();

        // Three boxes through ShowRewardBox, each Next opens one, the last closes the screen.
        const int32_t balance = GameProgress::GetBalance();
        RewardBoxOpener* opener = DailyChallengeBox::ShowRewardBox(
            3, 3, get_transform(), nullptr, RewardBoxSource{rt::StringNew("pilot"), rt::StringNew("boxes"), 2});
        if (!Alive(opener))
        {
            std::printf("WheelPilot: no box opener\n");
            co_return;
        }
        std::printf("WheelPilot: boxes queued %d, opened %d, open %s\n", opener->get_QueueCount(),
                    opener->m_openedCount, RewardBoxOpener::get_IsOpen() ? "yes" : "no");
        for (int32_t n = 1; n <= 3; ++n)
        {
            for (int32_t f = 0; f < 10; ++f)
                co_yield nullptr;
            opener->Next();
            std::printf("WheelPilot: next %d: opened %d, queued %d, open %s\n", n, opener->m_openedCount,
                        opener->get_QueueCount(), RewardBoxOpener::get_IsOpen() ? "yes" : "no");
        }
        std::printf("WheelPilot: boxes granted %d coins\n", GameProgress::GetBalance() - balance);

        // A won box in the slot row: its unlock starts on the server clock, then the wait is skipped for
        // the cost of the time left and the box opens at once.
        SessionTimerManager* timers = Singleton<SessionTimerManager>::get_Instance();
        while (Alive(timers) && !timers->HasServerTime())
            co_yield nullptr;
        RewardBoxSlotManager* row = RewardBoxSlotManager::s_instance;
        if (!Alive(row) || row->get_SlotCount() == 0)
        {
            std::printf("WheelPilot: no slot row\n");
            co_return;
        }
        RewardBoxSlotManager::AddBox(3);
        RewardBoxSlot* slot = row->GetSlot(0);
        slot->Setup(false, 0, -1);
        std::printf("WheelPilot: slot 0 %s, %s, %.0f s to unlock, new-box animation %s\n",
                    RewardBoxSlotManager::kStateNames[slot->get_State()],
                    rt::StringToUtf8(RewardBoxSlotManager::TypeName(slot->get_BoxType())).c_str(), slot->GetTimeLeft(),
                    slot->m_playedNewBox ? "played" : "not played");
        slot->OnTap();
        std::printf("WheelPilot: unlock popup mode %d\n", row->m_unlockDialog != nullptr ? row->m_unlockDialog->m_mode : -1);
        row->ConfirmUnlockDialog();
        std::printf("WheelPilot: slot 0 %s, timer %s, unlocking %s\n", RewardBoxSlotManager::kStateNames[slot->get_State()],
                    Alive(timers) && timers->HasTimer(RewardBoxSlotManager::SlotKey(0)) ? "running" : "none",
                    RewardBoxSlotManager::IsAnyUnlocking() ? "yes" : "no");
        slot->OnTap();
        const int32_t cost = row->m_unlockDialog != nullptr ? row->m_unlockDialog->m_cost : -1;
        std::printf("WheelPilot: skip popup mode %d, cost %d\n", row->m_unlockDialog != nullptr ? row->m_unlockDialog->m_mode : -1,
                    cost);
        GameProgress::SetBalance(cost);
        const int32_t before = GameProgress::GetBalance();
        row->ConfirmUnlockDialog();
        std::printf("WheelPilot: paid %d, slot 0 %s, box screen %s, timer %s\n", before - GameProgress::GetBalance() + 100,
                    RewardBoxSlotManager::kStateNames[slot->get_State()], RewardBoxOpener::get_IsOpen() ? "open" : "closed",
                    Alive(timers) && timers->HasTimer(RewardBoxSlotManager::SlotKey(0)) ? "running" : "none");
        opener->Next();
        std::printf("WheelPilot: box screen %s, boxes unlocked %d\n", RewardBoxOpener::get_IsOpen() ? "open" : "closed",
                    GameProgress::GetInt(rt::StringNew(RewardBoxSlotManager::kUnlockedKey), 0, GameProgress::kLocal, nullptr));
        // The dessert screen: ten cakes held, eight fed one after the other as each size animation ends.
        DessertManager* desserts = TE::Object::FindObjectOfType<DessertManager>();
        if (Alive(desserts))
        {
            GameProgress::AddDesserts(rt::StringNew("cake"), 10);
            desserts->RefreshInventory();
            DessertSlot* cakes = desserts->m_slots != nullptr && desserts->m_slots->get_Count() > 0
                                     ? desserts->m_slots->get_Item(0)
                                     : nullptr;
            std::printf("WheelPilot: dessert screen, %d slots, %d held, size %.2f\n",
                        desserts->m_slots != nullptr ? desserts->m_slots->get_Count() : 0, desserts->m_heldTotal,
                        desserts->m_size);
            std::string line;
            for (int32_t n = 0; n < 8 && Alive(cakes); ++n)
            {
                desserts->Feed(cakes);
                char size[16];
                std::snprintf(size, sizeof size, " %.2f", desserts->m_size);
                line += size;
                while (desserts->IsBusy())
                    co_yield nullptr;
            }
            std::printf("WheelPilot: fed 8, sizes%s, %d left, %d fed\n", line.c_str(),
                        GameProgress::GetDessertCount(rt::StringNew("cake")), GameProgress::GetDessertsFed());
        }
        std::printf("WheelPilot: done\n");
    }
};
} // namespace wheel_pilot

void RegisterWheelPilot(rt::Image* image)
{
    using P = wheel_pilot::WheelPilot;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "WheelPilot", rt::TypeAttr::Serializable)
        .field("m_started", &P::m_started, rt::FieldAttr::Private)
        .field("m_windowMode", &P::m_windowMode, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .method<&P::Start>("Start");
}
