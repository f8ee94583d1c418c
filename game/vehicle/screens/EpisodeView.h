// The episode selection screen's view of one episode, as the game flow reads it when the episode is
// selected: its index, level list, page star requirements, three scene names and two bonus flags.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

struct LevelReference;

struct EpisodeView : TorvoEngine::MonoBehaviour
{
    int32_t m_episodeIndex;
    rt::List<LevelReference*>* m_levels;
    rt::List<int32_t>* m_starRequirements;
    rt::String* m_sceneA;
    rt::String* m_sceneB; // null when its widget is missing
    rt::String* m_sceneC;
    bool m_bonusFlagA;
    bool m_bonusFlagB;

    void Ctor();
    int32_t get_EpisodeIndex() { return m_episodeIndex; }
    rt::List<LevelReference*>* get_Levels() { return m_levels; }
    rt::List<int32_t>* get_StarRequirements() { return m_starRequirements; }
    rt::String* get_SceneA() { return m_sceneA; }
    rt::String* get_SceneB() { return m_sceneB; }
    rt::String* get_SceneC() { return m_sceneC; }
    bool get_BonusFlagA() { return m_bonusFlagA; }
    bool get_BonusFlagB() { return m_bonusFlagB; }
    // The level-number text of a level index: regular levels count without the bonus levels.
    static rt::String* GetLevelNumberText(int32_t levelIndex);

    static void RegisterClass(rt::Image* image);
};

// The selection screen as the game flow reads it: which screen of its scroll it shows. The screen's
// own scrolling keeps `m_screenNumber` up to date.
struct SelectionScreen : TorvoEngine::MonoBehaviour
{
    // How far the screens are scrolled, in pixels from the first screen (the scrolling keeps it).
    float m_scrollPosition;

    // The screen the selection shows: its scroll position in whole screen widths, to the nearest; 0
    // without the selection screen object of the fixed name (or without a screen width).
    static int32_t GetScreenNumber();

    static void RegisterClass(rt::Image* image);
};

// The overlay every episode button carries: shown while the button's episode is available (the game
// data holds an episode at that index) or when forced, its object deactivated otherwise.
struct EpisodeOverlay : TorvoEngine::MonoBehaviour
{
    void Refresh(bool force);

    static void RegisterClass(rt::Image* image);
};
