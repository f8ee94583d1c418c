#include "engine/scripting/api/ui/Canvas.h"

#include <algorithm>

#include "engine/scripting/api/core/EventField.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- Canvas ------------------------------------------------------------------------------------------
#define TORVO_CANVAS_GET(type, property)                                                                     \
    type Canvas::get_##property()                                                                            \
    {                                                                                                        \
        return Call<Id::Canvas_get_##property>(this);                                                        \
    }
#define TORVO_CANVAS_SET(type, property)                                                                     \
    void Canvas::set_##property(type value)                                                                  \
    {                                                                                                        \
        Call<Id::Canvas_set_##property>(this, value);                                                        \
    }
TORVO_CANVAS_GET(RenderMode, renderMode)
TORVO_CANVAS_GET(bool, isRootCanvas)
TORVO_CANVAS_GET(Camera*, worldCamera)
TORVO_CANVAS_GET(float, scaleFactor)
TORVO_CANVAS_SET(float, scaleFactor)
TORVO_CANVAS_GET(float, referencePixelsPerUnit)
TORVO_CANVAS_SET(float, referencePixelsPerUnit)
TORVO_CANVAS_GET(bool, pixelPerfect)
TORVO_CANVAS_GET(int32_t, renderOrder)
TORVO_CANVAS_GET(bool, overrideSorting)
TORVO_CANVAS_SET(bool, overrideSorting)
TORVO_CANVAS_GET(int32_t, sortingOrder)
TORVO_CANVAS_SET(int32_t, sortingOrder)
TORVO_CANVAS_GET(int32_t, targetDisplay)
TORVO_CANVAS_GET(int32_t, sortingLayerID)
TORVO_CANVAS_SET(int32_t, sortingLayerID)
TORVO_CANVAS_GET(Canvas*, rootCanvas)
#undef TORVO_CANVAS_GET
#undef TORVO_CANVAS_SET

Material* Canvas::GetDefaultCanvasMaterial()
{
    return Call<Id::Canvas_GetDefaultCanvasMaterial>();
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return Call<Id::Canvas_GetETC1SupportedCanvasMaterial>();
}

void Canvas::add_willRenderCanvases(WillRenderCanvases* handler)
{
    UpdateEvent(willRenderCanvases, handler, true);
}

void Canvas::remove_willRenderCanvases(WillRenderCanvases* handler)
{
    UpdateEvent(willRenderCanvases, handler, false);
}

void Canvas::SendWillRenderCanvases()
{
    if (WillRenderCanvases* handler = willRenderCanvases)
        handler->Invoke();
}

bool IHitFilter::AcceptsHit(Vector2 screenPoint, Camera* eventCamera)
{
    return rt::Dispatch<bool(Vector2, Camera*)>(this, s_AcceptsHit, screenPoint, eventCamera);
}

// --- CanvasGroup -------------------------------------------------------------------------------------
float CanvasGroup::get_alpha()
{
    return Call<Id::CanvasGroup_get_alpha>(this);
}
void CanvasGroup::set_alpha(float value)
{
    Call<Id::CanvasGroup_set_alpha>(this, value);
}
bool CanvasGroup::get_interactable()
{
    return Call<Id::CanvasGroup_get_interactable>(this);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return Call<Id::CanvasGroup_get_blocksRaycasts>(this);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return Call<Id::CanvasGroup_get_ignoreParentGroups>(this);
}

// --- CanvasRenderer ----------------------------------------------------------------------------------
void CanvasRenderer::SetColor(Color color)
{
    Call<Id::CanvasRenderer_INTERNAL_CALL_SetColor>(this, &color);
}
Color CanvasRenderer::GetColor()
{
    Color color{};
    Call<Id::CanvasRenderer_INTERNAL_CALL_GetColor>(this, &color);
    return color;
}
void CanvasRenderer::EnableRectClipping(Rect rect)
{
    Call<Id::CanvasRenderer_INTERNAL_CALL_EnableRectClipping>(this, &rect);
}
void CanvasRenderer::DisableRectClipping()
{
    Call<Id::CanvasRenderer_DisableRectClipping>(this);
}
void CanvasRenderer::set_hasPopInstruction(bool value)
{
    Call<Id::CanvasRenderer_set_hasPopInstruction>(this, value);
}
int32_t CanvasRenderer::get_materialCount()
{
    return Call<Id::CanvasRenderer_get_materialCount>(this);
}
void CanvasRenderer::set_materialCount(int32_t value)
{
    Call<Id::CanvasRenderer_set_materialCount>(this, value);
}
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    Call<Id::CanvasRenderer_SetMaterial>(this, material, index);
}
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    set_materialCount(std::max(1, get_materialCount()));
    SetMaterial(material, 0);
    SetTexture(texture);
}
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    Call<Id::CanvasRenderer_set_popMaterialCount>(this, value);
}
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    Call<Id::CanvasRenderer_SetPopMaterial>(this, material, index);
}
void CanvasRenderer::SetTexture(Texture* texture)
{
    Call<Id::CanvasRenderer_SetTexture>(this, texture);
}
void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    Call<Id::CanvasRenderer_SetAlphaTexture>(this, texture);
}
void CanvasRenderer::SetMesh(Mesh* mesh)
{
    Call<Id::CanvasRenderer_SetMesh>(this, mesh);
}
void CanvasRenderer::Clear()
{
    Call<Id::CanvasRenderer_Clear>(this);
}
bool CanvasRenderer::get_cull()
{
    return Call<Id::CanvasRenderer_get_cull>(this);
}
void CanvasRenderer::set_cull(bool value)
{
    Call<Id::CanvasRenderer_set_cull>(this, value);
}
int32_t CanvasRenderer::get_absoluteDepth()
{
    return Call<Id::CanvasRenderer_get_absoluteDepth>(this);
}
bool CanvasRenderer::get_hasMoved()
{
    return Call<Id::CanvasRenderer_get_hasMoved>(this);
}

void CanvasRenderer::SplitUIVertexStreams(rt::List<UIVertex>* verts, rt::List<Vector3>* positions,
                                          rt::List<Color32>* colors, rt::List<Vector2>* uv0S,
                                          rt::List<Vector2>* uv1S, rt::List<Vector3>* normals,
                                          rt::List<Vector4>* tangents, rt::List<int32_t>* indices)
{
    Call<Id::CanvasRenderer_SplitUIVertexStreamsInternal>(verts, positions, colors, uv0S, uv1S, normals,
                                                          tangents);
    Call<Id::CanvasRenderer_SplitIndiciesStreamsInternal>(verts, indices);
}

void CanvasRenderer::CreateUIVertexStream(rt::List<UIVertex>* verts, rt::List<Vector3>* positions,
                                          rt::List<Color32>* colors, rt::List<Vector2>* uv0S,
                                          rt::List<Vector2>* uv1S, rt::List<Vector3>* normals,
                                          rt::List<Vector4>* tangents, rt::List<int32_t>* indices)
{
    Call<Id::CanvasRenderer_CreateUIVertexStreamInternal>(verts, positions, colors, uv0S, uv1S, normals,
                                                          tangents, indices);
}

void RegisterCanvasClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    constexpr uint32_t SealedType = TypeAttr::Public | TypeAttr::Sealed;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t Invoke = MethodAttr::Public | MethodAttr::Virtual;

    ClassBuilder<RenderMode>(image, ns, "RenderMode")
        .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .value("WorldSpace", RenderMode::WorldSpace);

    ClassBuilder<Canvas, Behaviour>(image, ns, "Canvas", SealedType)
        .staticField("willRenderCanvases", &Canvas::willRenderCanvases, FieldAttr::Private)
        .method<&Canvas::get_renderMode>("get_renderMode")
        .method<&Canvas::get_isRootCanvas>("get_isRootCanvas")
        .method<&Canvas::get_worldCamera>("get_worldCamera")
        .method<&Canvas::get_scaleFactor>("get_scaleFactor")
        .method<&Canvas::set_scaleFactor>("set_scaleFactor")
        .method<&Canvas::get_referencePixelsPerUnit>("get_referencePixelsPerUnit")
        .method<&Canvas::set_referencePixelsPerUnit>("set_referencePixelsPerUnit")
        .method<&Canvas::get_pixelPerfect>("get_pixelPerfect")
        .method<&Canvas::get_renderOrder>("get_renderOrder")
        .method<&Canvas::get_overrideSorting>("get_overrideSorting")
        .method<&Canvas::set_overrideSorting>("set_overrideSorting")
        .method<&Canvas::get_sortingOrder>("get_sortingOrder")
        .method<&Canvas::set_sortingOrder>("set_sortingOrder")
        .method<&Canvas::get_targetDisplay>("get_targetDisplay")
        .method<&Canvas::get_sortingLayerID>("get_sortingLayerID")
        .method<&Canvas::set_sortingLayerID>("set_sortingLayerID")
        .method<&Canvas::get_rootCanvas>("get_rootCanvas")
        .method<&Canvas::GetDefaultCanvasMaterial>("GetDefaultCanvasMaterial", S)
        .method<&Canvas::GetETC1SupportedCanvasMaterial>("GetETC1SupportedCanvasMaterial", S)
        .method<&Canvas::add_willRenderCanvases>("add_willRenderCanvases", S)
        .method<&Canvas::remove_willRenderCanvases>("remove_willRenderCanvases", S)
        .method<&Canvas::SendWillRenderCanvases>("SendWillRenderCanvases", PS)
        .method<&Canvas::ForceCanvasUpdate>("ForceCanvasUpdate", S);
    {
        ClassBuilder<WillRenderCanvases, MulticastDelegate> b(image, ns, "WillRenderCanvases", SealedType);
        b.delegateClass().nestedIn<Canvas>().method<&WillRenderCanvases::Invoke>("Invoke", Invoke);
    }

    ClassBuilder<IHitFilter>(image, ns, "IHitFilter", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<bool(Vector2, Camera*)>("AcceptsHit", &IHitFilter::s_AcceptsHit);
    ClassBuilder<CanvasGroup, Behaviour>(image, ns, "CanvasGroup", SealedType)
        .implements<IHitFilter>()
        .method<&CanvasGroup::get_alpha>("get_alpha")
        .method<&CanvasGroup::set_alpha>("set_alpha")
        .method<&CanvasGroup::get_interactable>("get_interactable")
        .method<&CanvasGroup::get_blocksRaycasts>("get_blocksRaycasts")
        .method<&CanvasGroup::get_ignoreParentGroups>("get_ignoreParentGroups")
        .method<&CanvasGroup::AcceptsRaycastAt>("AcceptsRaycastAt")
        .method<&CanvasGroup::AcceptsRaycastAt>("AcceptsHit", MethodAttr::Public | MethodAttr::Virtual |
                                                                  MethodAttr::Final);

    using CR = CanvasRenderer;
    ClassBuilder<CanvasRenderer, Component>(image, ns, "CanvasRenderer", SealedType)
        .method<&CR::SetColor>("SetColor")
        .method<&CR::GetColor>("GetColor")
        .method<&CR::EnableRectClipping>("EnableRectClipping")
        .method<&CR::DisableRectClipping>("DisableRectClipping")
        .method<&CR::set_hasPopInstruction>("set_hasPopInstruction")
        .method<&CR::get_materialCount>("get_materialCount")
        .method<&CR::set_materialCount>("set_materialCount")
        .method<static_cast<void (CR::*)(Material*, int32_t)>(&CR::SetMaterial)>("SetMaterial")
        .method<static_cast<void (CR::*)(Material*, Texture*)>(&CR::SetMaterial)>("SetMaterial")
        .method<&CR::set_popMaterialCount>("set_popMaterialCount")
        .method<&CR::SetPopMaterial>("SetPopMaterial")
        .method<&CR::SetTexture>("SetTexture")
        .method<&CR::SetAlphaTexture>("SetAlphaTexture")
        .method<&CR::SetMesh>("SetMesh")
        .method<&CR::Clear>("Clear")
        .method<&CR::get_cull>("get_cull")
        .method<&CR::set_cull>("set_cull")
        .method<&CR::get_absoluteDepth>("get_absoluteDepth")
        .method<&CR::get_hasMoved>("get_hasMoved")
        .method<&CR::SplitUIVertexStreams>("SplitUIVertexStreams", S)
        .method<&CR::CreateUIVertexStream>("CreateUIVertexStream", S);
}
} // namespace TorvoEngine
