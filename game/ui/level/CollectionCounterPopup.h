// A short notice of how many collectibles of one kind the player has of the game's total ("07/45"): its
// panel fades in, slides up into view from below, an effect plays where it arrives, then it flies on
// upwards, fades out and its object switches itself off.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Material;
}

struct CollectionCounterPopup : TorvoEngine::MonoBehaviour
{
    int32_t m_kind;
    int32_t m_total;
    TorvoEngine::GameObject* m_effectPrefab;
    TorvoEngine::Transform* m_slider;
    TorvoEngine::Material* m_fadeMaterial;

    static constexpr const char* kSliderName = "Slider";
    static constexpr const char* kFadeName = "Fade";
    static constexpr const char* kLabelName = "Label";
    static constexpr const char* kShortPrefix = "0";
    static constexpr const char* kSeparator = "/";
    static constexpr const char* kColourProperty = "_Color";
    // The panel starts this far below and flies out until this far above.
    static constexpr float kTravel = 17.0f;
    static constexpr float kFadeRate = 4.0f;
    static constexpr float kSlideRate = 4.0f;
    static constexpr float kFlyRate = 12.0f;

    void Ctor();
    void Start();
    rt::IEnumerator* Animate();
    // The label's text for a count of the popup's kind.
    rt::String* CounterText(int32_t count);

    static void RegisterClass(rt::Image* image);
};

struct CounterPopupRoutine : rt::Object
{
    CollectionCounterPopup* m_owner;
    float m_alpha;
    TorvoEngine::GameObject* m_effect;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

void RegisterCollectionCounterClasses(rt::Image* image);
