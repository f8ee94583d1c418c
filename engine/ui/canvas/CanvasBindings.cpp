/*
 * Connects the script classes for canvases, canvas groups, canvas renderers and rect transform
 * helpers to the native UI objects. Most functions here are thin: they turn the script objects
 * into native ones, call one native method and convert its result back, so the rules of a property
 * live in the native class. The vertex stream functions instead do their work here, directly on
 * the arrays behind script lists. The before-render event runs the other way, from the canvas
 * manager into script, through a method looked up once and cached. InstallCanvasBindings hands all
 * of this to the scripting layer and the canvas manager.
 */
#include "engine/ui/canvas/CanvasBindings.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/math/Vector4.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "engine/shaders/Material.h"
#include "engine/ui/canvas/Canvas.h"
#include "engine/ui/canvas/CanvasGroup.h"
#include "engine/ui/canvas/CanvasManager.h"
#include "engine/ui/canvas/CanvasRenderer.h"
#include "engine/ui/canvas/RectTransformUtility.h"
#include "platform/runtime/List.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// The Self overloads are picked by the script type of the argument, so each binding reaches its
// matching native class without naming it. The bindings use the result at once with no check of
// their own; dealing with a missing receiver is left to Receiver.
UI::Canvas* Self(TE::Canvas* self)
{
    return bindings::Receiver<UI::Canvas>(self);
}
UI::CanvasGroup* Self(TE::CanvasGroup* self)
{
    return bindings::Receiver<UI::CanvasGroup>(self);
}
UI::CanvasRenderer* Self(TE::CanvasRenderer* self)
{
    return bindings::Receiver<UI::CanvasRenderer>(self);
}

// --- TorvoEngine.RectTransformUtility ---------------------------------------------------------------
bool RectTransformUtility_RectangleContainsScreenPoint(TE::RectTransform* rect, TE::Vector2* point,
                                                       TE::Camera* camera)
{
    // Objects that are parameters go through Argument, while the object a method is called on goes
    // through Receiver in Self. Keep the two apart when adding a binding.
    return UI::RectangleContainsScreenPoint(bindings::Argument<UI::RectTransform>(rect),
                                            Vector2f(point->x, point->y), bindings::Argument<Camera>(camera));
}
void RectTransformUtility_PixelAdjustPoint(TE::Vector2* point, TE::Transform* element, TE::Canvas* canvas,
                                           TE::Vector2* value)
{
    // The result is computed into a local before anything is written, so value may point to the
    // same vector as point.
    const Vector2f adjusted = UI::PixelAdjustPoint(Vector2f(point->x, point->y),
                                                   bindings::Argument<Transform>(element),
                                                   bindings::Argument<UI::Canvas>(canvas));
    *value = TE::Vector2{adjusted.x, adjusted.y};
}
void RectTransformUtility_PixelAdjustRect(TE::RectTransform* rect, TE::Canvas* canvas, TE::Rect* value)
{
    // The result goes out through the pointer, field by field, because the native and script
    // rectangles are separate types.
    const UI::Rectf r =
        UI::PixelAdjustRect(bindings::Argument<UI::RectTransform>(rect), bindings::Argument<UI::Canvas>(canvas));
    *value = TE::Rect{r.x, r.y, r.width, r.height};
}

// --- TorvoEngine.Canvas --------------------------------------------------------------------------------
TE::RenderMode Canvas_get_renderMode(TE::Canvas* self)
{
    // This is the effective mode, not the canvas's own setting: a root set to 1 (camera) whose
    // camera does not resolve reports 0 (overlay), and a nested canvas reports its root's mode.
    // The cast needs the script enum to keep the same numbers as CanvasRenderMode.
    return static_cast<TE::RenderMode>(Self(self)->GetEffectiveRenderMode());
}
bool Canvas_get_isRootCanvas(TE::Canvas* self)
{
    return Self(self)->IsRootCanvas();
}
TE::Camera* Canvas_get_worldCamera(TE::Canvas* self)
{
    return bindings::Result<TE::Camera>(Self(self)->GetWorldCamera());
}
float Canvas_get_scaleFactor(TE::Canvas* self)
{
    // Reads the root's factor, so on a nested canvas the value returned need not be the one held
    // in that canvas's own field. The reference pixels per unit below work the same way.
    return Self(self)->GetScaleFactor();
}
void Canvas_set_scaleFactor(TE::Canvas* self, float value)
{
    // The value is passed on as given; any correction is made by the native setter, not here. The
    // same holds for the other setters of this class.
    Self(self)->SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(TE::Canvas* self)
{
    return Self(self)->GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(TE::Canvas* self, float value)
{
    Self(self)->SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(TE::Canvas* self)
{
    return Self(self)->GetPixelPerfect();
}
int32_t Canvas_get_renderOrder(TE::Canvas* self)
{
    UI::Canvas* canvas = Self(self);
    UI::CanvasManager* manager = UI::GetCanvasManager();
    // The order is worked out by the manager, since it depends on the other canvases. Without a
    // manager the answer is 0, which a script cannot tell from a real order of 0.
    return manager != nullptr ? manager->GetRenderOrder(*canvas) : 0;
}
bool Canvas_get_overrideSorting(TE::Canvas* self)
{
    // This flag is the canvas's own, while the sorting order and layer getters below answer for
    // the canvas that GetSortingOwner finds. With the flag off, they may therefore report another
    // canvas's values.
    return Self(self)->GetOverrideSorting();
}
void Canvas_set_overrideSorting(TE::Canvas* self, bool value)
{
    Self(self)->SetOverrideSorting(value);
}
int32_t Canvas_get_sortingOrder(TE::Canvas* self)
{
    return Self(self)->GetSortingOrder();
}
void Canvas_set_sortingOrder(TE::Canvas* self, int32_t value)
{
    // Script passes 32 bits but the canvas stores the order in 16, so fitting the value into that
    // range is up to SetSortingOrder.
    Self(self)->SetSortingOrder(value);
}
int32_t Canvas_get_targetDisplay(TE::Canvas* self)
{
    return Self(self)->GetTargetDisplay();
}
int32_t Canvas_get_sortingLayerID(TE::Canvas* self)
{
    return Self(self)->GetSortingLayerID();
}
void Canvas_set_sortingLayerID(TE::Canvas* self, int32_t value)
{
    Self(self)->SetSortingLayerID(value);
}
TE::Canvas* Canvas_get_rootCanvas(TE::Canvas* self)
{
    // GetRootCanvas returns a reference, so there is a canvas to hand back even when the receiver
    // has no parent canvas: it is then its own root.
    return bindings::Result<TE::Canvas>(&Self(self)->GetRootCanvas());
}

// A static script method, hence no self parameter. The first call may have to create the material,
// which ties it to the main thread.
TE::Material* Canvas_GetDefaultCanvasMaterial()
{
    return bindings::Result<TE::Material>(UI::GetDefaultCanvasMaterial());
}
TE::Material* Canvas_GetETC1SupportedCanvasMaterial()
{
    return bindings::Result<TE::Material>(UI::GetETC1SupportedCanvasMaterial());
}

// --- TorvoEngine.CanvasGroup ---------------------------------------------------------------------------
float CanvasGroup_get_alpha(TE::CanvasGroup* self)
{
    return Self(self)->GetAlpha();
}
void CanvasGroup_set_alpha(TE::CanvasGroup* self, float value)
{
    Self(self)->SetAlpha(value);
}
bool CanvasGroup_get_interactable(TE::CanvasGroup* self)
{
    return Self(self)->GetInteractable();
}
bool CanvasGroup_get_blocksRaycasts(TE::CanvasGroup* self)
{
    return Self(self)->GetBlocksRaycasts();
}
bool CanvasGroup_get_ignoreParentGroups(TE::CanvasGroup* self)
{
    return Self(self)->GetIgnoreParentGroups();
}

// --- TorvoEngine.CanvasRenderer ------------------------------------------------------------------------
void CanvasRenderer_SetColor(TE::CanvasRenderer* self, TE::Color* color)
{
    // The order red, green, blue, alpha is shared with CanvasRenderer_GetColor, which reads the
    // same four positions back; change both together.
    const float rgba[4] = {color->r, color->g, color->b, color->a};
    Self(self)->SetColor(rgba);
}
void CanvasRenderer_GetColor(TE::CanvasRenderer* self, TE::Color* color)
{
    const float* rgba = Self(self)->GetColor();
    *color = TE::Color{rgba[0], rgba[1], rgba[2], rgba[3]};
}
void CanvasRenderer_EnableRectClipping(TE::CanvasRenderer* self, TE::Rect* rect)
{
    // The native side receives position and size, not two corners: a rectangle from (10, 20) to
    // (110, 70) arrives as 10, 20, 100, 50.
    const float xywh[4] = {rect->x, rect->y, rect->width, rect->height};
    Self(self)->EnableRectClipping(xywh);
}
void CanvasRenderer_DisableRectClipping(TE::CanvasRenderer* self)
{
    Self(self)->DisableRectClipping();
}
void CanvasRenderer_set_hasPopInstruction(TE::CanvasRenderer* self, bool value)
{
    Self(self)->SetHasPopInstruction(value);
}
int32_t CanvasRenderer_get_materialCount(TE::CanvasRenderer* self)
{
    return Self(self)->GetMaterialCount();
}
void CanvasRenderer_set_materialCount(TE::CanvasRenderer* self, int32_t count)
{
    Self(self)->SetMaterialCount(count);
}
void CanvasRenderer_SetMaterial(TE::CanvasRenderer* self, TE::Material* material, int32_t index)
{
    // The index is passed on unchanged, so how it relates to the material count is decided in
    // SetMaterial.
    Self(self)->SetMaterial(bindings::Argument<Material>(material), index);
}
void CanvasRenderer_set_popMaterialCount(TE::CanvasRenderer* self, int32_t count)
{
    Self(self)->SetPopMaterialCount(count);
}
void CanvasRenderer_SetPopMaterial(TE::CanvasRenderer* self, TE::Material* material, int32_t index)
{
    // Pop materials are set through their own count and index, apart from the ordinary materials
    // above.
    Self(self)->SetPopMaterial(bindings::Argument<Material>(material), index);
}
void CanvasRenderer_SetTexture(TE::CanvasRenderer* self, TE::Texture* texture)
{
    Self(self)->SetTexture(bindings::Argument<Texture>(texture));
}
void CanvasRenderer_SetAlphaTexture(TE::CanvasRenderer* self, TE::Texture* texture)
{
    Self(self)->SetAlphaTexture(bindings::Argument<Texture>(texture));
}
void CanvasRenderer_SetMesh(TE::CanvasRenderer* self, TE::Mesh* mesh)
{
    Self(self)->SetMesh(bindings::Argument<Mesh>(mesh));
}
void CanvasRenderer_Clear(TE::CanvasRenderer* self)
{
    Self(self)->Clear();
}
bool CanvasRenderer_get_cull(TE::CanvasRenderer* self)
{
    return Self(self)->GetCull();
}
void CanvasRenderer_set_cull(TE::CanvasRenderer* self, bool value)
{
    Self(self)->SetCull(value);
}
int32_t CanvasRenderer_get_absoluteDepth(TE::CanvasRenderer* self)
{
    return Self(self)->GetAbsoluteDepth();
}
bool CanvasRenderer_get_hasMoved(TE::CanvasRenderer* self)
{
    return Self(self)->HasMoved();
}
// --- vertex streams ------------------------------------------------------------------------------------
// A list argument; a missing one raises the script null-reference error.
template <class T> rt::List<T>* ListOf(rt::Object* object)
{
    if (object == nullptr)
        rt::RaiseNullReferenceException();
    // The cast does not check the element type. T must be the type the script method declares for
    // that list, or the elements would be read with the wrong size and layout.
    return reinterpret_cast<rt::List<T>*>(object);
}

// Writes n elements: a backing array shorter than n is replaced by one of exactly n elements (a longer
// one stays, its elements past n as they were); the count becomes n and the version moves on.
template <class T> T* WriteList(rt::List<T>* list, int32_t n)
{
    // For n = 6, an array of 4 is replaced by one of 6 and the old elements are not copied,
    // because the callers overwrite all n. For n = 3 the array of 4 stays. A null array is
    // replaced even when n is 0, so Data() below has an array to work on.
    if (list->m_items == nullptr || list->m_items->Length() < n)
        list->m_items = rt::NewArray<T>(n);
    list->m_size = n;
    // List enumerators in .NET compare this number to notice changes, so a write that skipped it
    // would go unseen by a script loop over the list.
    ++list->m_version;
    // The pointer leads into the list's own array, so a later call that replaces the array leaves
    // it pointing at the old one.
    return list->m_items->Data();
}

// Takes an array of whole vertices apart into six parallel lists, where element i of each comes
// from vertex i. If one list is passed for two streams of the same type, the later assignment in
// the loop wins, for example uv1 over uv0.
void SplitUIVertexStreams(rt::Object* vertices, rt::Object* positions, rt::Object* colors, rt::Object* uv0s,
                          rt::Object* uv1s, rt::Object* normals, rt::Object* tangents)
{
    // All seven lists are resolved before any is resized, so a missing one raises the error with
    // every list still unchanged. The parameters are plain objects, so the compiler cannot notice
    // two of them being swapped; the order here differs from the parameter order.
    rt::List<TE::UIVertex>* source = ListOf<TE::UIVertex>(vertices);
    rt::List<TE::Vector3>* positionList = ListOf<TE::Vector3>(positions);
    rt::List<TE::Vector3>* normalList = ListOf<TE::Vector3>(normals);
    rt::List<TE::Color32>* colorList = ListOf<TE::Color32>(colors);
    rt::List<TE::Vector2>* uv0List = ListOf<TE::Vector2>(uv0s);
    rt::List<TE::Vector2>* uv1List = ListOf<TE::Vector2>(uv1s);
    rt::List<TE::Vector4>* tangentList = ListOf<TE::Vector4>(tangents);
    const int32_t n = source->m_size;
    TE::Vector3* p = WriteList(positionList, n);
    TE::Vector3* nr = WriteList(normalList, n);
    TE::Color32* c = WriteList(colorList, n);
    TE::Vector2* u0 = WriteList(uv0List, n);
    TE::Vector2* u1 = WriteList(uv1List, n);
    TE::Vector4* t = WriteList(tangentList, n);
    // An empty list may have no backing array, so it is looked at only when there is something to
    // read. With n = 0 the outputs are still set to length 0.
    const TE::UIVertex* v = n > 0 ? source->m_items->Data() : nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        p[i] = v[i].position;
        nr[i] = v[i].normal;
        c[i] = v[i].color;
        u0[i] = v[i].uv0;
        u1[i] = v[i].uv1;
        t[i] = v[i].tangent;
    }
}

void SplitIndicesStreams(rt::Object* vertices, rt::Object* indices)
{
    // Only the number of vertices matters here; their contents are not read.
    const int32_t n = ListOf<TE::UIVertex>(vertices)->m_size;
    int32_t* out = WriteList(ListOf<int32_t>(indices), n);
    // Each vertex gets its own index: 4 vertices give 0, 1, 2, 3. Feeding these to
    // CreateUIVertexStream with the split streams rebuilds the same vertices in the same order.
    for (int32_t i = 0; i < n; ++i)
        out[i] = i;
}

// One record per index, from that element of each stream. An index outside any stream raises the script
// index error before the vertex list is touched.
void CreateUIVertexStream(rt::Object* vertices, rt::Object* positions, rt::Object* colors, rt::Object* uv0s,
                          rt::Object* uv1s, rt::Object* normals, rt::Object* tangents, rt::Object* indices)
{
    rt::List<TE::UIVertex>* out = ListOf<TE::UIVertex>(vertices);
    rt::List<TE::Vector3>* positionList = ListOf<TE::Vector3>(positions);
    rt::List<TE::Color32>* colorList = ListOf<TE::Color32>(colors);
    rt::List<TE::Vector2>* uv0List = ListOf<TE::Vector2>(uv0s);
    rt::List<TE::Vector2>* uv1List = ListOf<TE::Vector2>(uv1s);
    rt::List<TE::Vector3>* normalList = ListOf<TE::Vector3>(normals);
    rt::List<TE::Vector4>* tangentList = ListOf<TE::Vector4>(tangents);
    rt::List<int32_t>* indexList = ListOf<int32_t>(indices);
    const int32_t n = indexList->m_size;
    // An index must be valid in all six streams, so the shortest one sets the limit. With five
    // streams of 4 elements and tangents of 3, index 3 raises the error although the other five
    // have that element.
    const int32_t streams = std::min({positionList->m_size, colorList->m_size, uv0List->m_size, uv1List->m_size,
                                      normalList->m_size, tangentList->m_size});
    // The records are collected aside because an index can fail partway through the loop;
    // WriteList runs only once all of them have passed.
    std::vector<TE::UIVertex> records(static_cast<size_t>(n));
    for (int32_t j = 0; j < n; ++j)
    {
        // Indices may repeat, and the output length follows them rather than the streams: 0, 1, 2,
        // 2, 3, 0 over 4 vertices gives 6 records, with vertices 0 and 2 written twice.
        const int32_t e = indexList->m_items->Data()[j];
        if (e < 0 || e >= streams)
            rt::RaiseIndexOutOfRangeException();
        TE::UIVertex& r = records[static_cast<size_t>(j)];
        r.position = positionList->m_items->Data()[e];
        r.normal = normalList->m_items->Data()[e];
        r.color = colorList->m_items->Data()[e];
        r.uv0 = uv0List->m_items->Data()[e];
        r.uv1 = uv1List->m_items->Data()[e];
        r.tangent = tangentList->m_items->Data()[e];
    }
    TE::UIVertex* written = WriteList(out, n);
    std::copy(records.begin(), records.end(), written);
}
// --- the before-render event ----------------------------------------------------------------------------
ScriptingMethodPair s_SendWillRenderCanvases;
// Kept apart from the method pointer, so that a lookup which found nothing is remembered too and
// not repeated on each event.
bool s_SendWillRenderCanvasesResolved = false;

// Runs as the fill callback of the scripting class cache, and also on demand from
// SendWillRenderCanvases if the event comes first.
void FillCanvasScriptMethods()
{
    s_SendWillRenderCanvases =
        Scripting::RequireMethod("TorvoEngine.dll", "TorvoEngine", "Canvas", "SendWillRenderCanvases");
    // Set whatever the lookup gave; the sender tests the pointer itself.
    s_SendWillRenderCanvasesResolved = true;
}

// Forgets the pointer and the flag together. If the flag stayed set, the next event would find a
// null method and return without looking it up again, and script would no longer hear of the
// event.
void ClearCanvasScriptMethods()
{
    s_SendWillRenderCanvases = ScriptingMethodPair();
    s_SendWillRenderCanvasesResolved = false;
}

// Calls the script class's static "SendWillRenderCanvases"; an exception it throws is logged and the
// batch preparation goes on.
void SendWillRenderCanvases()
{
    if (!s_SendWillRenderCanvasesResolved)
        FillCanvasScriptMethods();
    // Without the script method there is nobody to notify, and the canvas update simply continues.
    if (s_SendWillRenderCanvases.method == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr;
    // The two nulls stand for the object, absent because the method is static, and for the
    // arguments, of which it has none. A script exception comes back through the last parameter,
    // which is why it starts as null.
    Scripting::RuntimeInvoke(s_SendWillRenderCanvases.method, nullptr, nullptr, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0);
}
} // namespace

// Ties each script call identifier to its function; a new binding needs a line here to be reached
// from script. Identifiers containing INTERNAL_CALL belong to functions that take vectors,
// rectangles or colors by pointer, so those signatures must keep the pointers.
void RegisterCanvasBindings()
{
    icall::Register<Id::Canvas_get_renderMode>(&Canvas_get_renderMode);
    icall::Register<Id::Canvas_get_isRootCanvas>(&Canvas_get_isRootCanvas);
    icall::Register<Id::Canvas_get_worldCamera>(&Canvas_get_worldCamera);
    icall::Register<Id::Canvas_get_scaleFactor>(&Canvas_get_scaleFactor);
    icall::Register<Id::Canvas_set_scaleFactor>(&Canvas_set_scaleFactor);
    icall::Register<Id::Canvas_get_referencePixelsPerUnit>(&Canvas_get_referencePixelsPerUnit);
    icall::Register<Id::Canvas_set_referencePixelsPerUnit>(&Canvas_set_referencePixelsPerUnit);
    icall::Register<Id::Canvas_get_pixelPerfect>(&Canvas_get_pixelPerfect);
    icall::Register<Id::Canvas_get_renderOrder>(&Canvas_get_renderOrder);
    icall::Register<Id::Canvas_get_overrideSorting>(&Canvas_get_overrideSorting);
    icall::Register<Id::Canvas_set_overrideSorting>(&Canvas_set_overrideSorting);
    icall::Register<Id::Canvas_get_sortingOrder>(&Canvas_get_sortingOrder);
    icall::Register<Id::Canvas_set_sortingOrder>(&Canvas_set_sortingOrder);
    icall::Register<Id::Canvas_get_targetDisplay>(&Canvas_get_targetDisplay);
    icall::Register<Id::Canvas_get_sortingLayerID>(&Canvas_get_sortingLayerID);
    icall::Register<Id::Canvas_set_sortingLayerID>(&Canvas_set_sortingLayerID);
    icall::Register<Id::Canvas_get_rootCanvas>(&Canvas_get_rootCanvas);
    icall::Register<Id::Canvas_GetDefaultCanvasMaterial>(&Canvas_GetDefaultCanvasMaterial);
    icall::Register<Id::Canvas_GetETC1SupportedCanvasMaterial>(&Canvas_GetETC1SupportedCanvasMaterial);
    icall::Register<Id::CanvasGroup_get_alpha>(&CanvasGroup_get_alpha);
    icall::Register<Id::CanvasGroup_set_alpha>(&CanvasGroup_set_alpha);
    icall::Register<Id::CanvasGroup_get_interactable>(&CanvasGroup_get_interactable);
    icall::Register<Id::CanvasGroup_get_blocksRaycasts>(&CanvasGroup_get_blocksRaycasts);
    icall::Register<Id::CanvasGroup_get_ignoreParentGroups>(&CanvasGroup_get_ignoreParentGroups);
    icall::Register<Id::CanvasRenderer_INTERNAL_CALL_SetColor>(&CanvasRenderer_SetColor);
    icall::Register<Id::CanvasRenderer_INTERNAL_CALL_GetColor>(&CanvasRenderer_GetColor);
    icall::Register<Id::CanvasRenderer_INTERNAL_CALL_EnableRectClipping>(&CanvasRenderer_EnableRectClipping);
    icall::Register<Id::CanvasRenderer_DisableRectClipping>(&CanvasRenderer_DisableRectClipping);
    icall::Register<Id::CanvasRenderer_set_hasPopInstruction>(&CanvasRenderer_set_hasPopInstruction);
    icall::Register<Id::CanvasRenderer_get_materialCount>(&CanvasRenderer_get_materialCount);
    icall::Register<Id::CanvasRenderer_set_materialCount>(&CanvasRenderer_set_materialCount);
    icall::Register<Id::CanvasRenderer_SetMaterial>(&CanvasRenderer_SetMaterial);
    icall::Register<Id::CanvasRenderer_set_popMaterialCount>(&CanvasRenderer_set_popMaterialCount);
    icall::Register<Id::CanvasRenderer_SetPopMaterial>(&CanvasRenderer_SetPopMaterial);
    icall::Register<Id::CanvasRenderer_SetTexture>(&CanvasRenderer_SetTexture);
    icall::Register<Id::CanvasRenderer_SetAlphaTexture>(&CanvasRenderer_SetAlphaTexture);
    icall::Register<Id::CanvasRenderer_SetMesh>(&CanvasRenderer_SetMesh);
    icall::Register<Id::CanvasRenderer_Clear>(&CanvasRenderer_Clear);
    icall::Register<Id::CanvasRenderer_get_cull>(&CanvasRenderer_get_cull);
    icall::Register<Id::CanvasRenderer_set_cull>(&CanvasRenderer_set_cull);
    icall::Register<Id::CanvasRenderer_get_absoluteDepth>(&CanvasRenderer_get_absoluteDepth);
    icall::Register<Id::CanvasRenderer_get_hasMoved>(&CanvasRenderer_get_hasMoved);
    icall::Register<Id::CanvasRenderer_SplitUIVertexStreamsInternal>(&SplitUIVertexStreams);
    icall::Register<Id::CanvasRenderer_SplitIndiciesStreamsInternal>(&SplitIndicesStreams);
    icall::Register<Id::RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint>(
        &RectTransformUtility_RectangleContainsScreenPoint);
    icall::Register<Id::RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint>(&RectTransformUtility_PixelAdjustPoint);
    icall::Register<Id::RectTransformUtility_INTERNAL_CALL_PixelAdjustRect>(&RectTransformUtility_PixelAdjustRect);
    icall::Register<Id::CanvasRenderer_CreateUIVertexStreamInternal>(&CreateUIVertexStream);
}

// May be called repeatedly and from several threads: the once flag lets the body run a single
// time, so the list and the callbacks are not registered twice.
void InstallCanvasBindings()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       // Passes the function on instead of calling it, leaving the scripting layer
                       // to decide when the calls are registered.
                       AddInternalCallRegistrationList(&RegisterCanvasBindings);
                       // The pair must stay in this order, fill then clear, since nothing but
                       // position tells the two apart.
                       RegisterScriptingClassCacheCallbacks(&FillCanvasScriptMethods, &ClearCanvasScriptMethods);
                       // The canvas manager holds only a function pointer, so it can raise the
                       // event without depending on the scripting code.
                       UI::CanvasManager::SetWillRenderCanvasesCallback(&SendWillRenderCanvases);
                   });
}
