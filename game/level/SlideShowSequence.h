// The story slide show: every slide laid out off screen to the right and fully transparent; then one
// after another each fades in, moves left to its stop and (all but the last, which stays) fades out and is
// destroyed. Sound cues play on the show's clock, at most one a frame. The continue button shows at the
// end, at once for a show seen before, or on a touch; continuing loads what follows the show by its kind
// and marks the show seen in the player's progress. The hint (that a touch brings the button) shows while
// the button does not, so the player sees one way on at a time; on a narrow screen both move left.
#pragma once

#include <cstdint>

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Collections.h"

struct SlideShowSlide : rt::Object
{
    TorvoEngine::GameObject* m_slide;
    float m_moveSpeed;
    float m_fadeSpeed;

    void Ctor()
    {
        m_moveSpeed = 2.0f;
        m_fadeSpeed = 1.0f;
    }
    static void RegisterClass(rt::Image* image);
};

struct SlideShowCue : rt::Object
{
    float m_time;
    TorvoEngine::GameObject* m_sound;
    float m_volume;

    void Ctor() { m_volume = 1.0f; }
    static void RegisterClass(rt::Image* image);
};

struct SlideShowSequence : GameBehaviour
{
    static constexpr const char* kSeenSuffix = "_slides_seen";
    static constexpr const char* kColourProperty = "_Color";
    static constexpr const char* kEpisodeStateKey = "episode_state";
    static constexpr const char* kAnalyticsKey = "value";
    static constexpr const char* kPanelShownEvent = "slides_panel_shown";
    static constexpr const char* kPanelHiddenEvent = "slides_panel_hidden";
    static constexpr const char* kPanelShownValue = "shown";
    static constexpr const char* kPanelHiddenValue = "hidden";
    static constexpr int32_t kLinkNumber = 22;

    TorvoEngine::GameObject* m_music;
    TorvoEngine::GameObject* m_continueButton;
    TorvoEngine::GameObject* m_hint;
    float m_stopX;
    float m_startX;
    int32_t m_cueIndex;
    float m_clock;
    int32_t m_kind;
    rt::List<SlideShowSlide*>* m_slides;
    rt::List<SlideShowCue*>* m_cues;
    int32_t m_slideIndex;
    TorvoEngine::GameObject* m_extraPanel;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start() { StartCoroutine(RunLayout()); }
    void Update() { Tick(); }
    rt::Iterator RunLayout();
    rt::Iterator RunSlides();
    // A touch shows the continue button; the due cue plays; the clock runs on by the frame's time.
    void Tick();
    void PlayDueCues();
    void Continue();
    // Shows the continue button (or hides it) and the hint the other way round.
    void ShowContinueButton(bool shown);
    void OpenLink();
    void ShowPanel();
    void HidePanel();
    static void LogEvent(rt::String* name, rt::String* value);
    float GetSlideDuration(int32_t index);

    // The slide's width in world units: the size of its sprite quad (0 without one).
    static float SlideWidth(TorvoEngine::GameObject* slide);
    // A screen narrower than 4:3 (by more than 0.01).
    static bool IsNarrowScreen();
    // The colour alpha of the slide's own renderer and of every child's (children activated first when
    // asked).
    static void SetSlideAlpha(TorvoEngine::GameObject* slide, bool activate, float alpha);
    // The progress key of this show's seen value and the value (1 when seen).
    static rt::String* SeenKey();
    static int32_t SeenValue();

    static void RegisterClass(rt::Image* image);

private:
    // Where a slide stops: 15 % of its width left of the centre, 2.5 further on a narrow screen.
    static float Target(float width);
    // How far left a narrow screen moves the slides' stop, the continue button and the hint.
    static constexpr float kNarrowShift = 2.5f;
    static void ShiftLeft(TorvoEngine::GameObject* object);
    void LoadEpisodeScene();
};
