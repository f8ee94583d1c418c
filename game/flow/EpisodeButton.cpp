/*
 * Sets up one menu button for an episode or a level set and reacts to its press. Start does most
 * of the work in a fixed order: it settles the bundle name, then uses it to ask for a local copy
 * and to find the badge flag, and last writes the star count. OnPressed clears the badge flag,
 * notes which button was pressed and loads the scene. The material taken in Start is handed back
 * in OnDestroy.
 */
#include "game/flow/EpisodeButton.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/ResourceIndexer.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/screens/EpisodeView.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace episode_button
{
rt::String* Str(const char* text)
{
    return rt::StringNew(text);
}

GameData* Data()
{
    return rt::As<GameData>(GameBehaviour::get_GameData());
}

// The stars collected over the set's levels; `starValues` receives the sum of the records' star values.
int32_t StarsOfSet(LevelSetCollection* set, int32_t* starValues)
{
    int32_t stars = 0;
    *starValues = 0;
    // A null set or record list counts as no stars, and null entries are passed over.
    rt::List<LevelSetRecord*>* records = set != nullptr ? set->get_Records() : nullptr;
    for (int32_t i = 0; records != nullptr && i < records->get_Count(); ++i)
        if (LevelSetRecord* record = records->get_Item(i))
        {
            stars += GameSession::StarsOf(record->get_LevelName());
            *starValues += record->get_StarValue();
        }
    return stars;
}
} // namespace episode_button

using episode_button::Str;

void EpisodeButton::Ctor()
{
    m_kind = kKindEpisode;
    m_bundleName = Str("");
    MonoBehaviour::Ctor();
}

// The key varies with the bundle name alone, so buttons of one bundle share their badge flag, and
// the name has to be settled before this is called.
rt::String* EpisodeButton::BadgeKey()
{
    return rt::StringConcat(m_bundleName, Str(kBadgeSuffix));
}

TE::GameObject* EpisodeButton::AddChild(TE::GameObject* prefab, TE::Transform* parent,
                                        TE::Vector3 localPosition)
{
    auto* instance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    TE::Transform* transform = TE::Deref(instance)->get_transform();
    // Parent first: the local position is relative to it, and parenting afterwards would change
    // what the position means.
    transform->set_parent(parent);
    transform->set_localPosition(localPosition);
    return instance;
}

int32_t EpisodeButton::AdjustedEpisodeStars(int32_t levelCount, bool firstBonusFlag, bool secondBonusFlag)
{
    // Three stars a level, less 45 for a flag once the total reaches 90. With 45 levels (135) one
    // flag gives 90 and both give 45; with 30 levels (90) both flags still take off only 45; with
    // 20 levels (60) nothing is taken off.
    int32_t n = 3 * levelCount;
    if (firstBonusFlag && n >= 90)
        n -= n < 135 || !secondBonusFlag ? 45 : 90;
    else if (!firstBonusFlag && n >= 90 && secondBonusFlag)
        n -= 45;
    return n;
}

bool EpisodeButton::CountStars(int32_t* collected, int32_t* available)
{
    GameData* data = episode_button::Data();
    switch (m_kind)
    {
    case kKindSetA:
    {
        // Filled only because StarsOfSet needs somewhere to write; this kind's total is 3 per
        // record instead.
        int32_t starValues = 0;
        LevelSetCollection* set = TE::Deref(data)->get_SetA();
        *collected = episode_button::StarsOfSet(set, &starValues);
        *available = 3 * (set != nullptr ? set->get_Records()->get_Count() : 0);
        return true;
    }
    // Here the total is the sum of the records' own star values, written straight into the output.
    case kKindSetB:
        *collected = episode_button::StarsOfSet(TE::Deref(data)->get_SetB(), available);
        return true;
    case kKindEpisode:
    {
        rt::List<EpisodeRecord*>* episodes = TE::Deref(data)->get_Episodes();
        EpisodeRecord* episode = TE::Deref(episodes)->get_Item(m_episodeIndex);
        rt::List<LevelReference*>* levels = TE::Deref(episode)->get_Levels();
        int32_t stars = 0;
        for (int32_t i = 0; levels != nullptr && i < levels->get_Count(); ++i)
            stars += GameSession::StarsOf(TE::Deref(levels->get_Item(i))->get_LevelName());
        *collected = stars;
        *available = AdjustedEpisodeStars(levels != nullptr ? levels->get_Count() : 0, m_firstBonusFlag,
                                          m_secondBonusFlag);
        return true;
    }
    // Neither output is written here, which is why Start sets both to 0 before the call.
    default:
        return false;
    }
}

void EpisodeButton::Start()
{
    // A name already filled in is kept; otherwise the kind decides. With no name and another kind
    // the button gets no overlay, badge, tint or count.
    if (rt::StringToUtf8(m_bundleName).empty())
    {
        switch (m_kind)
        {
        case kKindEpisode:
            m_bundleName = GameAssetBundleManager::GetEpisodeBundleName(m_episodeIndex);
            break;
        case kKindSetB:
            m_bundleName = Str(kSetBBundle);
            break;
        case kKindSetA:
            m_bundleName = Str(kSetABundle);
            break;
        default:
            return;
        }
    }
    TE::Transform* self = get_transform();
    if (TE::Object::op_Implicit(m_overlayPrefab))
    {
        TE::GameObject* overlay = AddChild(m_overlayPrefab, self, TE::Vector3{0.0f, kOverlayOffsetY, 0.0f});
        if (auto* refresh = overlay->GetComponent<EpisodeOverlay>(); TE::Object::op_Implicit(refresh))
            refresh->Refresh(false);
    }
    // With no local copy and no m_missingPrefab set, the button keeps its PressButton and merely
    // goes without a badge.
    const bool hasLocalCopy = GameAssetBundleManager::HasLocalCopy(m_bundleName);
    if (!hasLocalCopy && TE::Object::op_Implicit(m_missingPrefab))
    {
        // Content that is not on the device cannot be pressed.
        if (auto* press = GetComponent<PressButton>(); TE::Object::op_Implicit(press))
            TE::Object::DestroyImmediate(press);
        AddChild(m_missingPrefab, self, TE::Vector3{0.0f, kOverlayOffsetY, 0.0f});
        for (int32_t i = 0; m_hideWhenMissing != nullptr && i < m_hideWhenMissing->Length(); ++i)
            if (TE::GameObject* hidden = (*m_hideWhenMissing)[i]; TE::Object::op_Implicit(hidden))
                hidden->SetActive(false);
    }
    // The badge field ends holding the shown badge, or null when none shows.
    TE::GameObject* badge = nullptr;
    // The flag defaults to true, so a bundle with nothing stored yet gets its badge, provided
    // there is a local copy and an anchor child to hold it.
    if (TE::Object::op_Implicit(m_badgePrefab) && hasLocalCopy &&
        GameProgress::GetBool(BadgeKey(), true, kProgressStore, nullptr))
        if (TE::Transform* anchor = self->Find(Str(kBadgeAnchorName)); TE::Object::op_Implicit(anchor))
            badge = AddChild(m_badgePrefab, anchor, TE::Vector3{});
    m_badgePrefab = badge;
    if (TE::Transform* body = self->Find(Str(kBodyName)); TE::Object::op_Implicit(body))
    {
        m_material = TE::Deref(body->GetComponent<TE::Renderer>())->get_material();
        TE::Deref(m_material)->set_color(m_tint);
        // The returned index is not used; the call pairs with Release in OnDestroy, so keep the
        // two together.
        ResourceIndexer::GetIndex(m_material);
    }
    int32_t collected = 0, available = 0;
    CountStars(&collected, &available);
    if (TE::Transform* counter = self->Find(Str(kCounterName)); TE::Object::op_Implicit(counter))
    {
        const std::string text = std::to_string(collected) + kCounterSeparator + std::to_string(available);
        TE::Deref(counter->GetComponent<TE::TextMesh>())->set_text(Str(text.c_str()));
    }
}

void EpisodeButton::OnPressed(rt::String* sceneName)
{
    // After Start this field is the badge instance, so the flag is cleared only if the badge was
    // really shown; a button pressed without one leaves the flag as it is.
    if (TE::Object::op_Implicit(m_badgePrefab))
        GameProgress::SetBool(BadgeKey(), false, kProgressStore);
    // Stored before the scene load is requested, so it does not depend on this button outliving
    // its scene.
    UserSettings::SetString(Str(kLastPressedKey), get_gameObject()->get_name());
    TE::Deref(GameSession::get_Instance())->LoadNamedScene(sceneName, true);
}

void EpisodeButton::OnDestroy()
{
    // The indexer may already be gone when objects are torn down, and the release is skipped then.
    if (ResourceIndexer::Exists())
        ResourceIndexer::Release(m_material);
}

void EpisodeButton::RegisterClass(rt::Image* image)
{
    using B = EpisodeButton;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Of the fields, m_material alone is marked NotSerialized, as Start takes it afresh from the
    // body's renderer.
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "EpisodeButton",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_tint, P)
        .TORVO_RT_FIELD(B, m_kind, P)
        .TORVO_RT_FIELD(B, m_episodeIndex, P)
        .TORVO_RT_FIELD(B, m_badgePrefab, P)
        .TORVO_RT_FIELD(B, m_overlayPrefab, P)
        .TORVO_RT_FIELD(B, m_missingPrefab, P)
        .TORVO_RT_FIELD(B, m_firstBonusFlag, P)
        .TORVO_RT_FIELD(B, m_secondBonusFlag, P)
        .TORVO_RT_FIELD(B, m_hideWhenMissing, P)
        .TORVO_RT_FIELD(B, m_bundleName, P)
        .TORVO_RT_FIELD(B, m_material, P | rt::FieldAttr::NotSerialized)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, OnPressed)
        .TORVO_RT_METHOD(B, get_EpisodeIndex);
}
