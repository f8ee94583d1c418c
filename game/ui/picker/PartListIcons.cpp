// The custom part picker's icon states: the locked look from the material registry, and the frames'
// new badges and featured markers in their badge holder.
#include <algorithm>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/level/ResourceIndexer.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/FeaturedPartProvider.h"
#include "game/ui/GameData.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/RenderUtil.h"
#include "game/ui/VisibilityNotifier.h"
#include "game/ui/picker/FeaturedPartMode.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/ui/picker/PickerFrameEffect.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Finds a material by name, not by identity, among the first count entries, and returns -1 when
// there is none. Null lists, null names in the list's gaps and a count beyond the list's end are
// all harmless: with count 5 and 3 entries the search stops after index 2.
int32_t IndexByName(rt::List<TE::Material*>* list, rt::String* name, int32_t count)
{
    for (int32_t i = 0; list != nullptr && i < count && i < list->get_Count(); ++i)
        if (TE::Material* entry = list->get_Item(i); TE::Object::op_Implicit(entry) && rt::StringEquals(entry->get_name(), name))
            return i;
    return -1;
}
} // namespace

// The way back from a locked or dimmed look: GetLockedMaterial and GetDimmedMaterial note the
// original under the replacement's name. A material with no note is returned unchanged, so
// restoring a frame that was never altered does nothing.
TE::Material* PartListScreen::GetSourceMaterial(TE::Material* material)
{
    TE::Material* source = nullptr;
    if (m_sourceMaterials != nullptr && TE::Object::op_Implicit(material) &&
        m_sourceMaterials->TryGetValue(material->get_name(), &source))
        return source;
    return material;
}

// A material counts as disabled when the registry's disabled list holds its name or when the name
// contains kDisabledFragment. The second test also works while no registry exists.
bool PartListScreen::IsDisabledMaterial(TE::Material* material)
{
    if (!TE::Object::op_Implicit(material))
        return false;
    rt::String* name = material->get_name();
    ResourceIndexer* registry = ResourceIndexer::Exists() ? ResourceIndexer::get_Instance() : nullptr;
    rt::List<TE::Material*>* disabled = registry != nullptr ? registry->get_DisabledMaterials() : nullptr;
    if (IndexByName(disabled, name, disabled != nullptr ? disabled->get_Count() : 0) >= 0)
        return true;
    return rt::StringContains(name, rt::StringNew(kDisabledFragment));
}

// The registry's base, active and disabled lists run in parallel: a material found at index 2 of
// the base or active list takes entry 2 of the disabled list. An unknown material, a missing
// registry or a disabled list that is too short leaves the default locked material.
TE::Material* PartListScreen::GetLockedMaterial(TE::Material* material)
{
    ResourceIndexer* registry = ResourceIndexer::Exists() ? ResourceIndexer::get_Instance() : nullptr;
    TE::Material* locked = m_defaultLockedMaterial;
    if (registry != nullptr && TE::Object::op_Implicit(material))
    {
        rt::String* name = material->get_name();
        rt::List<TE::Material*>* base = registry->get_BaseMaterials();
        rt::List<TE::Material*>* active = registry->get_ActiveMaterials();
        rt::List<TE::Material*>* disabled = registry->get_DisabledMaterials();
        const int32_t baseCount = base != nullptr ? base->get_Count() : 0;
        int32_t index = IndexByName(base, name, baseCount);
        // The active list is searched over as many entries as the base list has, and no further than
        // its own end.
        if (index < 0)
            index = IndexByName(active, name, baseCount);
        if (index >= 0 && disabled != nullptr && index < disabled->get_Count())
            locked = disabled->get_Item(index);
    }
    // Notes the original so that unlocking can find it. An entry already there is kept, so a later
    // call does not replace the source first noted.
    if (TE::Object::op_Implicit(locked) && m_sourceMaterials != nullptr && !m_sourceMaterials->ContainsKey(locked->get_name()))
        m_sourceMaterials->set_Item(locked->get_name(), material);
    return locked;
}

// The holder has room for one child, so a badge and a marker cannot share it: whichever comes
// first stays, and the second call returns null. Null also means a missing frame, prefab or
// holder, so callers must check the result.
TE::GameObject* PartListScreen::AddToBadgeHolder(TE::GameObject* frame, TE::GameObject* prefab, const char* name)
{
    if (!TE::Object::op_Implicit(frame) || !TE::Object::op_Implicit(prefab))
        return nullptr;
    TE::Transform* holder = frame->get_transform()->Find(rt::StringNew(kBadgeHolderName));
    if (!TE::Object::op_Implicit(holder) || holder->get_childCount() > 0)
        return nullptr;
    auto* badge = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    // Parented without keeping the world position, then set to the holder's origin, so that the
    // badge follows the frame's own scale and place.
    badge->get_transform()->SetParent(holder, false);
    badge->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    // RemoveFromBadgeHolder and IsUntinted know a badge by this name, so the instantiated object's
    // own name has to go.
    badge->set_name(rt::StringNew(name));
    if (rt::StringLength(m_sortingLayerName) > 0)
        RenderUtil::SetSortingLayerRecursive(badge, m_sortingLayerName);
    return badge;
}

TE::GameObject* PartListScreen::AddNewBadge(TE::GameObject* frame)
{
    return AddToBadgeHolder(frame, m_newBadgePrefab, kNewBadgeName);
}

TE::GameObject* PartListScreen::AddFeaturedMarker(TE::GameObject* frame)
{
    return AddToBadgeHolder(frame, m_featuredMarkerPrefab, kFeaturedMarkerName);
}

// Removes the children with the given name and leaves others alone, so clearing a new badge does
// not take a featured marker with it.
void PartListScreen::RemoveFromBadgeHolder(TE::GameObject* frame, const char* name)
{
    if (!TE::Object::op_Implicit(frame))
        return;
    TE::Transform* holder = frame->get_transform()->Find(rt::StringNew(kBadgeHolderName));
    if (!TE::Object::op_Implicit(holder))
        return;
    rt::String* wanted = rt::StringNew(name);
    // From the last child back, so that a detached child's place needs no second look.
    for (int32_t i = holder->get_childCount() - 1; i >= 0; --i)
    {
        TE::GameObject* child = holder->GetChild(i)->get_gameObject();
        if (!rt::StringEquals(child->get_name(), wanted))
            continue;
        // AddToBadgeHolder refuses a holder with children, so without the detaching a new badge
        // could not be added in the same frame.
        child->get_transform()->SetParent(nullptr); // out of the holder at once; destroyed at frame end
        TE::Object::Destroy(child);
    }
}

void PartListScreen::RemoveNewBadge(TE::GameObject* frame)
{
    RemoveFromBadgeHolder(frame, kNewBadgeName);
}

void PartListScreen::RemoveFeaturedMarker(TE::GameObject* frame)
{
    RemoveFromBadgeHolder(frame, kFeaturedMarkerName);
}

// Gives the name of the variant to mark, or null when nothing is to be marked. With a level
// controller present, the level must be in FeaturedPartMode; without one, that test is skipped.
// The local progress flag must be set in either case, and the provider must already exist, as it
// is not made here.
rt::String* PartListScreen::FeaturedPartName()
{
    if (TE::MonoBehaviour* controller = GameBehaviour::get_LevelController();
        TE::Object::op_Implicit(controller))
    {
        auto* level = rt::As<LevelManager>(controller);
        if (level == nullptr || rt::As<FeaturedPartMode>(level->get_GameModeData()) == nullptr)
            return nullptr;
    }
    if (!GameProgress::GetBool(rt::StringNew(FeaturedPartMode::kEnabledKey), false, GameProgress::kLocal,
                               nullptr))
        return nullptr;
    if (!FeaturedPartProvider::IsInstantiated())
        return nullptr;
    BasePart* current = FeaturedPartProvider::get_Instance()->get_CurrentPart();
    return TE::Object::op_Implicit(current) ? current->get_name() : nullptr;
}

// Compares names, so a variant counts as featured even when it is not the same object as the
// provider's part. A null featured name matches nothing.
bool PartListScreen::IsFeatured(BasePart* variant, rt::String* featuredName)
{
    return featuredName != nullptr && TE::Object::op_Implicit(variant) &&
           rt::StringEquals(featuredName, variant->get_name());
}

bool PartListScreen::IsFeaturedPart(BasePart* variant)
{
    return TE::Object::op_Implicit(variant) && IsFeatured(variant, FeaturedPartName());
}

// Stops at the first variant that is still new; empty slots are passed over.
bool PartListScreen::PartGroup::HasNewVariants()
{
    for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
        for (int32_t c = 0; c < TierCount(tier); ++c)
            if (BasePart* variant = GetVariant(tier, c); TE::Object::op_Implicit(variant) && CollectibleProgress::IsNew(variant))
                return true;
    return false;
}

// Dimmed copies are made once per material name and then reused, so frames with the same material
// share one copy. The original is never tinted, since other objects may be using it.
TE::Material* PartListScreen::GetDimmedMaterial(TE::Material* material)
{
    if (!TE::Object::op_Implicit(material) || m_dimmedMaterials == nullptr)
        return material;
    rt::String* name = material->get_name();
    TE::Material* dimmed = nullptr;
    if (m_dimmedMaterials->TryGetValue(name, &dimmed))
        return dimmed;
    dimmed = rt::NewObject<TE::Material>(material);
    // The registration is paired with the release in OnDestroy.
    if (ResourceIndexer::Exists())
        ResourceIndexer::get_Instance()->RegisterMaterialCopy(dimmed);
    // The tint depends on the incoming material, so a locked frame is dimmed with its own tint and
    // still looks different from an unlocked one.
    dimmed->set_color(IsDisabledMaterial(material) ? m_dimTintDisabled : m_dimTint);
    m_dimmedMaterials->set_Item(name, dimmed);
    if (m_sourceMaterials != nullptr && !m_sourceMaterials->ContainsKey(name))
        m_sourceMaterials->set_Item(dimmed->get_name(), material);
    return dimmed;
}

// Badges, markers and the untinted overlay keep their own materials when the frame around them is
// locked or dimmed.
bool PartListScreen::IsUntinted(TE::GameObject* object)
{
    rt::String* name = object->get_name();
    for (const char* untinted : {kNewBadgeName, kFeaturedMarkerName, kUntintedOverlayName})
        if (rt::StringEquals(name, rt::StringNew(untinted)))
            return true;
    return false;
}

void PartListScreen::SetLocked(TE::GameObject* frame, bool locked)
{
    if (!TE::Object::op_Implicit(frame))
        return;
    // Inactive children are included, so that parts switched off now have the right look when they
    // are switched on later.
    rt::Array<TE::Renderer*>* renderers = frame->GetComponentsInChildren<TE::Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
    {
        TE::Renderer* renderer = (*renderers)[i];
        if (!TE::Object::op_Implicit(renderer) || IsUntinted(renderer->get_gameObject()))
            continue;
        TE::Material* shared = renderer->get_sharedMaterial();
        if (locked)
        {
            // An already disabled material is left as it is. Looking it up again could swap it for
            // the default locked one, so repeated calls with locked set to true keep the first
            // result.
            if (!IsDisabledMaterial(shared))
                renderer->set_sharedMaterial(GetLockedMaterial(shared));
        }
        else
            renderer->set_sharedMaterial(GetSourceMaterial(shared));
    }
}

// Dims or restores the active children's renderers. Restoring goes through GetSourceMaterial, the
// same path that unlocking uses.
void PartListScreen::SetDimmed(TE::GameObject* frame, bool dimmed)
{
    if (!TE::Object::op_Implicit(frame))
        return;
    rt::Array<TE::Renderer*>* renderers = frame->GetComponentsInChildren<TE::Renderer>(false);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
    {
        TE::Renderer* renderer = (*renderers)[i];
        if (!TE::Object::op_Implicit(renderer) || IsUntinted(renderer->get_gameObject()))
            continue;
        TE::Material* shared = renderer->get_sharedMaterial();
        renderer->set_sharedMaterial(dimmed ? GetDimmedMaterial(shared) : GetSourceMaterial(shared));
    }
}

// Walks all tiers of the group, dims the frames with other names and restores the one named. The
// chosen frame also loses its new badge and its entry in m_markerByIcon. A name that matches no
// frame leaves the whole group dimmed.
void PartListScreen::PartGroup::HighlightSelected(rt::String* name)
{
    PartListScreen* picker = s_owner;
    if (picker == nullptr)
        return;
    for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
    {
        rt::List<TE::GameObject*>* icons = nullptr;
        if (!m_icons->TryGetValue(tier, &icons) || icons == nullptr)
            continue;
        for (int32_t i = 0; i < icons->get_Count(); ++i)
        {
            TE::GameObject* frame = icons->get_Item(i);
            if (!TE::Object::op_Implicit(frame))
                continue;
            if (!rt::StringEquals(frame->get_name(), name))
            {
                picker->SetDimmed(frame, true);
                continue;
            }
            picker->SetDimmed(frame, false);
            PartListScreen::RemoveNewBadge(frame);
            TE::GameObject* marker = nullptr;
            if (picker->m_markerByIcon != nullptr && picker->m_markerByIcon->TryGetValue(frame, &marker))
            {
                if (TE::Object::op_Implicit(marker))
                    TE::Object::Destroy(marker);
                // The entry goes even when the marker was already destroyed, so the map keeps no
                // dead marker for this frame.
                picker->m_markerByIcon->Remove(frame);
            }
        }
    }
}

// True means that the part type has a group, not that a frame with the name was found.
bool PartListScreen::HighlightVariant(int32_t partType, rt::String* variantName)
{
    PartGroup* group = nullptr;
    if (m_groups == nullptr || !m_groups->TryGetValue(partType, &group) || group == nullptr)
        return false;
    group->HighlightSelected(variantName);
    return true;
}

// Finds the chosen frame, takes the effect prefab of its tier and places it at the frame. Tier 0
// has no effect, and tiers 3 and 4 share one. Returns null when there is no frame, prefab or game
// data.
TE::GameObject* PartListScreen::PartGroup::PlayRarityEffect(rt::String* name)
{
    PartListScreen* picker = s_owner;
    GameData* data = picker != nullptr ? picker->m_gameData : nullptr;
    if (data == nullptr || m_icons == nullptr)
        return nullptr;
    // The first frame of that name, the tiers in the order the group made them.
    TE::GameObject* frame = nullptr;
    int32_t tier = -1;
    for (auto entry : *m_icons)
    {
        // The condition on frame ends the search at the first match; the outer loop then notes its
        // tier and stops.
        for (int32_t i = 0; frame == nullptr && entry.Value != nullptr && i < entry.Value->get_Count(); ++i)
            if (TE::GameObject* icon = entry.Value->get_Item(i);
                TE::Object::op_Implicit(icon) && rt::StringEquals(icon->get_name(), name))
                frame = icon;
        if (frame != nullptr)
        {
            tier = entry.Key;
            break;
        }
    }
    TE::GameObject* prefab = tier == 1   ? data->m_rarityEffectTier1
                             : tier == 2 ? data->m_rarityEffectTier2
                             : tier == 3 || tier == 4 ? data->m_rarityEffectTier3
                                                      : nullptr;
    if (frame == nullptr || !TE::Object::op_Implicit(prefab))
        return nullptr;
    // Moved by -1 in z from the frame, so a frame at z 5 gets its effect at z 4.
    const TE::Vector3 at = frame->get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, -1.0f};
    auto* effect = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab, at, TE::Quaternion::get_identity()));
    if (!TE::Object::op_Implicit(effect))
        return nullptr;
    auto* frameRenderer = rt::As<TE::Renderer>(frame->GetComponent<TE::Renderer>());
    // The effect takes the frame's layer and, where the frame has a renderer, its sorting layer,
    // so that it is drawn along with the frame; the sorting order 1 is set either way.
    LayerUtil::SetLayerRecursive(effect, frame->get_layer(), true);
    LayerUtil::SetSortingOrderRecursive(effect, 1, true);
    if (TE::Object::op_Implicit(frameRenderer))
    {
        LayerUtil::SetSortingLayerRecursive(effect, frameRenderer->get_sortingLayerName(), true);
        if (auto* own = rt::As<TE::Renderer>(effect->GetComponent<TE::Renderer>()); TE::Object::op_Implicit(own))
            own->set_sortingLayerID(frameRenderer->get_sortingLayerID());
    }
    // The effect removes itself after its particle system's current time plus start lifetime.
    // Without a particle system on its root the delay stays 0, and the effect is gone at the end
    // of the frame.
    float lifetime = 0.0f;
    if (auto* particles = rt::As<TE::ParticleSystem>(effect->GetComponent<TE::ParticleSystem>());
        TE::Object::op_Implicit(particles))
        lifetime = particles->get_time() + particles->get_startLifetime();
    TE::Object::Destroy(effect, lifetime);
    return effect;
}

// Turns a tag into the case number used by PlaySelectSounds: 0, 1 or 2 by its place in the array,
// so the array's order and that switch must change together. Empty and unknown tags give -1.
int32_t PartListScreen::PartGroup::SoundTagIndex(rt::String* tag)
{
    if (rt::StringLength(tag) == 0)
        return -1;
    const std::string text = rt::StringToUtf8(tag);
    const char* const tags[] = {kSoundTagA, kSoundTagList, kSoundTagB};
    for (int32_t i = 0; i < 3; ++i)
        if (text == tags[i])
            return i;
    return -1;
}

// Plays one sound for each known tag of each variant with this name and returns how many were
// really spawned. A variant with two known tags and one unknown one gives 2 if both sounds start.
int32_t PartListScreen::PartGroup::PlaySelectSounds(rt::String* name)
{
    PartListScreen* picker = s_owner;
    GameData* data = picker != nullptr ? picker->m_gameData : nullptr;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data == nullptr || m_variants == nullptr || !TE::Object::op_Implicit(audio))
        return 0;
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    // Sounds are placed at the main camera, so they are heard at the listener's view rather than
    // out at the board; without a camera the default position is used.
    const TE::Vector3 at = TE::Object::op_Implicit(camera) ? camera->get_transform()->get_position() : TE::Vector3{};
    int32_t played = 0;
    for (auto entry : *m_variants)
        for (int32_t i = 0; entry.Value != nullptr && i < entry.Value->get_Count(); ++i)
        {
            BasePart* variant = entry.Value->get_Item(i);
            if (!TE::Object::op_Implicit(variant) || !rt::StringEquals(variant->get_name(), name) ||
                variant->m_tags == nullptr)
                continue;
            for (int32_t t = 0; t < variant->m_tags->get_Count(); ++t)
            {
                TE::GameObject* sound = nullptr;
                switch (SoundTagIndex(variant->m_tags->get_Item(t)))
                {
                case 0:
                    sound = audio->SpawnAudioSourceAt(data->m_partTagSoundA, at);
                    break;
                case 1:
                    sound = audio->SpawnRandomAt(data->m_partTagSoundList, at);
                    break;
                case 2:
                    sound = audio->SpawnAudioSourceAt(data->m_partTagSoundB, at);
                    break;
                default:
                    // Continues the loop over the tags, so an unknown tag skips the count below.
                    continue;
                }
                played += sound != nullptr ? 1 : 0;
            }
        }
    return played;
}

// The result tells whether the part type has a group; a group that plays no effect still gives
// true.
bool PartListScreen::PlayRarityEffect(int32_t partType, rt::String* variantName)
{
    PartGroup* group = nullptr;
    if (m_groups == nullptr || !m_groups->TryGetValue(partType, &group) || group == nullptr)
        return false;
    group->PlayRarityEffect(variantName);
    return true;
}

// As with the effect, true says nothing about whether a sound was played; the group's count is
// dropped.
bool PartListScreen::PlaySelectSounds(int32_t partType, rt::String* variantName)
{
    PartGroup* group = nullptr;
    if (m_groups == nullptr || !m_groups->TryGetValue(partType, &group) || group == nullptr)
        return false;
    group->PlaySelectSounds(variantName);
    return true;
}

// Ties one frame to its tier and column. The variant itself is not kept but looked up through the
// group at every use.
void PickerSlotBinding::Ctor(PartListScreen::PartGroup* group, int32_t tier, int32_t column,
                             TE::GameObject* frame, TE::GameObject* picture, PickerFrameEffect* effect)
{
    m_group = group;
    m_tier = tier;
    m_column = column;
    m_frame = frame;
    m_picture = picture;
    m_effect = effect;
}

// Switches the effect component alone and leaves the frame and its picture as they are.
void PickerSlotBinding::SetFrameEffectEnabled(bool visible)
{
    if (TE::Object::op_Implicit(m_effect))
        m_effect->set_enabled(visible);
}

// Brings one frame in line with the stored progress when it is enabled. The order matters: the
// featured marker comes before the new badge because the holder takes one child, and the locking
// comes before the highlight because unlocking restores the source materials and would undo the
// dimming.
void PickerSlotBinding::RefreshIcon(bool enabled)
{
    PartListScreen* picker = PartListScreen::PartGroup::s_owner;
    if (!enabled || m_group == nullptr || picker == nullptr || !TE::Object::op_Implicit(m_frame))
        return;
    BasePart* variant = m_group->GetVariant(m_tier, m_column);
    if (!TE::Object::op_Implicit(variant))
        return;
    if (PartListScreen::IsFeaturedPart(variant))
        picker->AddFeaturedMarker(m_frame);
    else
        PartListScreen::RemoveFeaturedMarker(m_frame);
    // Tier 0 variants need no collecting, so they get the featured marker or lose it and skip the
    // lock, highlight and badge steps.
    if (m_tier == 0)
        return;
    const bool collected = CollectibleProgress::IsCollected(variant);
    picker->SetLocked(m_frame, !collected);
    // The collider goes off with the lock, so an uncollected frame takes no presses.
    if (auto* collider = rt::As<TE::Collider>(m_frame->GetComponent<TE::Collider>()); TE::Object::op_Implicit(collider))
        collider->set_enabled(collected);
    if (TE::Object::op_Implicit(m_effect))
        m_effect->set_enabled(collected);
    // Tier 4 hides its picture until the variant is collected and shows the overlay in its place;
    // the two are always set to opposite states.
    if (m_tier == 4)
    {
        if (TE::Object::op_Implicit(m_picture))
            m_picture->SetActive(collected);
        if (TE::Transform* overlay = m_frame->get_transform()->Find(rt::StringNew(kTier4OverlayName));
            TE::Object::op_Implicit(overlay))
            overlay->get_gameObject()->SetActive(!collected);
    }
    // The highlight is worked out again for the whole group, not just this frame, from the
    // selection in CollectibleProgress. With no valid selected part it is left as it was.
    const int32_t type = m_group->get_PartType();
    if (picker->m_gameData != nullptr)
        if (BasePart* selected = picker->m_gameData->GetPart(type, CollectibleProgress::GetSelectedCustomPart(type));
            TE::Object::op_Implicit(selected))
            m_group->HighlightSelected(selected->get_name());
    // AddNewBadge returns null when the holder is taken, by the featured marker or by an earlier
    // badge, so m_newBadges gets an entry only for a badge made now.
    if (!CollectibleProgress::IsNew(variant))
        PartListScreen::RemoveNewBadge(m_frame);
    else if (TE::GameObject* badge = picker->AddNewBadge(m_frame); badge != nullptr && picker->m_newBadges != nullptr)
        picker->m_newBadges->Add(badge);
}

// Becoming visible clears the variant's new flag in the progress but leaves the badge on the
// frame, so the player still sees it; the next RefreshIcon takes it away.
void PickerSlotBinding::MarkBadgeSeen(bool visible)
{
    if (!visible || m_group == nullptr)
        return;
    if (BasePart* variant = m_group->GetVariant(m_tier, m_column); TE::Object::op_Implicit(variant))
        CollectibleProgress::SetNew(variant, false);
}

void PickerSlotBinding::RegisterClass(rt::Image* image)
{
    using B = PickerSlotBinding;
    // The binding is made at run time for a live frame, so none of its fields are serialized.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B>(image, game::kGameNamespace, "PickerSlotBinding")
        .TORVO_RT_FIELD(B, m_group, H)
        .TORVO_RT_FIELD(B, m_tier, H)
        .TORVO_RT_FIELD(B, m_column, H)
        .TORVO_RT_FIELD(B, m_frame, H)
        .TORVO_RT_FIELD(B, m_picture, H)
        .TORVO_RT_FIELD(B, m_effect, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, RefreshIcon)
        .TORVO_RT_METHOD(B, SetFrameEffectEnabled)
        .TORVO_RT_METHOD(B, MarkBadgeSeen);
}

// Gives the dimmed copies back to the registry that GetDimmedMaterial registered them with.
// Without a registry or a map there is nothing to release.
void PartListScreen::OnDestroy()
{
    if (!ResourceIndexer::Exists() || m_dimmedMaterials == nullptr)
        return;
    ResourceIndexer* registry = ResourceIndexer::get_Instance();
    // The copies are gathered first, so that the registry is called after the walk over the map
    // has ended.
    rt::List<TE::Material*>* copies = rt::NewObject<rt::List<TE::Material*>>();
    for (auto entry : *m_dimmedMaterials)
        copies->Add(entry.Value);
    // Copies that are already destroyed are passed over.
    for (int32_t i = 0; i < copies->get_Count(); ++i)
        if (TE::Object::op_Implicit(copies->get_Item(i)))
            registry->ReleaseIndex(copies->get_Item(i));
}
