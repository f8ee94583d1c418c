// Markers for birds outside the view: the manager gives every bird of the scene one indicator, shows
// it while its bird is off screen and hides it when the bird is back; an indicator sits on the edge
// of a rectangle around the HUD anchor in the direction from the camera to its bird, shows whether
// the bird sleeps and which kind it is, draws the wake meter as an arc and turns its arrow towards
// the bird. A bird that has hit something, fallen away or gone retires its indicator for good.
#pragma once

#include "game/core/GameBehaviour.h"

namespace TorvoEngine
{
struct LineRenderer;
}
struct Bird;
struct SpriteAnimation;

struct BirdIndicator : GameBehaviour
{
    Bird* m_bird;
    TorvoEngine::GameObject* m_anchor;
    float m_margin;
    float m_halfWidth;
    float m_halfHeight;
    bool m_isRetired;
    TorvoEngine::LineRenderer* m_meterLine;
    SpriteAnimation* m_stateSprite;
    SpriteAnimation* m_kindSprite;

    // The meter's radius and one segment per 5 degrees; a bird below this height has fallen away.
    static constexpr float kMeterRadius = 0.9f;
    static constexpr float kSegment = 0.08726647f;
    static constexpr float kFallenY = -20.0f;
    // The game's data for the indicator: the anchor tag, the children and the sprite names.
    static constexpr const char* kAnchorTag = "BirdIndicatorAnchor";
    static constexpr const char* kStateChild = "State";
    static constexpr const char* kMeterChild = "Meter";
    static constexpr const char* kAwakeSymbol = "BirdAwake";
    static constexpr const char* kSleepSymbol = "BirdAsleep";
    static constexpr const char* kAwakeSuffix = "_awake";
    static constexpr const char* kSleepSuffix = "_asleep";

    void Awake();
    void Update();
    void Show();
    void HideIfShown();
    void Retire();
    bool IsBirdOnScreen();
    void UpdateSprites();
    void DrawWakeMeter(float fraction);
    void PlaceAtEdge();
    bool get_IsRetired() { return m_isRetired; }
    void set_Bird(Bird* bird) { m_bird = bird; }
    // The offset from the anchor along the unit direction d (zero for none): where the ray meets the
    // rectangle of the half extents, moved out by the margin. A direction straight up or down divides
    // by a zero x and so lets the vertical extent decide.
    static TorvoEngine::Vector3 EdgeOffset(TorvoEngine::Vector3 d, float halfWidth, float halfHeight, float margin);
    // An arc of radius 0.9 from the top clockwise over the fraction of a full turn, one segment per 5
    // degrees; a fraction above 1 draws more than a full turn.
    static void DrawArc(TorvoEngine::LineRenderer* line, float fraction);

    static void RegisterClass(rt::Image* image);

private:
    bool BirdGone();
};

struct BirdIndicatorManager : GameBehaviour
{
    TorvoEngine::Object* m_indicatorPrefab;
    rt::Array<Bird*>* m_birds;
    rt::Array<BirdIndicator*>* m_indicators;

    void Start();
    void Update();

    static void RegisterClass(rt::Image* image);
};

void RegisterBirdIndicatorClasses(rt::Image* image);
