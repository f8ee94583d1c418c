/*
 * Carries script drawing calls to the engine's native functions through Call, and registers the
 * classes with the runtime image. Vectors, colours, matrices and rectangles travel as the address
 * of a by-value parameter, and results that do not fit a return value come back through locals.
 * Gradient, RectOffset and CullingGroup are script objects over native ones, and their finalizers
 * depend on who owns the native part and whether it is still there. In Display and CullingGroup
 * control also runs from the engine to scripts: RecreateDisplayList replaces the shared static
 * list, FireDisplaysUpdated tells subscribers, and SendEvents hands native records to a delegate.
 */
#include "engine/scripting/api/rendering/Drawing.h"

#include <cstdint>

#include "engine/scripting/api/rendering/Mesh.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- Graphics -----------------------------------------------------------------------------------------------

void Graphics::Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4 matrix, int32_t materialIndex)
{
    // The address is that of this call's own copy of the matrix, so it is good only until the
    // method returns. DrawMeshNow arrives here with materialIndex -1.
    Call<Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>(mesh, &matrix, materialIndex);
}
void Graphics::DrawTexture(InternalDrawTextureArguments* arguments)
{
    Call<Id::Graphics_DrawTexture>(arguments);
}
void Graphics::Blit(Texture* source, RenderTexture* dest)
{
    Call<Id::Graphics_Blit>(source, dest);
}
void Graphics::Blit(Texture* source, RenderTexture* dest, Material* material, int32_t pass)
{
    // The overload without a pass arrives here with -1. The overload without a material does not
    // come through here; it has a native function of its own.
    Call<Id::Graphics_Internal_BlitMaterial>(source, dest, material, pass, true);
}

// --- GL -------------------------------------------------------------------------------------------------------

void GL::Vertex3(float x, float y, float z)
{
    Call<Id::GL_Vertex3>(x, y, z);
}
void GL::TexCoord2(float x, float y)
{
    Call<Id::GL_TexCoord2>(x, y);
}
// The mode is one of the constants in GL, for example 7 for QUADS, and is passed on unchecked. In
// the immediate-mode manner, vertices go between Begin and End, and TexCoord2 comes before the
// Vertex3 it applies to.
void GL::Begin(int32_t mode)
{
    Call<Id::GL_BeginInternal>(mode);
}
void GL::End()
{
    Call<Id::GL_End>();
}
// Replaces the current matrices, so a caller who needs the earlier ones again brackets the drawing
// with PushMatrix and PopMatrix.
void GL::LoadOrtho()
{
    Call<Id::GL_LoadOrtho>();
}
void GL::Viewport(Rect rect)
{
    Call<Id::GL_INTERNAL_CALL_Viewport>(&rect);
}
void GL::PushMatrix()
{
    Call<Id::GL_PushMatrix>();
}
void GL::PopMatrix()
{
    Call<Id::GL_PopMatrix>();
}
void GL::IssuePluginEvent(void* callback, int32_t eventID)
{
    // Null becomes a script exception here, before anything reaches the native side. The eventID
    // is not checked.
    if (callback == nullptr)
        rt::RaiseArgumentException("callback", "Null callback specified.");
    Call<Id::GL_IssuePluginEventInternal>(callback, eventID);
}

// --- Gizmos ---------------------------------------------------------------------------------------------------

void Gizmos::DrawLine(Vector3 from, Vector3 to)
{
    Call<Id::Gizmos_INTERNAL_CALL_DrawLine>(&from, &to);
}
void Gizmos::DrawWireSphere(Vector3 center, float radius)
{
    Call<Id::Gizmos_INTERNAL_CALL_DrawWireSphere>(&center, radius);
}
void Gizmos::DrawSphere(Vector3 center, float radius)
{
    Call<Id::Gizmos_INTERNAL_CALL_DrawSphere>(&center, radius);
}
void Gizmos::DrawWireCube(Vector3 center, Vector3 size)
{
    Call<Id::Gizmos_INTERNAL_CALL_DrawWireCube>(&center, &size);
}
void Gizmos::DrawCube(Vector3 center, Vector3 size)
{
    Call<Id::Gizmos_INTERNAL_CALL_DrawCube>(&center, &size);
}
void Gizmos::DrawIcon(Vector3 center, rt::String* name)
{
    // The native function takes one argument more than the script method. It is fixed to true, so
    // scripts have no say in it.
    Call<Id::Gizmos_INTERNAL_CALL_DrawIcon>(&center, name, true);
}
// The Draw methods take neither a colour nor a matrix, so both have to be set before the shapes
// they are meant for.
void Gizmos::set_color(Color value)
{
    Call<Id::Gizmos_INTERNAL_set_color>(&value);
}
void Gizmos::set_matrix(Matrix4x4 value)
{
    Call<Id::Gizmos_INTERNAL_set_matrix>(&value);
}

// --- Gradient -------------------------------------------------------------------------------------------------

void Gradient::Ctor()
{
    // Nothing on this side writes m_Ptr. The whole object is passed, which lets the native
    // function store its handle in it.
    Call<Id::Gradient_Init>(this);
}
void Gradient::Finalize()
{
    // Runs on the finalizer thread: the clean-up only frees the native gradient.
    Call<Id::Gradient_Cleanup>(this);
}

// --- RectOffset -----------------------------------------------------------------------------------------------

void RectOffset::Ctor()
{
    // Null marks the record as made by the script, and Finalize decides by this field alone. Any
    // other value here would leave the new record unfreed.
    m_SourceStyle = nullptr;
    Call<Id::RectOffset_Init>(this);
}
void RectOffset::Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // The setters work on the native record, so it has to be created first. The order is left,
    // right, top, bottom: Ctor(1, 2, 3, 4) gives right 2 and top 3.
    Ctor();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}
// Frees only a record this object made. Freeing one that belongs to a style would leave the style
// with a dead record and free it again later.
void RectOffset::Finalize()
{
    // A style's record is freed with its style.
    if (m_SourceStyle == nullptr)
        Call<Id::RectOffset_Cleanup>(this);
}
int32_t RectOffset::get_left()
{
    return Call<Id::RectOffset_get_left>(this);
}
void RectOffset::set_left(int32_t value)
{
    Call<Id::RectOffset_set_left>(this, value);
}
int32_t RectOffset::get_right()
{
    return Call<Id::RectOffset_get_right>(this);
}
void RectOffset::set_right(int32_t value)
{
    Call<Id::RectOffset_set_right>(this, value);
}
int32_t RectOffset::get_top()
{
    return Call<Id::RectOffset_get_top>(this);
}
void RectOffset::set_top(int32_t value)
{
    Call<Id::RectOffset_set_top>(this, value);
}
int32_t RectOffset::get_bottom()
{
    return Call<Id::RectOffset_get_bottom>(this);
}
void RectOffset::set_bottom(int32_t value)
{
    Call<Id::RectOffset_set_bottom>(this, value);
}
int32_t RectOffset::get_horizontal()
{
    return Call<Id::RectOffset_get_horizontal>(this);
}
int32_t RectOffset::get_vertical()
{
    return Call<Id::RectOffset_get_vertical>(this);
}
Rect RectOffset::Remove(Rect rect)
{
    // The native function returns nothing; it writes the rectangle through the last pointer. The
    // caller's rect is untouched, since the parameter is a copy.
    Rect result{};
    Call<Id::RectOffset_INTERNAL_CALL_Remove>(this, &rect, &result);
    return result;
}

// --- Display --------------------------------------------------------------------------------------------------

void Display::StaticCtor()
{
    // Scripts find one display in the list before the engine has reported any. It is made by the
    // constructor without a handle, so its nativeDisplay is null.
    displays = rt::NewArray<Display*>(1);
    (*displays)[0] = rt::NewObject<Display>();
    // The same object as element 0, not a second one. RecreateDisplayList keeps this pairing, so
    // comparing a display with main by reference works.
    main = (*displays)[0];
    onDisplaysUpdated = nullptr;
}
int32_t Display::get_renderingWidth()
{
    // The native function fills both extents at once and the getter drops one, so reading width
    // and height costs two calls. Both pointers have the same type: swapping them would compile
    // and silently exchange the results.
    int32_t w = 0, h = 0;
    Call<Id::Display_GetRenderingExtImpl>(nativeDisplay, &w, &h);
    return w;
}
int32_t Display::get_renderingHeight()
{
    int32_t w = 0, h = 0;
    Call<Id::Display_GetRenderingExtImpl>(nativeDisplay, &w, &h);
    return h;
}
// Works like the rendering pair above but asks a different native function, so the two sizes may
// differ.
int32_t Display::get_systemWidth()
{
    int32_t w = 0, h = 0;
    Call<Id::Display_GetSystemExtImpl>(nativeDisplay, &w, &h);
    return w;
}
int32_t Display::get_systemHeight()
{
    int32_t w = 0, h = 0;
    Call<Id::Display_GetSystemExtImpl>(nativeDisplay, &w, &h);
    return h;
}
namespace
{
// The position in whole pixels, as the device's conversion gives it: toward zero, a value past the integer
// range held at its end, no number at all 0. A plain cast of such a value is undefined.
int32_t TruncateToPixel(float value)
{
    // Only NaN is unequal to itself. This test has to come first, because NaN fails both range
    // checks below and would reach the cast.
    if (!(value == value))
        return 0;
    // The limit is 2 to the 31st, which a float holds exactly; INT32_MAX itself would round up to
    // it. The largest float below it is 2147483520, which the cast can take.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    // The fraction is dropped, not rounded: 12.9 gives 12, -3.7 gives -3 and -0.5 gives 0.
    return static_cast<int32_t>(value);
}
} // namespace

Vector3 Display::RelativeMouseAt(Vector3 inputMouseCoordinates)
{
    int32_t rx = 0, ry = 0;
    // Only x and y are used; the incoming z is ignored. The native function returns the display
    // number and writes the position into rx and ry.
    const int32_t display = Call<Id::Display_RelativeMouseAtImpl>(TruncateToPixel(inputMouseCoordinates.x),
                                                                  TruncateToPixel(inputMouseCoordinates.y), &rx, &ry);
    // z carries the display number, not a depth. The conversion to float is exact for whole
    // numbers up to 16777216.
    return Vector3{static_cast<float>(rx), static_cast<float>(ry), static_cast<float>(display)};
}
void Display::RecreateDisplayList(rt::Array<void*>* handles)
{
    // A null array counts as an empty one, so it ends in the same exception below rather than in a
    // null access here.
    const int32_t count = handles == nullptr ? 0 : handles->Length();
    // Built aside first: making the first display may run the class's static constructor, which sets the list.
    rt::Array<Display*>* list = rt::NewArray<Display*>(count);
    // Each handle gets a new Display, even if an earlier list had one for it. A script that kept
    // an old Display therefore holds an object that is no longer in the list. With three handles
    // the list has three entries, in the order given.
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = rt::NewObject<Display>((*handles)[i]);
    displays = list;
    main = (*list)[0]; // an empty list raises here and keeps the old main display
}
// Meant to follow RecreateDisplayList, so that handlers read the new list. Without a subscriber
// the delegate is null and nothing happens.
void Display::FireDisplaysUpdated()
{
    if (onDisplaysUpdated != nullptr)
        onDisplaysUpdated->Invoke();
}

// --- CullingGroup, LineRenderer -------------------------------------------------------------------------------

void CullingGroup::Dispose()
{
    // Finalize takes a non-null m_Ptr to mean that Dispose did not run. This side does not clear
    // the field, so that test relies on the native function doing it through the object it is
    // given.
    Call<Id::CullingGroup_Dispose>(this);
}
void CullingGroup::FinalizerFailure()
{
    Call<Id::CullingGroup_FinalizerFailure>(this);
}
void CullingGroup::Finalize()
{
    if (m_Ptr != nullptr)
        FinalizerFailure();
}
// Delivers a batch of native records one at a time and in order. The buffer belongs to the caller
// and is only read during the call.
void CullingGroup::SendEvents(CullingGroup* group, void* events, int32_t count)
{
    // Comes first because the next test reads a field of the group. The caller gets the ordinary
    // script exception.
    if (group == nullptr)
        rt::RaiseNullReferenceException();
    // Leaves before events is touched, so the pointer does not matter when there is no handler or
    // nothing to deliver.
    if (group->m_OnStateChanged == nullptr || count <= 0)
        return;
    // No conversion takes place: the native records must have exactly the layout of
    // CullingGroupEvent. That is 8 bytes, with the index at 0, the two states at 4 and 5, and
    // padding after them, so record 3 starts at byte 24.
    const auto* records = static_cast<const CullingGroupEvent*>(events);
    for (int32_t i = 0; i < count; ++i)
    {
        // A delegate that removes itself stops the delivery after its event.
        CullingGroupStateChanged* handler = group->m_OnStateChanged;
        if (handler == nullptr)
            return;
        // The record is passed by value, so a handler cannot alter the buffer. As the field is
        // read again for each record, a handler replaced during record 0 of 3 leaves records 1 and
        // 2 to its successor.
        handler->Invoke(records[i]);
    }
}

void LineRenderer::SetWidth(float start, float end)
{
    Call<Id::LineRenderer_INTERNAL_CALL_SetWidth>(this, start, end);
}
void LineRenderer::SetColors(Color start, Color end)
{
    Call<Id::LineRenderer_INTERNAL_CALL_SetColors>(this, &start, &end);
}
// Neither this count nor the index given to SetPosition is checked on this side; both reach the
// native function as they are.
void LineRenderer::SetVertexCount(int32_t count)
{
    Call<Id::LineRenderer_INTERNAL_CALL_SetVertexCount>(this, count);
}
void LineRenderer::SetPosition(int32_t index, Vector3 position)
{
    Call<Id::LineRenderer_INTERNAL_CALL_SetPosition>(this, index, &position);
}
void LineRenderer::set_useWorldSpace(bool value)
{
    Call<Id::LineRenderer_set_useWorldSpace>(this, value);
}

// The strings and attributes given here are what the runtime knows of these types. A method added
// to a class but not listed here stays plain C++, out of reach of a lookup by name.
void RegisterDrawingClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    namespace FieldAttr = rt::FieldAttr;
    const uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // For methods that are not part of the public script interface, such as those the engine calls
    // by name. The attribute describes them to the runtime and does not change C++ access.
    const uint32_t PS = rt::MethodAttr::Private | rt::MethodAttr::Static;
    const char* ns = "TorvoEngine";
    using A = InternalDrawTextureArguments;
    // The script name has an underscore that the C++ name lacks. The two are independent, so
    // renaming the C++ struct leaves the registered name as it is.
    ClassBuilder<A>(image, ns, "Internal_DrawTextureArguments")
        .TORVO_RT_FIELD(A, destRect)
        .TORVO_RT_FIELD(A, texture)
        .TORVO_RT_FIELD(A, uvRect)
        .TORVO_RT_FIELD(A, borderLeft)
        .TORVO_RT_FIELD(A, borderRight)
        .TORVO_RT_FIELD(A, borderTop)
        .TORVO_RT_FIELD(A, borderBottom)
        .TORVO_RT_FIELD(A, tint)
        .TORVO_RT_FIELD(A, material);
    using G = Graphics;
    // Blit has three overloads, and its bare name would be ambiguous, so each entry spells out the
    // signature it means.
    ClassBuilder<G>(image, ns, "Graphics", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(G, DrawMeshNow, S)
        .TORVO_RT_METHOD(G, Internal_DrawMeshNow2, PS)
        .TORVO_RT_METHOD(G, DrawTexture, S)
        .TORVO_RT_OVERLOAD(G, Blit, (void (*)(Texture*, RenderTexture*)), S)
        .TORVO_RT_OVERLOAD(G, Blit, (void (*)(Texture*, RenderTexture*, Material*)), S)
        .TORVO_RT_OVERLOAD(G, Blit, (void (*)(Texture*, RenderTexture*, Material*, int32_t)), S);
    ClassBuilder<GL>(image, ns, "GL", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(GL, Vertex3, S)
        .TORVO_RT_METHOD(GL, TexCoord2, S)
        .TORVO_RT_METHOD(GL, Begin, S)
        .TORVO_RT_METHOD(GL, End, S)
        .TORVO_RT_METHOD(GL, LoadOrtho, S)
        .TORVO_RT_METHOD(GL, Viewport, S)
        .TORVO_RT_METHOD(GL, PushMatrix, S)
        .TORVO_RT_METHOD(GL, PopMatrix, S)
        .TORVO_RT_METHOD(GL, IssuePluginEvent, S);
    using Z = Gizmos;
    ClassBuilder<Z>(image, ns, "Gizmos", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(Z, DrawLine, S)
        .TORVO_RT_METHOD(Z, DrawWireSphere, S)
        .TORVO_RT_METHOD(Z, DrawSphere, S)
        .TORVO_RT_METHOD(Z, DrawWireCube, S)
        .TORVO_RT_METHOD(Z, DrawCube, S)
        .TORVO_RT_METHOD(Z, DrawIcon, S)
        .TORVO_RT_METHOD(Z, set_color, S)
        .TORVO_RT_METHOD(Z, set_matrix, S);
    ClassBuilder<Gradient>(image, ns, "Gradient", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(Gradient, m_Ptr, FieldAttr::Private)
        .constructor<&Gradient::Ctor>()
        .finalizer<&Gradient::Finalize>();
    using O = RectOffset;
    // The casts choose between the two Ctor overloads, whose address is ambiguous without them.
    // Both have to be listed for both forms to be known to the runtime.
    ClassBuilder<O>(image, ns, "RectOffset", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(O, m_Ptr, FieldAttr::Private)
        .TORVO_RT_FIELD(O, m_SourceStyle, FieldAttr::Private)
        .constructor<static_cast<void (O::*)()>(&O::Ctor)>()
        .constructor<static_cast<void (O::*)(int32_t, int32_t, int32_t, int32_t)>(&O::Ctor)>()
        .finalizer<&O::Finalize>()
        .TORVO_RT_METHOD(O, get_left)
        .TORVO_RT_METHOD(O, set_left)
        .TORVO_RT_METHOD(O, get_right)
        .TORVO_RT_METHOD(O, set_right)
        .TORVO_RT_METHOD(O, get_top)
        .TORVO_RT_METHOD(O, set_top)
        .TORVO_RT_METHOD(O, get_bottom)
        .TORVO_RT_METHOD(O, set_bottom)
        .TORVO_RT_METHOD(O, get_horizontal)
        .TORVO_RT_METHOD(O, get_vertical)
        .TORVO_RT_METHOD(O, Remove)
        .TORVO_RT_METHOD(O, MarshalToNative, rt::MethodAttr::Private | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(O, MarshalFromNative, rt::MethodAttr::Private | rt::MethodAttr::Static);
    using D = Display;
    // StaticCtor is private in Display; the friend declaration there is what lets this function
    // take its address.
    ClassBuilder<D>(image, ns, "Display", TypeAttr::Public)
        .TORVO_RT_FIELD(D, nativeDisplay, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(D, displays)
        .TORVO_RT_STATIC_FIELD(D, main)
        .TORVO_RT_STATIC_FIELD(D, onDisplaysUpdated)
        .staticConstructor(&D::StaticCtor)
        .constructor<static_cast<void (D::*)()>(&D::Ctor)>()
        .constructor<static_cast<void (D::*)(void*)>(&D::Ctor)>()
        .TORVO_RT_METHOD(D, get_renderingWidth)
        .TORVO_RT_METHOD(D, get_renderingHeight)
        .TORVO_RT_METHOD(D, get_systemWidth)
        .TORVO_RT_METHOD(D, get_systemHeight)
        .TORVO_RT_METHOD(D, RelativeMouseAt, S)
        .TORVO_RT_METHOD(D, RecreateDisplayList, PS)
        .TORVO_RT_METHOD(D, FireDisplaysUpdated, PS);
    {
        // With MulticastDelegate as its base, one delegate can hold several subscribers, so the
        // single onDisplaysUpdated field is enough for all of them.
        ClassBuilder<DisplaysUpdatedDelegate, rt::MulticastDelegate> b(image, ns, "DisplaysUpdatedDelegate",
                                                                      TypeAttr::Public | TypeAttr::Sealed);
        b.delegateClass().nestedIn<D>().TORVO_RT_METHOD(DisplaysUpdatedDelegate, Invoke,
            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    using E = CullingGroupEvent;
    // The fields are private to scripts only. In C++ they are open, and SendEvents relies on their
    // layout.
    ClassBuilder<E>(image, ns, "CullingGroupEvent")
        .TORVO_RT_FIELD(E, m_Index, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_PrevState, FieldAttr::Private)
        .TORVO_RT_FIELD(E, m_ThisState, FieldAttr::Private);
    using C = CullingGroup;
    ClassBuilder<C>(image, ns, "CullingGroup", TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_Ptr, FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_OnStateChanged, FieldAttr::Private)
        .TORVO_RT_METHOD(C, Dispose)
        .TORVO_RT_METHOD(C, FinalizerFailure, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(C, SendEvents, PS)
        .finalizer<&C::Finalize>();
    {
        // Scripts know this type as StateChanged inside CullingGroup; the longer C++ name only
        // keeps it distinct in the namespace.
        ClassBuilder<CullingGroupStateChanged, rt::MulticastDelegate> b(image, ns, "StateChanged",
                                                                       TypeAttr::Public | TypeAttr::Sealed);
        b.delegateClass().nestedIn<C>().TORVO_RT_METHOD(CullingGroupStateChanged, Invoke,
            rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    using LR = LineRenderer;
    // The second template argument names the base, so the runtime also sees LineRenderer as a
    // Renderer. It has to match the C++ inheritance.
    ClassBuilder<LR, Renderer>(image, ns, "LineRenderer", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(LR, SetWidth)
        .TORVO_RT_METHOD(LR, SetColors)
        .TORVO_RT_METHOD(LR, SetVertexCount)
        .TORVO_RT_METHOD(LR, SetPosition)
        .TORVO_RT_METHOD(LR, set_useWorldSpace);
}
} // namespace TorvoEngine
