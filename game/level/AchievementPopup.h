// The popup that announces an unlocked achievement: a small animated panel with the achievement's icon
// and its localised name. The icon is the sprite of the achievement's icon name among the sprites under
// kSpritesPath (loaded once, at the first show); without such a sprite, the texture of that name under
// kTexturePrefix is shown on a second renderer, and released again once the panel's animation is over.
// The popup keeps its object across scene loads; the game centre backend shows it when a completion is
// confirmed.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct GameObject;
struct Renderer;
struct Sprite;
struct SpriteRenderer;
struct TextMesh;
} // namespace TorvoEngine
struct TextMeshHelper;

struct AchievementPopup : TorvoEngine::MonoBehaviour
{
    // The animated panel, a child of the popup, and on it the texture renderer, the title and the sprite
    // renderer (paths below the popup: all ride with the panel).
    static constexpr const char* kPanelName = "Panel";
    static constexpr const char* kTextureName = "Panel/IconTexture";
    static constexpr const char* kTitleName = "Panel/Title";
    static constexpr const char* kSpritePath = "Panel/IconSprite";
    static constexpr const char* kSpritesPath = "AchievementIcons";
    static constexpr const char* kTexturePrefix = "AchievementIcons/Textures/";
    static constexpr const char* kClipName = "AchievementPopupShow";
    // Where the panel waits between shows (below the popup, in its camera's slice and above its view), and
    // how often the release looks at the animation.
    static constexpr float kPanelHeight = 13.0f;
    static constexpr float kPanelDepth = -5.0f;
    static constexpr float kReleasePoll = 0.5f;
    // Between two achievements of ShowAllAchievements.
    static constexpr float kShowAllInterval = 3.0f;

    TorvoEngine::GameObject* m_panel;
    TorvoEngine::Renderer* m_iconTextureRenderer;
    TorvoEngine::TextMesh* m_titleText;
    TextMeshHelper* m_titleLocalizer;
    TorvoEngine::SpriteRenderer* m_iconSprite;
    rt::Array<TorvoEngine::Sprite*>* m_iconSprites;
    // The last key shown and the number of shows.
    rt::String* m_shownId;
    int32_t m_showCount;

    void Ctor();
    void Start();
    // Shows the key's icon and localised name and plays the panel's animation; an undefined key raises
    // the key-not-found error and shows nothing. A missing child is skipped.
    void Show(rt::String* key);
    // Every defined achievement in turn, kShowAllInterval seconds apart.
    rt::Iterator ShowAllAchievements();
    // Waits for the panel's animation to end, then clears and unloads the texture renderer's texture.
    rt::Iterator ReleaseIcon();
    rt::String* get_ShownId() { return m_shownId; }
    int32_t get_ShowCount() { return m_showCount; }

    static void RegisterClass(rt::Image* image);
};
