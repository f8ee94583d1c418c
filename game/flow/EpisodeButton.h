// The button of the episode selection screens that shows one episode or one of the two stand-alone
// level sets: its body tinted, the stars collected out of those available, a badge for new content
// and another look when the content's bundle is not on the device. A press records the choice and
// opens the episode's scene.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"

namespace TorvoEngine
{
struct Material;
}

struct EpisodeButton : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kKindEpisode = 1, kKindSetB = 2, kKindSetA = 3;
    // The bundles of the two level sets.
    static constexpr const char* kSetBBundle = "levelset_b";
    static constexpr const char* kSetABundle = "levelset_a";
    // The progress flag that shows the badge: bundle name + this suffix (local store, true by default).
    static constexpr const char* kBadgeSuffix = "_newContent";
    // The children the button looks for, and the text between the two star counts.
    static constexpr const char* kBadgeAnchorName = "BadgeAnchor";
    static constexpr const char* kBodyName = "Body";
    static constexpr const char* kCounterName = "StarCounter";
    static constexpr const char* kCounterSeparator = "/";
    // The user setting that keeps the name of the last episode button pressed.
    static constexpr const char* kLastPressedKey = "lastEpisodeButton";
    // Where the overlay and the missing look sit below the button's centre.
    static constexpr float kOverlayOffsetY = -0.5f;
    static constexpr int32_t kProgressStore = 1; // the local progress store

    TorvoEngine::Color m_tint;
    int32_t m_kind;
    int32_t m_episodeIndex;
    TorvoEngine::GameObject* m_badgePrefab;
    TorvoEngine::GameObject* m_overlayPrefab;
    TorvoEngine::GameObject* m_missingPrefab;
    bool m_firstBonusFlag;
    bool m_secondBonusFlag;
    rt::Array<TorvoEngine::GameObject*>* m_hideWhenMissing;
    rt::String* m_bundleName;
    TorvoEngine::Material* m_material;

    void Ctor();
    void Start();
    void OnDestroy();
    void OnPressed(rt::String* sceneName);
    int32_t get_EpisodeIndex() { return m_episodeIndex; }

    // The stars available in an episode of `levelCount` levels after the two bonus-flag adjustments.
    static int32_t AdjustedEpisodeStars(int32_t levelCount, bool firstBonusFlag, bool secondBonusFlag);
    // The stars collected (c) and available (n) of what the button shows; false for an unknown kind.
    bool CountStars(int32_t* collected, int32_t* available);

    static void RegisterClass(rt::Image* image);

private:
    rt::String* BadgeKey();
    TorvoEngine::GameObject* AddChild(TorvoEngine::GameObject* prefab, TorvoEngine::Transform* parent,
                                      TorvoEngine::Vector3 localPosition);
};
