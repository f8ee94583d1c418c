// The HUD's experience display: the element experience pick-ups fly into. The results switch it off while
// they build up and on again (its shown and hidden looks follow), arm it before a burst, and burst
// pick-ups at it: as many copies of its pick-up figure as the experience won, set at random directions
// around the source object one after another at the burst's rate after its delay, each flying into the
// display and vanishing there; the burst's completion is told once the last has arrived. It runs on
// real time, so a paused game's results still fly.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

struct GameAction;

struct ExperiencePickup : rt::Object
{
    TorvoEngine::GameObject* m_object; // null without a pick-up figure
    TorvoEngine::Vector3 m_from;
    float m_age;

    void Ctor() {}
};

struct ExperienceBurst : rt::Object
{
    TorvoEngine::Vector3 m_origin;
    int32_t m_left;   // pick-ups still to set out
    float m_nextTime; // on the display's clock
    float m_interval;
    GameAction* m_done;
    rt::List<ExperiencePickup*>* m_flying;

    void Ctor() {}
};

struct ExperienceDisplay : Singleton<ExperienceDisplay>
{
    // The results spread a burst over this many seconds (rate = pick-ups / kBurstSeconds).
    static constexpr float kBurstSeconds = 0.6f;

    bool m_enabled;
    bool m_armed;
    // Scene settings: the looks of the shown and the hidden display, the pick-up figure, how far from
    // the source the pick-ups set out and how long each flies.
    TorvoEngine::GameObject* m_shownObject;
    TorvoEngine::GameObject* m_hiddenObject;
    TorvoEngine::GameObject* m_pickupPrefab;
    float m_spreadRadius;
    float m_flightSeconds;
    rt::List<ExperienceBurst*>* m_bursts;
    float m_clock;     // real seconds since the display woke
    int32_t m_arrived; // pick-ups that reached the display
    // The player's level and experience its looks' texts show ("Lv 2  40 XP"; -1 before the first).
    int32_t m_shownLevel;
    int32_t m_shownExperience;
    static constexpr const char* kValueFormat = "Lv %d  %d XP";

    void Ctor();
    // The display of the scene's HUD (each level's HUD has its own, so it is remembered, not kept),
    // showing the look of its flag from the start.
    void Awake()
    {
        s_instance = this;
        SetEnabled(m_enabled);
    }
    // Keeps the flag and shows the matching look.
    void SetEnabled(bool enabled);
    // Arms the display for its next burst (the burst disarms it).
    void Arm() { m_armed = true; }
    bool get_IsArmed() { return m_armed; }
    // Bursts `count` pick-ups around `around`: the first after `delay` seconds, then one every 1/rate
    // seconds (all at once for a rate of 0 or less). Without a source or pick-ups the completion is told
    // at once.
    void BurstPickups(TorvoEngine::GameObject* around, int32_t count, GameAction* done, float delay,
                      float rate);
    void Update();
    // Writes the experience system's level and experience on both looks when they changed (nothing
    // without the experience system: the looks keep their own text).
    void ShowValue();
    int32_t get_ArrivedCount() { return m_arrived; }
    // Pick-ups set out or still to set out and not arrived yet.
    int32_t get_PendingCount();

    static void RegisterClass(rt::Image* image);
};
