// The part box: a collectible hidden in a level that unlocks a vehicle part type. It builds a small
// preview of the part inside the box; the first collection grants the parts, a reward (doubled while the
// rewarded video's cooldown runs) with one pickup effect per unit, and lifts the preview out; the unlock
// is announced once per box at the next game notification with code 1. Its collected state is stored per
// level under its key.
#pragma once

#include "game/scenery/CollectibleItem.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct AnimationClip;
struct Transform;
} // namespace TorvoEngine

struct PartBox : CollectibleItem
{
    struct CollectedHandler : rt::TypedDelegate<void(PartBox*)>
    {
    };
    struct AnyCollectedHandler : rt::TypedDelegate<void()>
    {
    };

    static constexpr const char* kPreviewRootFormat = "PartBoxPreview_{0}";
    static constexpr const char* kPreviewName = "PartPreview";
    static constexpr const char* kVisualChild = "Visual";
    static constexpr const char* kOldFormatKey = "{0}_partbox_{1}";
    static constexpr const char* kMigratedKey = "{0}_partbox_migrated_{1}";
    static constexpr const char* kKeyMarker = "PartBox";
    static constexpr const char* kOwnNameKey = "Box";
    static constexpr const char* kAnnouncementPrefix = "PartAnnounced_";
    static constexpr const char* kRewardSection = "part_box";
    static constexpr const char* kRewardKey = "reward";
    static constexpr const char* kRewardEvent = "PartBoxReward";
    static constexpr int32_t kRewardType = 7;
    static constexpr int32_t kAnnounceCode = 26;
    static constexpr float kPickupInterval = 0.1f;

    int32_t m_partType;
    int32_t m_partCount;
    rt::Object* m_announcement;
    TorvoEngine::AnimationClip* m_previewClip;
    TorvoEngine::Transform* m_preview;
    TorvoEngine::GameObject* m_previewRoot;
    bool m_announcePending;
    CollectedHandler* m_collected;
    TorvoEngine::GameObject* m_pickupEffect; // the reward pickup effect (set in the scene)
    int32_t m_granted;                       // the reward of the last collection (n)

    static inline AnyCollectedHandler* s_anyCollected = nullptr;
    // The announcement handed over at the last notification with code 1 (the level's HUD shows it).
    static inline rt::Object* s_pendingAnnouncement = nullptr;

    void Ctor() { CollectibleItem::Ctor(); }
    static void add_AnyCollected(AnyCollectedHandler* handler) { rt::EventAdd(s_anyCollected, handler); }
    static void remove_AnyCollected(AnyCollectedHandler* handler) { rt::EventRemove(s_anyCollected, handler); }
    void add_Collected(CollectedHandler* handler) { rt::EventAdd(m_collected, handler); }
    void remove_Collected(CollectedHandler* handler) { rt::EventRemove(m_collected, handler); }
    rt::String* GetAnnouncementKey();
    void Awake();
    void BuildPreview();
    void MigrateOldState();
    rt::String* BuildKeyBody();
    void OnCollectedBody();
    void HandleNotificationBody(int32_t code);
    // The reward of a collection: the configured amount, doubled while the video cooldown runs.
    static int32_t RewardAmount(int32_t configured, bool coolingDown);
    rt::Iterator SpawnPickups(int32_t count);

    static void RegisterClass(rt::Image* image);
};
