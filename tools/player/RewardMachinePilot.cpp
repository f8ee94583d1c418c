/*
 * Sets up the reward machine's figures, then watches the screen and prints and hashes what
 * changes. The pilot does its setup in the first update that finds the screen alive, and from then
 * on compares the screen with the values it kept from the update before. During that setup it also
 * creates a second behaviour on an object that outlives the scene, which takes over when the map
 * becomes active. Both feed one running hash, so the final value depends on the order of events
 * and changes as well as on their numbers. The hash is printed once the map's bonus dialog has
 * been closed.
 */
#include "tools/player/RewardMachinePilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/RewardMachineParts.h"
#include "game/ui/RewardMachineScreen.h"
#include "game/ui/RewardedOfferPanel.h"
#include "game/ui/ScreenOverlay.h"
#include "game/audio/SoundEffectPlayer.h"
#include "platform/runtime/ClassBuilder.h"

namespace reward_machine_pilot
{
namespace TE = TorvoEngine;

// FNV-1a over the machine's events and the states the pilot saw, printed at the map.
uint64_t g_hash = 1469598103934665603ull;
// Takes the value's eight bytes from the lowest up, so the result does not depend on the machine's
// byte order. 340 is 0x154 and goes in as 0x54, 0x01 and six zero bytes; -1 goes in as eight 0xff
// bytes. The multiplication after each byte makes the order of calls count.
void Mix(int64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        g_hash ^= static_cast<uint64_t>(value >> (8 * i)) & 0xff;
        g_hash *= 1099511628211ull;
    }
}

bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// A scene without a name gives an empty string, which simply fails the comparison with "Map".
std::string ActiveScene()
{
    rt::String* name = TE::SceneManagement::SceneManager::GetActiveScene().get_name();
    return name == nullptr ? std::string() : rt::StringToUtf8(name);
}

// Kept across the scene change: reports the scene the machine's close leads to, the map's machine button
// and offer panel, then closes the map's bonus dialog.
struct RewardMachineSceneWatch : TE::MonoBehaviour
{
    // Counts updates with the map active: it stays 0 in other scenes, and at 3 the watch has
    // finished.
    int32_t m_mapFrames;
    void Ctor() { MonoBehaviour::Ctor(); }
    // Gives nullptr when the object or its component is missing; callers test the result with Live
    // before using it.
    template <class T> static T* Find(const char* name)
    {
        TE::GameObject* o = TE::GameObject::Find(rt::StringNew(name));
        return Live(o) ? o->GetComponent<T>() : nullptr;
    }
    void Update()
    {
        // The counter is tested first, so after the third map update the scene's name is no longer
        // fetched.
        if (m_mapFrames > 2 || ActiveScene() != "Map")
            return;
        if (++m_mapFrames == 1)
            std::printf(
                "RewardMachinePilot: back in the map scene, stock %d, meter %d, balance %d, screen gone %s\n",
                GameProgress::GetStock(), RewardMachineScreen::GetMeterValue(), GameProgress::GetBalance(),
                RewardMachineScreen::s_screenGone ? "yes" : "no");
        if (m_mapFrames == 2)
        {
            RewardMachineButton* button = Find<RewardMachineButton>("Machine Button");
            if (Live(button))
                std::printf("RewardMachinePilot: machine button %s, badge %s\n",
                            button->get_gameObject()->get_activeSelf() ? "shown" : "hidden",
                            button->m_badgeShown ? "yes" : "no");
            RewardedOfferPanel* panel = Find<RewardedOfferPanel>("Offer Panel");
            if (Live(panel))
                std::printf("RewardMachinePilot: offer panel look %d, %d items\n", panel->m_look,
                            panel->m_itemCount);
        }
        // The stock is read after Close, so whatever closing the dialog changes is part of the
        // last value mixed. Without a live bonus dialog in this update, the hash line is not
        // printed.
        if (m_mapFrames == 3)
            if (DialogWindow* bonus = Find<DialogWindow>("Bonus Dialog"); Live(bonus))
            {
                bonus->Close();
                std::printf("RewardMachinePilot: bonus dialog closed, stock %d\n", GameProgress::GetStock());
                Mix(GameProgress::GetStock());
                std::printf("RewardMachinePilot: hash %016llx\n", static_cast<unsigned long long>(g_hash));
            }
        // Output to a pipe or file is buffered; flushing lets the lines out even if the run is cut
        // off soon after.
        std::fflush(stdout);
    }
};

struct RewardMachinePilot : TE::MonoBehaviour
{
    RewardMachineScreen* screen;
    TE::TextMesh* stockText;
    int32_t m_frame;
    int32_t m_meter;
    int32_t m_stock;
    int32_t m_balance;
    bool m_dialogOpen;
    bool m_introDone;
    bool m_revealShown;
    // Set when the listener is added, so OnDestroy does not remove one that was never there, as
    // when the screen was missing for the whole run.
    bool m_listening;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        // Progress figures of zero or more differ from -1, so the first comparison in Update
        // prints and mixes the starting values.
        m_meter = m_stock = m_balance = -1;
    }
    void OnMachineEvent(RewardMachineEvent e)
    {
        std::printf("RewardMachinePilot: event %d, value %d\n", e.action, e.value);
        Mix(e.action);
        Mix(e.value);
    }
    void OnDestroy()
    {
        // A handler left behind would still point at this object after it is gone.
        if (m_listening)
            EventManager::RemoveListener<RewardMachineEvent>(
                EventManager::Handler<RewardMachineEvent, &RewardMachinePilot::OnMachineEvent>(this));
    }
    void Update()
    {
        // Updates without a screen are not counted, so the setup below waits for the first one
        // that has it.
        if (!Live(screen))
            return;
        if (++m_frame == 1)
        {
            // Listening starts before the figures are set, so events raised from here on are
            // logged and hashed.
            m_listening = true;
            EventManager::AddListener<RewardMachineEvent>(
                EventManager::Handler<RewardMachineEvent, &RewardMachinePilot::OnMachineEvent>(this));
            // AddStock takes a difference, so the call asks for what is missing from 340: holding
            // 100 it adds 240, holding 500 it adds -160. The balance is set outright.
            GameProgress::AddStock(340 - GameProgress::GetStock());
            GameProgress::SetBalance(200);
            RewardMachineScreen::set_UnlockFlagB(true);
            if (GameSession* session = GameSession::get_Instance(); Live(session))
            {
                session->m_mode = 3;
                session->m_returnScene = rt::StringNew("Map");
            }
            // The watch needs an object of its own: DontDestroyOnLoad keeps that object through
            // the scene change, while the pilot stays with the machine's scene.
            auto* watch = rt::NewObject<TE::GameObject>(rt::StringNew("Machine Scene Watch"));
            watch->AddComponent<RewardMachineSceneWatch>();
            TE::Object::DontDestroyOnLoad(watch);
            std::printf("RewardMachinePilot: stock %d, balance %d, thresholds %d/%d/%d\n",
                        GameProgress::GetStock(), GameProgress::GetBalance(), screen->m_t1, screen->m_t2,
                        screen->m_t3);
        }
        // Prints once, for the first update in which the intro is not running.
        if (!m_introDone && !screen->m_introRunning)
        {
            m_introDone = true;
            std::printf("RewardMachinePilot: intro done in update %d\n", m_frame);
        }
        const int32_t meter = RewardMachineScreen::GetMeterValue();
        const int32_t stock = GameProgress::GetStock();
        const int32_t balance = GameProgress::GetBalance();
        // A change in one figure prints and mixes all three. If the balance falls from 200 to 150,
        // the unchanged meter and stock are mixed again beside 150; several changes between two
        // updates count as one.
        if (meter != m_meter || stock != m_stock || balance != m_balance)
        {
            m_meter = meter;
            m_stock = stock;
            m_balance = balance;
            std::printf("RewardMachinePilot: meter %d (tier %d), stock %d, balance %d\n", meter,
                        screen->GetTier(meter), stock, balance);
            Mix(meter);
            Mix(stock);
            Mix(balance);
            if (Live(stockText))
                stockText->set_text(rt::StringNew(("Stock " + std::to_string(stock)).c_str()));
        }
        MachineBuyDialog* dialog = screen->m_buyDialog;
        // A missing or destroyed dialog counts as closed. Its amount, tier and price are read in
        // the update that first sees it open.
        const bool open = Live(dialog) && dialog->get_gameObject()->get_activeSelf();
        if (open != m_dialogOpen)
        {
            m_dialogOpen = open;
            if (open)
                std::printf("RewardMachinePilot: buy dialog open: %d points of tier %d for %d\n",
                            dialog->m_amount, dialog->m_tier, dialog->m_price);
            else
                std::printf("RewardMachinePilot: buy dialog closed\n");
        }
        // Needs both the active prompt and a live reward display, so losing the display ends the
        // reveal even if the prompt is still active.
        const bool reveal = Live(screen->m_continuePrompt) && screen->m_continuePrompt->get_activeSelf() &&
                            Live(screen->m_rewardDisplay);
        if (reveal != m_revealShown)
        {
            m_revealShown = reveal;
            std::printf("RewardMachinePilot: reveal %s\n", reveal ? "shown, tap to continue" : "closed");
            SoundEffectPlayer* effects = SoundEffectPlayer::get_Instance();
            // A burst count of -1 means that there is no effects player. On closing, the status
            // features are listed instead, provided the display and its array exist.
            if (reveal)
                std::printf("RewardMachinePilot: %d effects burst around the reward, overlay %s\n",
                            Live(effects) ? effects->m_burstSpawned : -1,
                            ScreenOverlay::Has(screen) ? "pushed" : "not pushed");
            else if (MachineStatusDisplay* status = screen->m_statusDisplay; Live(status) && status->m_features != nullptr)
            {
                // One word for each feature, in array order; a missing feature reads "off", so
                // three features with the middle one missing or inactive give "on off on" when the
                // others are active.
                std::string shown;
                for (int32_t k = 0; k < status->m_features->Length(); ++k)
                    shown += std::string(k > 0 ? " " : "") +
                             (Live((*status->m_features)[k]) && (*status->m_features)[k]->get_activeSelf() ? "on" : "off");
                std::printf("RewardMachinePilot: overlay %s, status features %s\n",
                            ScreenOverlay::Has(screen) ? "still pushed" : "popped", shown.c_str());
            }
        }
        std::fflush(stdout);
    }
};
} // namespace reward_machine_pilot

void RegisterRewardMachinePilot(rt::Image* image)
{
    using namespace reward_machine_pilot;
    using P = RewardMachinePilot;
    // Marks run state that must not come from the scene's data; only screen and stockText do.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TorvoEngine::MonoBehaviour>(image, "Demo", "RewardMachinePilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, screen)
        .TORVO_RT_FIELD(P, stockText)
        .TORVO_RT_FIELD(P, m_frame, H)
        .TORVO_RT_FIELD(P, m_meter, H)
        .TORVO_RT_FIELD(P, m_stock, H)
        .TORVO_RT_FIELD(P, m_balance, H)
        .TORVO_RT_FIELD(P, m_dialogOpen, H)
        .TORVO_RT_FIELD(P, m_introDone, H)
        .TORVO_RT_FIELD(P, m_revealShown, H)
        .TORVO_RT_FIELD(P, m_listening, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, OnMachineEvent);
    using W = RewardMachineSceneWatch;
    // Registered without the serializable flag: the pilot adds this class by code, and its one
    // field is a run counter.
    rt::ClassBuilder<W, TorvoEngine::MonoBehaviour>(image, "Demo", "RewardMachineSceneWatch",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(W, m_mapFrames, H)
        .constructor<&W::Ctor>()
        .TORVO_RT_METHOD(W, Update);
}
