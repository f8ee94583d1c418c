// Highlights a new item once, until the player has seen it, and remembers that in the progress store.
// The highlight itself is drawn by the screens' shared highlight host; an item says what it is through
// an item component (a plain item, or an item with a "new" badge), whose key names the item.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/Coroutine.h"

// The screens' shared highlight host: it draws a highlight over one transform at a time and is ready
// for the next once its last highlight has been shown (for `m_showSeconds` of real time). On a camera it
// is that camera's image effect: while a highlight shows, the camera's picture is dimmed by `m_dimColour`
// (drawn over it with its alpha) but for a window round the target (`m_windowSize` of the view's height
// each side of it, as wide on the screen); at other times the picture passes through unchanged. Its
// highlight figure (a scene setting) is put over the target, in front of it, for the same time. A host
// that neither is on a camera nor has a figure draws nothing and is ready at once.
struct HighlightHost : GameBehaviour
{
    static inline HighlightHost* s_shared = nullptr;
    // How far in front of the target (towards the camera) the figure is put.
    static constexpr float kFrontOffset = 0.5f;
    // The image effect's shader: its colour over the picture, blended by its alpha, whatever the depth.
    static constexpr const char* kEffectShader = "Promo/Dim";

    bool m_busy;
    int32_t m_highlightCount;
    TorvoEngine::Transform* m_lastTarget;
    TorvoEngine::GameObject* m_highlightFigure;
    float m_showSeconds;
    float m_shownFor;
    TorvoEngine::Color m_dimColour;
    float m_windowSize;
    // The image effect's material (made on first use).
    TorvoEngine::Material* m_dimMaterial;

    void Ctor();
    void Awake();
    void OnDestroy();
    bool get_IsReady() { return !m_busy; }
    void Highlight(TorvoEngine::Transform* target);
    // Keeps the figure on its target while it shows and takes it down once its time has passed.
    void Update();
    void OnRenderImage(TorvoEngine::RenderTexture* source, TorvoEngine::RenderTexture* destination);
    // The window round the target in the camera's view (0 to 1 each way); false when the target is
    // behind the camera or the host is on none.
    bool WindowOf(TorvoEngine::Transform* target, TorvoEngine::Rect* window);
    static void RegisterClass(rt::Image* image);

private:
    bool EffectMaterial();
};

// Marks the object itself as what a highlight goes round (without it the highlight takes the parent).
struct HighlightMarker : GameBehaviour
{
    void Ctor() { GameBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

// Told once the highlight of its item has been shown.
struct HighlightCompletion : GameBehaviour
{
    int32_t m_completions;
    void Ctor() { GameBehaviour::Ctor(); }
    void Complete() { ++m_completions; }
    static void RegisterClass(rt::Image* image);
};

// The item components a marker reads its key from: a plain item, and an item showing a "new" badge.
struct MarkedItem : GameBehaviour
{
    rt::String* m_itemKey;
    void Ctor() { GameBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

struct BadgedItem : GameBehaviour
{
    rt::String* m_itemKey;
    void Ctor() { GameBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

struct NewItemMarker : GameBehaviour
{
    // The item's key becomes "new_" + key; its counter is the local integer "seen_" + that.
    static constexpr const char* kKeyFormat = "new_{0}";
    static constexpr const char* kCounterPrefix = "seen_";
    static constexpr const char* kBadgeName = "Badge";
    static constexpr int32_t kShown = 2;
    static constexpr float kHighlightSeconds = 0.5f;

    HighlightHost* m_host;
    HighlightCompletion* m_target;
    rt::String* m_itemKey;

    void Ctor();
    void Start();
    rt::Iterator Highlight();
    int32_t get_Counter();
    void set_Counter(int32_t value);

    static void RegisterClass(rt::Image* image);
};

void RegisterNewItemMarkerClasses(rt::Image* image);
