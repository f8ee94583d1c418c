// guisystem.Graphic: the base of every drawable UI element. It owns the element's tint, material choice
// and hit-test flag, turns changes into dirty flags queued in the rebuild registry, and in the
// before-render phase builds its mesh into one shared scratch mesh and pushes mesh, material and texture
// to its canvas renderer. It enters itself in the CanvasGraphicTable under the canvas that draws it, so
// the graphic raycaster finds it, and offers the per-element hit test and the colour cross-fades.
// guisystem.CanvasGraphicTable: for every canvas, the graphics enabled under it.
#pragma once

#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/core/Tweens.h"
#include "engine/ui/guisystem/core/VertexHelper.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "platform/runtime/lib/Collections.h"

namespace guisystem
{
struct Graphic;

// Components that post-process a graphic's mesh, in component order.
struct IMeshModifier : rt::Object
{
    static inline rt::Method* s_ModifyMesh = nullptr;       // (Mesh), the deprecated direct path
    static inline rt::Method* s_ModifyVertices = nullptr;   // (VertexHelper)
    void ModifyMesh(TorvoEngine::Mesh* mesh);
    void ModifyMesh(VertexHelper* vertices);
};

// Components that replace the material a graphic draws with (masks).
struct IMaterialAdjuster : rt::Object
{
    static inline rt::Method* s_AdjustMaterial = nullptr;
    TorvoEngine::Material* AdjustMaterial(TorvoEngine::Material* material);
};

struct CanvasGraphicTable : rt::Object
{
    rt::Dictionary<TorvoEngine::Canvas*, IndexedList<Graphic*>*>* m_ByCanvas;

    static inline CanvasGraphicTable* s_instance = nullptr;
    static inline IndexedList<Graphic*>* EmptyGraphics = nullptr;
    // Moves whenever a graphic enters or leaves any canvas's list (0: never read).
    static inline int64_t s_Version = 1;

    void Ctor();
    static CanvasGraphicTable* Instance();
    static void Register(TorvoEngine::Canvas* canvas, Graphic* graphic);
    static void Unregister(TorvoEngine::Canvas* canvas, Graphic* graphic);
    // Read only for callers: the canvas's list, or the shared empty one.
    static IndexedList<Graphic*>* GraphicsOf(TorvoEngine::Canvas* canvas);
    static int64_t Version() { return s_Version; }
};

struct Graphic : UIComponent
{
    TorvoEngine::Material* m_AssignedMaterial;
    TorvoEngine::Color m_Tint;
    bool m_AcceptsHits;
    TorvoEngine::RectTransform* m_RectTransform;
    TorvoEngine::CanvasRenderer* m_Renderer;
    TorvoEngine::Canvas* m_Canvas;
    bool m_GeometryDirty;
    bool m_MaterialDirty;
    TorvoEngine::EngineAction* m_LayoutDirtyListeners;
    TorvoEngine::EngineAction* m_GeometryDirtyListeners;
    TorvoEngine::EngineAction* m_MaterialDirtyListeners;
    TweenPlayer<ColorTween>* m_FadePlayer;
    bool m_DirectMeshFill;
    // The hit-filter walk's objects and components as last gathered, and the hierarchy's count then (0:
    // never gathered).
    rt::List<TorvoEngine::Component*>* m_HitWalk;
    int64_t m_HitWalkVersion;

    static inline TorvoEngine::Material* s_SharedDefaultMaterial = nullptr;
    static inline TorvoEngine::Texture2D* s_SharedWhiteTexture = nullptr;
    static inline TorvoEngine::Mesh* s_SharedScratchMesh = nullptr;
    static inline VertexHelper* s_SharedVertexHelper = nullptr;

    static constexpr const char* kScratchMeshName = "Shared UI scratch mesh";
    static constexpr int32_t kScratchMeshHideFlags = 61; // hidden and never saved
    static constexpr const char* kFillVertexListObsolete = "Use OnPopulateMesh instead.";
    static constexpr const char* kPopulateMeshObsolete = "Use OnPopulateMesh(VertexHelper vh) instead.";

    void Ctor();

    // Virtual: each calls the override of the object's class.
    TorvoEngine::Color get_TintColor();
    void set_TintColor(TorvoEngine::Color value);
    bool get_AcceptsHits();
    void set_AcceptsHits(bool value);
    void MarkAllChanged();
    void MarkLayoutChanged();
    void MarkGeometryChanged();
    void MarkMaterialChanged();
    TorvoEngine::Material* get_FallbackMaterial();
    TorvoEngine::Material* get_AssignedMaterial();
    void set_AssignedMaterial(TorvoEngine::Material* value);
    TorvoEngine::Material* get_RenderMaterial();
    TorvoEngine::Texture* get_DrawTexture();
    void Rebuild(RebuildPhase phase);
    void LayoutRebuildDone();
    void GraphicRebuildDone();
    void ApplyMaterial();
    void ApplyGeometry();
    void FillVertexList();
    void OnPopulateMesh(TorvoEngine::Mesh* mesh);
    void OnPopulateMesh(VertexHelper* vh);
    void SnapToNativeSize();
    bool AcceptsHitAt(TorvoEngine::Vector2 screenPoint, TorvoEngine::Camera* eventCamera);
    // Whether some object from this one up to the top of the hit walk (the hierarchy as it is now) holds a
    // hit filter; without one the base hit test answers whether the graphic is active and enabled.
    bool HitWalkHasFilters();
    void FadeColor(TorvoEngine::Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void FadeColor(TorvoEngine::Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void FadeAlpha(float alpha, float duration, bool ignoreTimeScale);

    // The base bodies; subclasses register their overrides under the same names.
    TorvoEngine::Color TintColorBody() { return m_Tint; }
    void SetTintColorBody(TorvoEngine::Color value);
    bool AcceptsHitsBody() { return m_AcceptsHits; }
    void SetAcceptsHitsBody(bool value) { m_AcceptsHits = value; }
    void MarkAllChangedBody();
    void MarkLayoutChangedBody();
    void MarkGeometryChangedBody();
    void MarkMaterialChangedBody();
    TorvoEngine::Material* FallbackMaterialBody() { return SharedDefaultMaterial(); }
    TorvoEngine::Material* AssignedMaterialBody();
    void SetAssignedMaterialBody(TorvoEngine::Material* value);
    TorvoEngine::Material* RenderMaterialBody();
    TorvoEngine::Texture* DrawTextureBody() { return s_SharedWhiteTexture; }
    void RebuildBody(RebuildPhase phase);
    void LayoutRebuildDoneBody() {}
    void GraphicRebuildDoneBody() {}
    void ApplyMaterialBody();
    void ApplyGeometryBody();
    void FillVertexListBody() {}
    void PopulateMeshBody(TorvoEngine::Mesh* mesh);
    void PopulateVerticesBody(VertexHelper* vh);
    void SnapToNativeSizeBody() {}
    bool AcceptsHitAtBody(TorvoEngine::Vector2 screenPoint, TorvoEngine::Camera* eventCamera);
    void FadeColorBody(TorvoEngine::Color target, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        FadeColor(target, duration, ignoreTimeScale, useAlpha, true);
    }
    void FadeColorChannelsBody(TorvoEngine::Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                               bool useRGB);
    void FadeAlphaBody(float alpha, float duration, bool ignoreTimeScale)
    {
        FadeColor(BlackWithAlpha(alpha), duration, ignoreTimeScale, true, false);
    }

    // The UIComponent overrides.
    void OnEnableOverride();
    void OnDisableOverride();
    void OnRectTransformDimensionsChangeOverride();
    void OnBeforeTransformParentChangedOverride();
    void OnTransformParentChangedOverride();
    void OnDidApplyAnimationPropertiesOverride() { MarkAllChanged(); }
    void OnCanvasHierarchyChangedOverride();

    // The rebuildable slots not served by the virtual operations above.
    TorvoEngine::Transform* RebuildableTransform() { return get_transform(); }
    bool IsDestroyed() { return WasDestroyed(); }

    int32_t get_Depth();
    TorvoEngine::RectTransform* get_CachedRectTransform();
    TorvoEngine::CanvasRenderer* get_CachedCanvasRenderer();
    bool HasRenderer(); // a canvas renderer on the object (the graphic draws nothing without)
    TorvoEngine::Canvas* get_OwnerCanvas();
    void FindOwnerCanvas();
    TorvoEngine::Rect get_PixelAdjustedRect();
    TorvoEngine::Vector2 SnapPointToPixels(TorvoEngine::Vector2 point);
    void AddLayoutDirtyListener(TorvoEngine::EngineAction* callback);
    void RemoveLayoutDirtyListener(TorvoEngine::EngineAction* callback);
    void AddGeometryDirtyListener(TorvoEngine::EngineAction* callback);
    void RemoveGeometryDirtyListener(TorvoEngine::EngineAction* callback);
    void AddMaterialDirtyListener(TorvoEngine::EngineAction* callback);
    void RemoveMaterialDirtyListener(TorvoEngine::EngineAction* callback);
    bool get_UsesDirectMeshFill() { return m_DirectMeshFill; }
    void set_UsesDirectMeshFill(bool value) { m_DirectMeshFill = value; }
    void SetRendererColor(TorvoEngine::Color color);
    IRebuildable* AsRebuildable() { return reinterpret_cast<IRebuildable*>(this); }

    static TorvoEngine::Material* SharedDefaultMaterial();
    static TorvoEngine::Texture2D* SharedWhiteTexture() { return s_SharedWhiteTexture; }
    static TorvoEngine::Mesh* SharedScratchMesh();
    static VertexHelper* SharedVertexHelper();
    static TorvoEngine::Color BlackWithAlpha(float alpha) { return TorvoEngine::Color{0.0f, 0.0f, 0.0f, alpha}; }
    static void StaticSetup();
    // Destroys what the shared state made (the scratch mesh is kept loaded, so the player's stop would
    // not): run before the engine destroys its objects.
    static void ReleaseSharedObjects();

private:
    void GatherHitWalk();
    void GenerateIntoHelper();
    void GenerateIntoMesh();
    bool HasDrawableRect();
};

void RegisterGraphicClasses(rt::Image* image);
} // namespace guisystem
