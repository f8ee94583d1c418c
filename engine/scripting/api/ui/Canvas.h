// The script side of the canvas UI toolkit's components: the canvas with its will-render-canvases event
// (sent by the toolkit by name before it renders canvases), the canvas group, and the canvas renderer
// with its UI vertex-stream conversions. Every setting is one call to the toolkit.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/text/Text.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Camera;
struct Material;
struct Mesh;
struct Texture;

// How a canvas is drawn: over the screen, in front of a camera, or in the world.
enum class RenderMode : int32_t
{
    ScreenSpaceOverlay = 0,
    ScreenSpaceCamera = 1,
    WorldSpace = 2,
};

struct WillRenderCanvases : rt::TypedDelegate<void()>
{
};

struct Canvas : Behaviour
{
    static inline WillRenderCanvases* willRenderCanvases = nullptr;

    RenderMode get_renderMode();
    bool get_isRootCanvas();
    Camera* get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_targetDisplay();
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    Canvas* get_rootCanvas();
    static Material* GetDefaultCanvasMaterial();
    static Material* GetETC1SupportedCanvasMaterial();

    static void add_willRenderCanvases(WillRenderCanvases* handler);
    static void remove_willRenderCanvases(WillRenderCanvases* handler);
    // Sent by the toolkit by name before it renders canvases.
    static void SendWillRenderCanvases();
    static void ForceCanvasUpdate() { SendWillRenderCanvases(); }
};

// What a component offers that may refuse a raycast at a screen point (the canvas group, UI images and
// masks): the graphic hit test asks every filter of the element and its parents.
struct IHitFilter : rt::Object
{
    static inline rt::Method* s_AcceptsHit = nullptr;
    bool AcceptsHit(Vector2 screenPoint, Camera* eventCamera);
};

struct CanvasGroup : Behaviour
{
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();
    // The group's answer for the raycast filter: its blocking flag, wherever the point and whatever the
    // camera.
    bool AcceptsRaycastAt(Vector2 /*screenPoint*/, Camera* /*eventCamera*/) { return get_blocksRaycasts(); }
};

struct CanvasRenderer : Component
{
    void SetColor(Color color);
    Color GetColor();
    void EnableRectClipping(Rect rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Material* material, int32_t index);
    // The one material and its texture: at least one material slot, the material in slot 0, then the texture.
    void SetMaterial(Material* material, Texture* texture);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    // The renderer's depth in its canvas batch; -1 when it is in none.
    int32_t get_absoluteDepth();
    bool get_hasMoved();

    // The vertices' fields into one list each, and the indices 0 to n - 1.
    static void SplitUIVertexStreams(rt::List<UIVertex>* verts, rt::List<Vector3>* positions,
                                     rt::List<Color32>* colors, rt::List<Vector2>* uv0S,
                                     rt::List<Vector2>* uv1S, rt::List<Vector3>* normals,
                                     rt::List<Vector4>* tangents, rt::List<int32_t>* indices);
    // One vertex per index, from that element of each list.
    static void CreateUIVertexStream(rt::List<UIVertex>* verts, rt::List<Vector3>* positions,
                                     rt::List<Color32>* colors, rt::List<Vector2>* uv0S,
                                     rt::List<Vector2>* uv1S, rt::List<Vector3>* normals,
                                     rt::List<Vector4>* tangents, rt::List<int32_t>* indices);
};

void RegisterCanvasClasses(rt::Image* image);
} // namespace TorvoEngine
