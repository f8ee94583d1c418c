// The icon of the result and reward screens: its own renderer is the closed look and a named child the
// revealed one. A pop grows it one scale unit a second for 0.2 s, swaps the looks and shrinks it back
// over the next 0.2 s, never below its normal size. It also shows a row of up to five stars and the
// prizes of a set or a holder (copies of their prefabs with the prize look) and the remaining time of a
// timed set as minutes and seconds.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct GameObject;
}
struct PrizeEntry;
struct PrizeSet;
struct SinglePrizeHolder;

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
    // The material variant kind of the prizes' look.
    static constexpr int32_t kPrizeLook = 3;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start();
    void Pop();
    void ShowRevealed();
    // Shows (or hides) the star row with stars 1 … count on; with lift the row moves up one parent.
    void ShowStars(bool show, int32_t count, bool lift);
    void Update();
    // A copy of each entry's prefab under the icon (in order), and for a timed set its remaining time.
    void ShowPrizeSet(PrizeSet* set);
    void ShowPrize(SinglePrizeHolder* holder);
    // One entry's copy: a child at the entry's local position, the prize look of its material, scaled
    // (scale, scale, 1).
    TorvoEngine::GameObject* PlaceEntry(PrizeEntry* entry);
    // Writes the remaining time to every text mesh of the icon and its active children.
    void ShowRemainingTime(float seconds);
    // Minutes and seconds of a remaining time (hours dropped), as "m:ss"; NaN counts as 0 and a time
    // beyond the largest time span as that span.
    static std::string FormatRemaining(float seconds);

    static void RegisterClass(rt::Image* image);

private:
    void SetLook(bool revealed);
};
