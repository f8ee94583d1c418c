// The cross-promotion drawer's content loading: the ads service hands the drawer's placement a content
// document; the drawer keeps a copy on disk (an empty delivery shows the stored copy), reads it,
// downloads its atlases and fonts through its disk cache, makes one sprite per image use and installs
// the content for the next rebuild. Damage anywhere (a document, description, font or image that does
// not read, a download that fails, a sprite the style or an item needs and no atlas has) unloads
// everything with one log line naming the reason; the drawer then stays busy and takes no further
// delivery in this run, except after an empty delivery with no stored copy.
//
// The drawing, input and motion of the drawer are built on CrossPromoMotion, CrossPromoLayout,
// CrossPromoSprite and CrossPromoProjection; this component does not draw yet.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/services/CrossPromoMotion.h"
#include "game/services/CrossPromoSprite.h"
#include "game/services/PromoFont.h"
#include "game/services/RemoteFileCache.h"
#include "platform/runtime/Delegate.h"

// The listeners of the drawer's state changes (the new state).
struct CrossPromoStateChangedHandler : rt::TypedDelegate<void(int32_t)>
{
};

namespace TorvoEngine
{
struct Camera;
} // namespace TorvoEngine

struct CrossPromoDrawer : TorvoEngine::MonoBehaviour
{
    bool m_wantedVisible;
    bool m_wasVisible;                          // the wanted value of the previous frame
    rt::List<CrossPromoSprite*>* m_shown;       // each item's shown sprite, in item order
    rt::List<CrossPromoSprite*>* m_overlays;    // one use of an overlay per item not installed
    rt::List<CrossPromoSprite*>* m_decorations; // the tab's decoration layers, in order
    TorvoEngine::Mesh* m_countText;             // the badge's count, or none
    TorvoEngine::Mesh* m_dimQuad;
    TorvoEngine::Material* m_dimMaterial;
    float m_dotSpacing;
    bool m_contentReady;
    bool m_busy;
    bool m_rebuildPending;
    bool m_contentError;
    bool m_downloadError;
    int32_t m_userTag;
    rt::String* m_content; // the text last delivered
    RemoteFileCache* m_cache;
    CrossPromoSprite::Table* m_sprites;
    CrossPromoSprite::Table* m_newSprites;
    rt::Dictionary<rt::String*, int32_t>* m_imageUses;
    rt::List<PromoAtlas*>* m_atlases;
    rt::List<PromoAtlas*>* m_pendingAtlases;
    PromoFont* m_font;
    PromoFont* m_pendingFont;
    rt::String* m_failure; // why the last load failed ("content" or "download"), or null
    void* m_native;        // the installed and the loading content records (DrawerContent)
    uint32_t m_handle;     // the weak handle the ads service's renderer holds
    CrossPromoStateChangedHandler* m_stateChanged; // told of every state set, also an unchanged one
    TorvoEngine::Camera* m_renderCamera;           // the camera rendering now, or none

    static constexpr const char* kContentFailure = "content";
    static constexpr const char* kDownloadFailure = "download";
    static constexpr const char* kDimShader = "Promo/Dim";
    // The drawer's analytics events.
    static constexpr const char* kShownEvent = "CrossPromoShown";
    static constexpr const char* kOpenedEvent = "CrossPromoOpened";
    static constexpr const char* kClosedEvent = "CrossPromoClosed";
    static constexpr const char* kStoreNewEvent = "CrossPromoStoreNew";
    static constexpr const char* kFailedEvent = "CrossPromoFailed";

    void Awake();
    // The camera that renders next (its view and projection are undone for the drawer's draws).
    void OnEnable();
    void OnDisable();
    void OnCameraPreRender(TorvoEngine::Camera* camera) { m_renderCamera = camera; }
    // Registers the drawer as the renderer of its placement with the online services' ads service
    // (the ads service reaches the drawer through a weak handle: a drawer that is gone takes nothing).
    void Start();
    void OnDestroy();
    // The ads service's renderer of the drawer's placement: false while a load is busy, for another
    // placement or without data; otherwise the load starts on the coroutine runner and it answers true.
    bool RenderPlacement(rt::String* placement, rt::String* text, rt::Array<uint8_t>* data);
    // The load, one frame per step (the downloads stepped within it).
    rt::Iterator ProcessContent(rt::String* content);
    // The style's background, tab, badge, overlay and dot sprites and every item's installed image.
    bool AreSpritesReady();
    void Unload();
    // The installed content's items, in order (for the layout).
    int32_t get_ItemCount();
    // Whether the game wants the drawer shown; shown again after being hidden, it appears anew.
    bool get_WantedVisible() { return m_wantedVisible; }
    void set_WantedVisible(bool value);
    int32_t get_State();
    void SetState(int32_t state);
    void add_StateChanged(CrossPromoStateChangedHandler* handler) { rt::EventAdd(m_stateChanged, handler); }
    void remove_StateChanged(CrossPromoStateChangedHandler* handler)
    {
        rt::EventRemove(m_stateChanged, handler);
    }
    int32_t get_UserTag() { return m_userTag; }
    void set_UserTag(int32_t value) { m_userTag = value; }
    // Once per frame: the motion while shown and content is ready, and after a load the rebuild (the
    // new atlases and font made current, the layout); the first rebuild lets the tab appear and tells
    // the ads service of an impression of the placement.
    void Update();
    void Step(float dt);
    // The drawer's panel geometry of the installed content (background width and the layout).
    void RebuildPanel();
    // The icons' places, the install states and the new count, the panel's quads and geometry.
    void LayoutPanel();
    void OnApplicationPause(bool paused);
    int32_t get_MaxPage();
    int32_t get_NewCount();

    // The screen the panel was laid out for (pixels) and the pixels per drawer unit.
    float m_screenWidth;
    float m_screenHeight;
    float m_scale;
    float m_verticalOffset; // pixels above the panel
    float m_lastX, m_lastY; // the pointer's last position in pixels; (0, 0) none
    CrossPromoSprite* m_pressed;
    rt::String* m_lastOpened; // the address the last activated item opened

    // One frame of the pointer (pixels, origin bottom-left) and the back key: presses on the tab drag
    // the panel, presses on the open panel drag the pages or press an icon, releases decide the motion
    // and a tap on an icon activates it.
    void HandlePointer(bool down, bool held, bool up, float x, float y, float time, bool back);
    // The item under the strip point: its shown sprite contains it.
    int32_t GetItemAt(float x, float y);
    // A click for the placement (the scheme for an installed app, else the link id) and the app or
    // its store page opened.
    void ActivateItem(int32_t index);
    // Each rendered frame, after the scene (the engine's render-object message): the panel and its
    // icons (cut at the panel's visible left edge by the viewport) while it is out, and the tab in
    // every shown state. Every matrix already maps to clip space: the drawer has no camera.
    void OnRenderObject();
    bool get_ContentReady() { return m_contentReady; }
    bool get_Busy() { return m_busy; }

    static void RegisterClass(rt::Image* image);

    // The drawer's motion (for the owner's tests).
    promo::DrawerMotion& GetMotion();

private:
    void FailLoading();
    void TellStates();
    static void DestroyAtlases(rt::List<PromoAtlas*>* atlases);
};
