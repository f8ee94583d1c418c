/*
 * Runs a part box from scene start to announcement. Awake prepares a hidden preview and carries
 * over state saved under an older key. OnCollectedBody then makes two separate decisions: the
 * stored level state decides on the reward, and m_storedCollected decides on the parts, the
 * preview and the announcement. A due announcement is only noted in m_announcePending, and
 * HandleNotificationBody delivers it later. Progress is filed under the mode text together with
 * the box's key, so a box without a key has no level state of its own.
 */
#include "game/scenery/PartBox.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace part_box
{
constexpr int32_t kLocal = 1;
// False for null and also for an object the engine has destroyed, which a plain pointer test would
// miss.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
rt::String* ModeText()
{
    // Without a session a fixed text stands in, so callers can build keys without a null check.
    if (!GameSession::IsInstantiated())
        return rt::StringNew("");
    return GameSession::get_Instance()->GetMode4TextOrRandom();
}
rt::String* Format2(const char* format, rt::String* a, rt::String* b)
{
    return rt::StringFormat(rt::StringNew(format), {a, b}, true);
}
} // namespace part_box

// A configured 50 gives 50, or 100 during the cooldown. A doubled 2000000000 would be 4000000000
// and is held at 2147483647.
int32_t PartBox::RewardAmount(int32_t configured, bool coolingDown)
{
    // Doubled in 64 bits and held to the int32 range: the amount comes from remote configuration.
    const int64_t amount = static_cast<int64_t>(configured) << (coolingDown ? 1 : 0);
    return amount > INT32_MAX ? INT32_MAX : static_cast<int32_t>(amount);
}

// The key holds the part type and nothing of the box, so boxes of the same type share one
// announcement flag.
rt::String* PartBox::GetAnnouncementKey()
{
    return rt::StringConcat(rt::StringNew(kAnnouncementPrefix), rt::StringNew(vehicle::PartTypeName(m_partType)));
}

// The two steps do not depend on each other: the migration runs even when missing game data ends
// the preview early.
void PartBox::Awake()
{
    BuildPreview();
    MigrateOldState();
}

void PartBox::BuildPreview()
{
    auto* data = rt::As<GameData>(get_GameData());
    if (!part_box::Alive(data) || data->m_partPrefabs == nullptr)
        return;
    for (int32_t i = 0; i < data->m_partPrefabs->get_Count(); ++i)
    {
        BasePart* part = data->m_partPrefabs->get_Item(i);
        if (!part_box::Alive(part) || part->m_partType != m_partType)
            continue;
        // Created at the first match only. Without a matching prefab there is neither root nor
        // preview, and the collection skips that step.
        if (m_previewRoot == nullptr)
            m_previewRoot = rt::NewObject<TE::GameObject>(
                rt::StringFormat(rt::StringNew(kPreviewRootFormat), {rt::StringNew(vehicle::PartTypeName(m_partType))}, true));
        TE::GameObject* visual = part->FindChildObject(kVisualChild);
        if (!part_box::Alive(visual))
            visual = part->get_gameObject();
        auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(visual));
        copy->set_layer(get_gameObject()->get_layer());
        copy->set_name(rt::StringNew(kPreviewName));
        // The parent is set before the local position and rotation, so these are reset relative to
        // the root.
        copy->get_transform()->set_parent(m_previewRoot->get_transform());
        copy->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
        copy->get_transform()->set_localRotation(TE::Quaternion::get_identity());
        if (auto* renderer = copy->GetComponent<TE::Renderer>(); part_box::Alive(renderer))
            renderer->set_enabled(false);
        // The loop does not stop at the first match. If several prefabs have this type, all their
        // copies sit under the one root and the last becomes the preview that is shown.
        m_preview = copy->get_transform();
        if (part_box::Alive(m_previewClip))
        {
            auto* animation = copy->AddComponent<TE::Animation>();
            // The clip must wait for OnCollectedBody, which plays it under the name it is added
            // with here.
            animation->set_playAutomatically(false);
            animation->AddClip(m_previewClip, m_previewClip->get_name());
        }
    }
}

// For mode M and key K the old entry is M_partbox_K. If it exists and M_partbox_migrated_K does
// not, the item is marked collected and its parts are added without a reward. The migrated flag
// then keeps later starts from adding the parts again.
void PartBox::MigrateOldState()
{
    rt::String* key = get_Key();
    if (key == nullptr || rt::StringLength(key) == 0)
        return;
    rt::String* mode = part_box::ModeText();
    rt::String* old = part_box::Format2(kOldFormatKey, mode, key);
    rt::String* migrated = part_box::Format2(kMigratedKey, mode, key);
    if (GameProgress::HasKey(old, part_box::kLocal, nullptr) && !GameProgress::HasKey(migrated, part_box::kLocal, nullptr))
    {
        GameProgress::CollectLevelItem(mode, key, false);
        GameProgress::AddParts(m_partType, m_partCount, false);
        GameProgress::SetBool(migrated, true, part_box::kLocal);
    }
}

// A box named "PartBox 2" under a parent "Shelf" gets the key "Shelf", while one named exactly
// "Box" uses its own name. Both need a parent; any other box is hidden. Boxes with the same key in
// the same mode share their stored state.
rt::String* PartBox::BuildKeyBody()
{
    TE::Transform* parent = get_transform()->get_parent();
    rt::String* name = get_gameObject()->get_name();
    if (part_box::Alive(parent) && rt::StringContains(name, rt::StringNew(kKeyMarker)))
        return parent->get_gameObject()->get_name();
    if (part_box::Alive(parent) && rt::StringEquals(name, rt::StringNew(kOwnNameKey)))
        return name;
    SetHidden(true);
    return rt::StringNew("");
}

void PartBox::OnCollectedBody()
{
    rt::String* mode = part_box::ModeText();
    rt::String* key = get_Key();
    const bool keyed = key != nullptr && rt::StringLength(key) > 0;
    // A state above 1 rules out another reward. At state 1 a reward is still possible, but the
    // item is not marked again without one. A box without a key counts as 0.
    const int32_t stored = keyed ? GameProgress::GetLevelItemState(mode, key) : 0;
    if (stored <= 1)
    {
        const int32_t configured = GameConfiguration::get_IsLoaded()
                                       ? GameConfiguration::GetValue<int32_t>(rt::StringNew(kRewardSection),
                                                                              rt::StringNew(kRewardKey))
                                       : 0;
        // With the configuration not loaded the amount is 0, so no reward is given and a keyed box
        // at state 0 is just marked collected.
        const bool text3 = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->IsText3Matching();
        if (configured >= 1 && !text3)
        {
            if (keyed)
                GameProgress::CollectLevelItem(mode, key, true);
            VideoRewardTimer* timer = Singleton<VideoRewardTimer>::get_Instance();
            const int32_t n = RewardAmount(configured, part_box::Alive(timer) && timer->get_IsCoolingDown());
            m_granted = n;
            GameProgress::AddToStoredCount(n);
            if (ExperienceSystem* experience = Singleton<ExperienceSystem>::get_Instance(); part_box::Alive(experience))
                experience->Award(kRewardType);
            SpawnRewardPrefab();
            AnalyticsReporter::ReportLevelEvent(rt::StringNew(kRewardEvent), n);
            StartCoroutine(SpawnPickups(n));
        }
        else if (stored <= 0 && keyed)
            GameProgress::CollectLevelItem(mode, key, false);
    }
    if (!m_storedCollected)
    {
        GameProgress::AddParts(m_partType, m_partCount, false);
        if (part_box::Alive(m_preview) && part_box::Alive(m_previewRoot))
        {
            TE::Transform* t = get_transform();
            // The preview appears two units from the box against its forward direction; the
            // pickups spawn one unit out, between the two.
            m_previewRoot->get_transform()->set_position(t->get_position() - t->get_forward() * 2.0f);
            if (auto* renderer = m_preview->get_gameObject()->GetComponent<TE::Renderer>(); part_box::Alive(renderer))
                renderer->set_enabled(true);
            auto* animation = m_preview->get_gameObject()->GetComponent<TE::Animation>();
            if (part_box::Alive(animation) && part_box::Alive(m_previewClip))
                animation->Play(m_previewClip->get_name());
        }
        if (m_announcement != nullptr)
            m_announcePending = !GameProgress::GetBool(GetAnnouncementKey(), false, part_box::kLocal, nullptr);
    }
    if (s_anyCollected != nullptr)
        s_anyCollected->Invoke();
    if (m_collected != nullptr)
        m_collected->Invoke(this);
}

// For a count of 3 the effects start about 0, 0.1 and 0.2 seconds in, with no wait after the last.
// The next wait is measured from the current time, so a slow frame delays the rest instead of
// releasing several at once. The spawn point is taken once, before the loop.
rt::Iterator PartBox::SpawnPickups(int32_t count)
{
    if (!part_box::Alive(m_pickupEffect))
        co_return;
    TE::Transform* t = get_transform();
    const TE::Vector3 at = t->get_position() - t->get_forward();
    for (int32_t i = 0; i < count; ++i)
    {
        // Effect i waits i intervals of game time after the first.
        const float until = TE::Time::get_time() + kPickupInterval;
        TE::Object::Instantiate(m_pickupEffect, at, TE::Quaternion::get_identity());
        while (i + 1 < count && TE::Time::get_time() < until)
            co_yield nullptr;
    }
}

void PartBox::HandleNotificationBody(int32_t code)
{
    CollectibleItem::HandleNotificationBody(code);
    if (code != 1 || !m_announcePending)
        return;
    // Set before the event goes out, so its receivers can already read the announcement.
    s_pendingAnnouncement = m_announcement;
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{kAnnounceCode, 0});
    // The flag is saved here and not at collection, so an announcement that was never delivered is
    // not recorded as shown.
    GameProgress::SetBool(GetAnnouncementKey(), true, part_box::kLocal);
    m_announcePending = false;
}

void PartBox::RegisterClass(rt::Image* image)
{
    using B = PartBox;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    // State that arises while the level runs is kept out of serialization; the fields marked
    // Stored are the box's settings.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::RegisterDelegate<CollectedHandler>(image, game::kGameNamespace, "PartBoxCollectedHandler");
    rt::RegisterDelegate<AnyCollectedHandler>(image, game::kGameNamespace, "PartBoxAnyCollectedHandler");
    rt::ClassBuilder<B, CollectibleItem>(image, game::kGameNamespace, "PartBox",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_partType, Stored)
        .TORVO_RT_FIELD(B, m_partCount, Stored)
        .TORVO_RT_FIELD(B, m_announcement, Stored)
        .TORVO_RT_FIELD(B, m_previewClip, Stored)
        .TORVO_RT_FIELD(B, m_preview, P)
        .TORVO_RT_FIELD(B, m_previewRoot, P)
        .TORVO_RT_FIELD(B, m_announcePending, P)
        .TORVO_RT_FIELD(B, m_collected, P)
        .TORVO_RT_FIELD(B, m_pickupEffect, Stored)
        .TORVO_RT_FIELD(B, m_granted, P)
        .TORVO_RT_STATIC_FIELD(B, s_anyCollected, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_pendingAnnouncement, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, add_AnyCollected, St)
        .TORVO_RT_METHOD(B, remove_AnyCollected, St)
        .TORVO_RT_METHOD(B, add_Collected)
        .TORVO_RT_METHOD(B, remove_Collected)
        .TORVO_RT_METHOD(B, GetAnnouncementKey)
        .TORVO_RT_METHOD(B, Awake)
        .method<&B::BuildKeyBody>("BuildKey", V)
        .method<&B::OnCollectedBody>("OnCollected", V)
        .method<&B::HandleNotificationBody>("HandleNotification", V)
        .TORVO_RT_METHOD(B, SpawnPickups);
}
