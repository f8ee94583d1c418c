/*
 * Announces achievements by filling a panel with an icon and a title and playing its animation.
 * Start finds the panel's parts once and keeps them in fields, where a part that was not found
 * stays null and is skipped later. Show looks up the definition, chooses between the sprite and
 * the texture renderer, writes the title, plays the clip and starts ReleaseIcon, which frees a
 * texture icon after the clip. ShowAllAchievements runs Show over a copy of the defined keys.
 * Start has to run before the first Show, or there is nothing to fill.
 */
#include "game/level/AchievementPopup.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/level/KeyedDataTable.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace achievement_popup
{
// Turns an object that fails the engine's own bool conversion into a plain nullptr, so that
// callers can go on with an ordinary pointer test.
template <class T> T* Live(T* object)
{
    return TE::Object::op_Implicit(object) ? object : nullptr;
}

// The child at the path below the transform, or null.
TE::Transform* Child(TE::Transform* root, const char* path)
{
    return Live(root->Find(rt::StringNew(path)));
}

// Gives null when the table's singleton is absent. Show treats that as an error, while
// ShowAllAchievements simply has nothing to show.
rt::Dictionary<rt::String*, AchievementDefinition*>* Definitions()
{
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    return TE::Object::RtIsNull(table) ? nullptr : table->get_Definitions();
}
} // namespace achievement_popup

void AchievementPopup::Ctor()
{
    MonoBehaviour::Ctor();
    m_panel = nullptr;
    m_iconTextureRenderer = nullptr;
    m_titleText = nullptr;
    m_titleLocalizer = nullptr;
    m_iconSprite = nullptr;
    m_iconSprites = nullptr;
    m_shownId = nullptr;
    m_showCount = 0;
}

void AchievementPopup::Start()
{
    TE::Transform* root = get_transform();
    if (TE::Transform* panel = achievement_popup::Child(root, kPanelName))
        m_panel = panel->get_gameObject();
    if (TE::Transform* texture = achievement_popup::Child(root, kTextureName))
        m_iconTextureRenderer = achievement_popup::Live(texture->GetComponent<TE::Renderer>());
    // The text and its localizer are two components of the same child, and either may be missing
    // without the other.
    if (TE::Transform* title = achievement_popup::Child(root, kTitleName))
    {
        m_titleText = achievement_popup::Live(title->GetComponent<TE::TextMesh>());
        m_titleLocalizer = achievement_popup::Live(title->GetComponent<TextMeshHelper>());
    }
    if (TE::Transform* sprite = achievement_popup::Child(root, kSpritePath))
        m_iconSprite = achievement_popup::Live(sprite->GetComponent<TE::SpriteRenderer>());
    if (achievement_popup::Live(m_panel) != nullptr)
        m_panel->get_transform()->set_localPosition(TE::Vector3{0.0f, kPanelHeight, kPanelDepth});
    // No icon is drawn before the first show. The panel waits where its show starts and ends, seen by the
    // popup's camera alone: placed at that height in the world, beside the scenes, a scene camera of a 4:3
    // window saw its lower edge at the top of the view, the title's placeholder and all. Show switches on the
    // renderer that has the icon.
    if (m_iconTextureRenderer != nullptr)
        m_iconTextureRenderer->set_enabled(false);
    if (m_iconSprite != nullptr)
        m_iconSprite->set_enabled(false);
    // The cached pointers refer to children of this object, so keeping it across scene loads keeps
    // them usable as well.
    TE::Object::DontDestroyOnLoad(get_gameObject());
}

// Whatever can raise for a missing table or key comes before m_shownId and m_showCount change, so
// a failed call leaves both as they were.
void AchievementPopup::Show(rt::String* key)
{
    // The array is kept for later shows. If the load gives null, the next show tries again, and
    // the search below passes over the null array.
    if (m_iconSprites == nullptr)
        m_iconSprites = TE::Resources::LoadAll<TE::Sprite>(rt::StringNew(kSpritesPath));
    rt::Dictionary<rt::String*, AchievementDefinition*>* definitions = achievement_popup::Definitions();
    if (definitions == nullptr)
        rt::RaiseNullReferenceException("%s", "the achievement table");
    // An undefined key raises here, before anything is shown.
    AchievementDefinition* definition = definitions->get_Item(key);
    rt::String* icon = definition != nullptr ? definition->m_iconName : nullptr;
    m_shownId = key;
    ++m_showCount;

    TE::Sprite* sprite = nullptr;
    // The first sprite with the icon's name wins, since the loop ends as soon as one is set.
    // Entries that are no longer live are skipped.
    for (int32_t i = 0; m_iconSprites != nullptr && i < m_iconSprites->Length() && sprite == nullptr; ++i)
        if (TE::Sprite* candidate = achievement_popup::Live((*m_iconSprites)[i]); candidate != nullptr &&
                                                                rt::StringEquals(candidate->get_name(), icon))
            sprite = candidate;
    if (m_iconSprite != nullptr)
        m_iconSprite->set_sprite(sprite);
    // Read back from the renderer and not from the search result: with no sprite renderer, a
    // sprite that was found still counts as absent and the texture path is taken.
    const bool hasSprite = m_iconSprite != nullptr && achievement_popup::Live(m_iconSprite->get_sprite()) != nullptr;
    if (!hasSprite && m_iconTextureRenderer != nullptr)
    {
        auto* texture = TE::Resources::Load<TE::Texture2D>(rt::StringConcat(rt::StringNew(kTexturePrefix), icon));
        // The texture is set even when the load found none, which clears the icon of an earlier
        // show.
        if (TE::Material* material = achievement_popup::Live(m_iconTextureRenderer->get_material()))
            material->set_mainTexture(achievement_popup::Live(texture));
    }
    // The two renderers are switched in opposite ways, so an icon left on the other one from the
    // previous show cannot appear beside the new one.
    if (m_iconTextureRenderer != nullptr)
        m_iconTextureRenderer->set_enabled(!hasSprite);
    if (m_iconSprite != nullptr)
        m_iconSprite->set_enabled(hasSprite);

    // The key is written before the localizer is called. Without a localizer the key itself stays
    // as the title.
    if (m_titleText != nullptr)
        m_titleText->set_text(key);
    if (m_titleLocalizer != nullptr)
    {
        LocalizationManager* localization = LocalizationManager::get_Instance();
        m_titleLocalizer->SetText(TE::Object::RtIsNull(localization) ? nullptr
                                                                      : localization->get_CurrentLanguage());
    }
    if (achievement_popup::Live(m_panel) != nullptr)
        if (auto* animation = achievement_popup::Live(m_panel->GetComponent<TE::Animation>()))
            animation->Play(rt::StringNew(kClipName));
    // Started after Play, because ReleaseIcon stops waiting as soon as it finds the animation
    // idle. Started earlier, it could clear the texture that was just set.
    StartCoroutine(ReleaseIcon());
}

// Polls the animation, so the release can come up to one kReleasePoll after the end. Overlapping
// shows leave several of these running: the first to see the panel idle clears the texture, and
// the others then find none to unload.
rt::Iterator AchievementPopup::ReleaseIcon()
{
    for (;;)
    {
        // Looked up anew at each poll, as the panel may be destroyed during the wait. A missing
        // panel or animation counts as finished.
        TE::Animation* animation = achievement_popup::Live(m_panel) != nullptr ? achievement_popup::Live(m_panel->GetComponent<TE::Animation>()) : nullptr;
        if (animation == nullptr || !animation->get_isPlaying())
            break;
        co_yield rt::NewObject<TE::WaitForSeconds>(kReleasePoll);
    }
    if (achievement_popup::Live(m_iconTextureRenderer) == nullptr)
        co_return;
    TE::Material* material = achievement_popup::Live(m_iconTextureRenderer->get_material());
    if (material == nullptr)
        co_return;
    TE::Texture* texture = achievement_popup::Live(material->get_mainTexture());
    // The material lets go of the texture before it is unloaded, so it is not left pointing at a
    // freed asset.
    material->set_mainTexture(nullptr);
    if (texture != nullptr)
        TE::Resources::UnloadAsset(texture);
}

// Each popup starts kShowAllInterval after the one before: with 3 seconds and four keys, at 0, 3,
// 6 and 9. The wait does not look at the animation, so a longer clip would be cut into by the next
// show.
rt::Iterator AchievementPopup::ShowAllAchievements()
{
    // The keys as they stand when the run starts: the map may change while the popups play.
    auto* keys = rt::NewObject<rt::List<rt::String*>>();
    if (rt::Dictionary<rt::String*, AchievementDefinition*>* definitions = achievement_popup::Definitions())
        for (auto entry : *definitions)
            keys->Add(entry.Key);
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        Show(keys->get_Item(i));
        co_yield rt::NewObject<TE::WaitForSeconds>(kShowAllInterval);
    }
}

// The fields are registered as private although the C++ struct leaves them public, so managed code
// sees the id and the count through their getters.
void AchievementPopup::RegisterClass(rt::Image* image)
{
    using P = AchievementPopup;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "AchievementPopup", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_panel, Priv)
        .TORVO_RT_FIELD(P, m_iconTextureRenderer, Priv)
        .TORVO_RT_FIELD(P, m_titleText, Priv)
        .TORVO_RT_FIELD(P, m_titleLocalizer, Priv)
        .TORVO_RT_FIELD(P, m_iconSprite, Priv)
        .TORVO_RT_FIELD(P, m_iconSprites, Priv)
        .TORVO_RT_FIELD(P, m_shownId, Priv)
        .TORVO_RT_FIELD(P, m_showCount, Priv)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Show)
        .TORVO_RT_METHOD(P, ShowAllAchievements)
        .TORVO_RT_METHOD(P, ReleaseIcon)
        .TORVO_RT_METHOD(P, get_ShownId)
        .TORVO_RT_METHOD(P, get_ShowCount);
}
