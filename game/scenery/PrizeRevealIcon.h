// The icon of the result and reward screens: its own renderer is the closed look and a named child the
// revealed one. A pop grows it one scale unit a second for 0.2 s, swaps the looks and shrinks it back
// over the next 0.2 s, never below its normal size. It also shows a row of up to five stars and the
// remaining time of a timed prize as minutes and seconds.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct GameObject;
}

struct PrizeRevealIcon : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_revealed;
    bool m_shrinking;
    bool m_popping;
    float m_timer;

    static constexpr float kPhaseSeconds = 0.2f;
    static constexpr const char* kRevealedName = "Revealed";
    static constexpr const char* kStarsName = "Stars";
    static constexpr const char* kStarPrefix = "Star";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Pop();
    void ShowRevealed();
    // Shows (or hides) the star row with stars 1 … count on; with lift the row moves up one parent.
    void ShowStars(bool show, int32_t count, bool lift);
    void Update();
    // Writes the remaining time to every text mesh of the icon and its active children.
    void ShowRemainingTime(float seconds);
    // Minutes and seconds of a remaining time (hours dropped), as "m:ss"; NaN counts as 0 and a time
    // beyond the largest time span as that span.
    static std::string FormatRemaining(float seconds);

    static void RegisterClass(rt::Image* image);

private:
    void SetLook(bool revealed);
};
