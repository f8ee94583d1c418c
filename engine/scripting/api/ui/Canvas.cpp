/*
 * Connects the canvas, its groups and its renderers to native engine calls and registers them with
 * the script runtime. Nearly everything forwards to one internal call, and state such as sorting,
 * materials and colours is held on the native side. The exceptions are the static
 * willRenderCanvases event, raised by SendWillRenderCanvases, the IHitFilter dispatch into script
 * implementations, and two CanvasRenderer helpers that combine several calls. The dispatch relies
 * on a slot that RegisterCanvasClasses sets up, so registration comes before any hit test.
 */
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
// The property name is pasted into both the method name and the call identifier, so the two must
// be spelled alike; a property without a matching Id fails to compile. For example, (float,
// scaleFactor) yields Canvas::set_scaleFactor, which calls Id::Canvas_set_scaleFactor.
#define TORVO_CANVAS_SET(type, property)                                                                     \
    void Canvas::set_##property(type value)                                                                  \
    {                                                                                                        \
        Call<Id::Canvas_set_##property>(this, value);                                                        \
    }
// A property with only a GET line is read-only for scripts: renderMode, isRootCanvas, worldCamera,
// pixelPerfect, renderOrder, targetDisplay and rootCanvas. Adding a property takes a line here, a
// declaration, an Id and a line in RegisterCanvasClasses.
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
    // A static call: no canvas is passed, so the material does not depend on a particular one.
    return Call<Id::Canvas_GetDefaultCanvasMaterial>();
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return Call<Id::Canvas_GetETC1SupportedCanvasMaterial>();
}

// The event is static and shared by all canvases. A handler stays referenced until
// remove_willRenderCanvases is called with it, so short-lived subscribers have to unsubscribe.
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
    // The static field is null while nobody is subscribed. Reading it once into a local means the
    // test and the call use the same delegate. Handlers receive no argument that tells them which
    // canvas is about to render.
    if (WillRenderCanvases* handler = willRenderCanvases)
        handler->Invoke();
}

bool IHitFilter::AcceptsHit(Vector2 screenPoint, Camera* eventCamera)
{
    // Calls the implementation belonging to the object's own script class, found through
    // s_AcceptsHit. The template signature has to match the one given to abstractMethod during
    // registration.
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
// This flag and the two below have getters only; of the group's properties here, alpha alone can
// be written.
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
    // The colour is the method's own copy, passed by address for the length of the call.
    Call<Id::CanvasRenderer_INTERNAL_CALL_SetColor>(this, &color);
}
Color CanvasRenderer::GetColor()
{
    // Starts zeroed and is filled by the native call through the pointer.
    Color color{};
    Call<Id::CanvasRenderer_INTERNAL_CALL_GetColor>(this, &color);
    return color;
}
// Clipping stays a separate state on the renderer: it is switched off with DisableRectClipping,
// not by passing some special rectangle.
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
// Writes one slot and does not touch the slot count, so the caller sets materialCount high enough
// first.
void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    Call<Id::CanvasRenderer_SetMaterial>(this, material, index);
}
// Shortcut for the usual case of one material with one texture. It makes sure a slot exists, fills
// slot 0 and then sets the texture.
void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    // Raises the count to at least one but never lowers it: 0 becomes 1, while 3 stays 3 and slots
    // 1 and 2 keep their materials. This must come before slot 0 is written.
    set_materialCount(std::max(1, get_materialCount()));
    // The literal 0 is an int, so overload resolution picks the index version exactly; it does not
    // become a null Texture pointer and call this method again.
    SetMaterial(material, 0);
    SetTexture(texture);
}
// Pop materials have a count of their own, separate from materialCount.
void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    Call<Id::CanvasRenderer_set_popMaterialCount>(this, value);
}
void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    // The index is passed on as given. No overload here grows the pop count, so
    // set_popMaterialCount is a step the caller takes first.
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

// Splits in two native calls, vertex attributes first and indices second, both reading verts.
// Positions and normals share a list type, as do uv0S and uv1S, so swapped arguments compile
// without a complaint; normals come after both uv lists.
void CanvasRenderer::SplitUIVertexStreams(rt::List<UIVertex>* verts, rt::List<Vector3>* positions,
                                          rt::List<Color32>* colors, rt::List<Vector2>* uv0S,
                                          rt::List<Vector2>* uv1S, rt::List<Vector3>* normals,
                                          rt::List<Vector4>* tangents, rt::List<int32_t>* indices)
{
    Call<Id::CanvasRenderer_SplitUIVertexStreamsInternal>(verts, positions, colors, uv0S, uv1S, normals,
                                                          tangents);
    // Gets only the vertices and the index list, since the attribute streams play no part in
    // building indices.
    Call<Id::CanvasRenderer_SplitIndiciesStreamsInternal>(verts, indices);
}

// Takes the same eight lists in the same order as SplitUIVertexStreams, but passes them all,
// indices included, in a single native call.
void CanvasRenderer::CreateUIVertexStream(rt::List<UIVertex>* verts, rt::List<Vector3>* positions,
                                          rt::List<Color32>* colors, rt::List<Vector2>* uv0S,
                                          rt::List<Vector2>* uv1S, rt::List<Vector3>* normals,
                                          rt::List<Vector4>* tangents, rt::List<int32_t>* indices)
{
    Call<Id::CanvasRenderer_CreateUIVertexStreamInternal>(verts, positions, colors, uv0S, uv1S, normals,
                                                          tangents, indices);
}

// Declares the canvas types to the script runtime. Methods without explicit flags use the macro's
// default; the constants below mark the static, private and virtual ones.
void RegisterCanvasClasses(rt::Image* image)
{
    using namespace rt;
    const char* ns = "TorvoEngine";
    constexpr uint32_t SealedType = TypeAttr::Public | TypeAttr::Sealed;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    constexpr uint32_t Invoke = MethodAttr::Public | MethodAttr::Virtual;

    // Names are written by hand, so a new render mode needs a line here before scripts can refer
    // to it.
    ClassBuilder<RenderMode>(image, ns, "RenderMode")
        .value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .value("WorldSpace", RenderMode::WorldSpace);

    // willRenderCanvases is private to scripts, which subscribe through add and remove.
    // SendWillRenderCanvases is private static, so script code outside Canvas cannot raise the
    // event.
    ClassBuilder<Canvas, Behaviour>(image, ns, "Canvas", SealedType)
        .TORVO_RT_STATIC_FIELD(Canvas, willRenderCanvases, FieldAttr::Private)
        .TORVO_RT_METHOD(Canvas, get_renderMode)
        .TORVO_RT_METHOD(Canvas, get_isRootCanvas)
        .TORVO_RT_METHOD(Canvas, get_worldCamera)
        .TORVO_RT_METHOD(Canvas, get_scaleFactor)
        .TORVO_RT_METHOD(Canvas, set_scaleFactor)
        .TORVO_RT_METHOD(Canvas, get_referencePixelsPerUnit)
        .TORVO_RT_METHOD(Canvas, set_referencePixelsPerUnit)
        .TORVO_RT_METHOD(Canvas, get_pixelPerfect)
        .TORVO_RT_METHOD(Canvas, get_renderOrder)
        .TORVO_RT_METHOD(Canvas, get_overrideSorting)
        .TORVO_RT_METHOD(Canvas, set_overrideSorting)
        .TORVO_RT_METHOD(Canvas, get_sortingOrder)
        .TORVO_RT_METHOD(Canvas, set_sortingOrder)
        .TORVO_RT_METHOD(Canvas, get_targetDisplay)
        .TORVO_RT_METHOD(Canvas, get_sortingLayerID)
        .TORVO_RT_METHOD(Canvas, set_sortingLayerID)
        .TORVO_RT_METHOD(Canvas, get_rootCanvas)
        .TORVO_RT_METHOD(Canvas, GetDefaultCanvasMaterial, S)
        .TORVO_RT_METHOD(Canvas, GetETC1SupportedCanvasMaterial, S)
        .TORVO_RT_METHOD(Canvas, add_willRenderCanvases, S)
        .TORVO_RT_METHOD(Canvas, remove_willRenderCanvases, S)
        .TORVO_RT_METHOD(Canvas, SendWillRenderCanvases, PS)
        .TORVO_RT_METHOD(Canvas, ForceCanvasUpdate, S);
    {
        ClassBuilder<WillRenderCanvases, MulticastDelegate> b(image, ns, "WillRenderCanvases", SealedType);
        // The first Invoke is the delegate's method, the second the local flags constant of the
        // same name. The delegate is nested in Canvas, so scripts see it as a member type.
        b.delegateClass().nestedIn<Canvas>().TORVO_RT_METHOD(WillRenderCanvases, Invoke, Invoke);
    }

    // Hands over the address of s_AcceptsHit, the slot that IHitFilter::AcceptsHit dispatches
    // through. The method is abstract, so each implementing class has to supply its own.
    ClassBuilder<IHitFilter>(image, ns, "IHitFilter", TypeAttr::Public | TypeAttr::Interface)
        .abstractMethod<bool(Vector2, Camera*)>("AcceptsHit", &IHitFilter::s_AcceptsHit);
    // AcceptsRaycastAt is registered twice: under its own name for direct calls, and as
    // "AcceptsHit" to satisfy IHitFilter. The second name must match the abstract method exactly.
    // It is Virtual for interface dispatch and Final so that it cannot be overridden.
    ClassBuilder<CanvasGroup, Behaviour>(image, ns, "CanvasGroup", SealedType)
        .implements<IHitFilter>()
        .TORVO_RT_METHOD(CanvasGroup, get_alpha)
        .TORVO_RT_METHOD(CanvasGroup, set_alpha)
        .TORVO_RT_METHOD(CanvasGroup, get_interactable)
        .TORVO_RT_METHOD(CanvasGroup, get_blocksRaycasts)
        .TORVO_RT_METHOD(CanvasGroup, get_ignoreParentGroups)
        .TORVO_RT_METHOD(CanvasGroup, AcceptsRaycastAt)
        .method<&CanvasGroup::AcceptsRaycastAt>("AcceptsHit", MethodAttr::Public | MethodAttr::Virtual |
                                                                  MethodAttr::Final);

    using CR = CanvasRenderer;
    // SetMaterial is overloaded, so each version names its full signature. The extra parentheses
    // around the type keep its comma from being read as a macro argument separator. The two stream
    // helpers take no renderer and are registered as static.
    ClassBuilder<CanvasRenderer, Component>(image, ns, "CanvasRenderer", SealedType)
        .TORVO_RT_METHOD(CR, SetColor)
        .TORVO_RT_METHOD(CR, GetColor)
        .TORVO_RT_METHOD(CR, EnableRectClipping)
        .TORVO_RT_METHOD(CR, DisableRectClipping)
        .TORVO_RT_METHOD(CR, set_hasPopInstruction)
        .TORVO_RT_METHOD(CR, get_materialCount)
        .TORVO_RT_METHOD(CR, set_materialCount)
        .TORVO_RT_OVERLOAD(CR, SetMaterial, (void (CR::*)(Material*, int32_t)))
        .TORVO_RT_OVERLOAD(CR, SetMaterial, (void (CR::*)(Material*, Texture*)))
        .TORVO_RT_METHOD(CR, set_popMaterialCount)
        .TORVO_RT_METHOD(CR, SetPopMaterial)
        .TORVO_RT_METHOD(CR, SetTexture)
        .TORVO_RT_METHOD(CR, SetAlphaTexture)
        .TORVO_RT_METHOD(CR, SetMesh)
        .TORVO_RT_METHOD(CR, Clear)
        .TORVO_RT_METHOD(CR, get_cull)
        .TORVO_RT_METHOD(CR, set_cull)
        .TORVO_RT_METHOD(CR, get_absoluteDepth)
        .TORVO_RT_METHOD(CR, get_hasMoved)
        .TORVO_RT_METHOD(CR, SplitUIVertexStreams, S)
        .TORVO_RT_METHOD(CR, CreateUIVertexStream, S);
}
} // namespace TorvoEngine
