// Native bodies of TorvoEngine.Graphics (meshes drawn now with the pass a script applied, blits through the
// copy material or a material's passes), TorvoEngine.GL
// (immediate-mode primitives on the device, the orthographic load, the viewport, the three matrix stacks
// and plug-in events), TorvoEngine.Gizmos (inert in the player), TorvoEngine.Gradient (the native gradient,
// freed and nothing else by the finalizer), TorvoEngine.RectOffset (its record of four offsets) and
// TorvoEngine.Display (the sizes of the display a handle names, from the platform's display manager).
#include <cmath>
#include <cstring>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/math/Gradient.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/DisplayQueries.h"
#include "engine/player/bindings/GraphicsStateReset.h"
#include "engine/player/bindings/ScriptPass.h"
#include "engine/renderloops/Blit.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/serialization/ScriptFieldValues.h"
#include "engine/shaders/Material.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

static_assert(sizeof(TE::Matrix4x4) == sizeof(Matrix4x4f));

// One of GL's three matrix stacks: 16 entries; entry depth-1 is the top and the bottom starts as identity,
// so at most 15 pushes are outstanding.
struct MatrixStack
{
    static constexpr int32_t kEntries = 16;
    Matrix4x4f entries[kEntries];
    int32_t depth = 1;

    MatrixStack() { Reset(); }
    void Reset()
    {
        depth = 1;
        entries[0] = Matrix4x4f(Matrix4x4f::kIdentity);
    }

    void Push(const Matrix4x4f& matrix)
    {
        if (depth >= kEntries)
        {
            ReportLogEntry("Matrix stack full depth reached", __LINE__, kLogModeError, 0);
            return;
        }
        entries[depth - 1] = matrix;
        ++depth;
    }
    // The top after the pop; on an empty stack the bottom entry.
    const Matrix4x4f& Pop()
    {
        if (depth <= 1)
            ReportLogEntry("Matrix stack empty", __LINE__, kLogModeError, 0);
        else
            --depth;
        return entries[depth - 1];
    }
};

struct MatrixStacks
{
    MatrixStack world;
    MatrixStack view;
    MatrixStack projection;
};
MatrixStacks& Stacks()
{
    static MatrixStacks stacks;
    return stacks;
}

void DrawMeshNow(TE::Mesh* mesh, TE::Matrix4x4* matrix, int32_t subMesh)
{
    ::Mesh& native = *bindings::Receiver<::Mesh>(mesh);
    const bindings::ScriptPassState& pass = bindings::CurrentScriptPass();
    if (pass.shaderID == 0 || ::Object::IDToPointer(pass.shaderID) == nullptr)
    {
        ReportLogEntry("DrawMesh requires material.SetPass before!", __LINE__, kLogModeError, 0);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // A new view starts a new world on the device, so the world in effect is kept too and set again last.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    RenderManager* manager = GetRenderManager();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    Matrix4x4f world;
    std::memcpy(static_cast<void*>(&world), matrix, sizeof(world));
    DrawMeshWithMatrix(pass.channels, native, world, subMesh);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Either end may be null: no source grabs the screen, no destination draws to it.
void BlitCopy(TE::Texture* source, TE::RenderTexture* destination)
{
    Blit(bindings::Argument<::Texture>(source), bindings::Argument<::RenderTexture>(destination));
}

void BlitMaterial(TE::Texture* source, TE::RenderTexture* destination, TE::Material* material, int32_t pass,
                  bool setTarget)
{
    ::Material* native = bindings::Argument<::Material>(material);
    if (native == nullptr)
        Scripting::RaiseArgumentException("material is null");
    BlitWithMaterial(bindings::Argument<::Texture>(source), bindings::Argument<::RenderTexture>(destination),
                     *native, pass, -1, setTarget);
}

int32_t Primitive(int32_t mode)
{
    switch (mode)
    {
    case TE::GL::LINES:
        return kPrimitiveLines;
    case TE::GL::TRIANGLES:
        return kPrimitiveTriangles;
    case TE::GL::TRIANGLE_STRIP:
        return kPrimitiveTriangleStrip;
    case TE::GL::QUADS:
        return kPrimitiveQuads;
    default:
        Scripting::RaiseTorvoException("Invalid mode for GL.Begin");
    }
}

// The script's world matrix (GL.MultMatrix before the call) stays: only projection and view change.
void LoadOrtho()
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    LoadOrthoProjection(device, -1.0f, 100.0f);
    device.SetWorldMatrix(world);
}

// A far edge converted to unsigned 32 bits by truncation: negative edges become 0.
int32_t FarEdge(float edge)
{
    return edge <= 0.0f ? 0 : static_cast<int32_t>(static_cast<uint32_t>(edge));
}

void Viewport(TE::Rect* rect)
{
    const int32_t left = static_cast<int32_t>(std::floor(rect->x + 0.5f));
    const int32_t bottom = static_cast<int32_t>(std::floor(rect->y + 0.5f));
    const int32_t right = FarEdge(rect->x + rect->width + 0.5f);
    const int32_t top = FarEdge(rect->y + rect->height + 0.5f);
    GetGfxDevice().SetViewport(RectInt{left, bottom, right - left, top - bottom});
}

void PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    MatrixStacks& stacks = Stacks();
    stacks.world.Push(device.GetWorldMatrix());
    stacks.view.Push(device.GetViewMatrix());
    stacks.projection.Push(device.GetProjectionMatrix());
}

void PopMatrix()
{
    MatrixStacks& stacks = Stacks();
    const Matrix4x4f& world = stacks.world.Pop();
    const Matrix4x4f& view = stacks.view.Pop();
    const Matrix4x4f& projection = stacks.projection.Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

// Handle receiver of RectOffset: its record, NullReferenceException "GetRef" without one.
::RectOffset& Offsets(TE::RectOffset* self)
{
    if (self == nullptr || self->m_Ptr == nullptr) [[unlikely]]
        Scripting::RaiseNullException("GetRef");
    return *static_cast<::RectOffset*>(self->m_Ptr);
}

void RemoveOffsets(TE::RectOffset* self, TE::Rect* rect, TE::Rect* result)
{
    const ::RectOffset& o = Offsets(self);
    const TE::Rect in = *rect;
    result->x = in.x + static_cast<float>(o.left);
    result->y = in.y + static_cast<float>(o.top);
    result->width = in.width - static_cast<float>(o.left) - static_cast<float>(o.right);
    result->height = in.height - static_cast<float>(o.top) - static_cast<float>(o.bottom);
}

ScriptDisplayQueries& DisplayQueries()
{
    static ScriptDisplayQueries queries;
    return queries;
}

// Without the platform's display manager: the engine screen's extents for every handle; 0 without a screen.
void ScreenExtents(int32_t* width, int32_t* height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    *width = screen != nullptr ? screen->GetWidth() : 0;
    *height = screen != nullptr ? screen->GetHeight() : 0;
}

void SystemExtents(void* display, int32_t* width, int32_t* height)
{
    if (auto query = DisplayQueries().systemSize)
        query(display, width, height);
    else
        ScreenExtents(width, height);
}

void RenderingExtents(void* display, int32_t* width, int32_t* height)
{
    if (auto query = DisplayQueries().renderingSize)
        query(display, width, height);
    else
        ScreenExtents(width, height);
}
} // namespace

void GraphicsStateResetKeepMatrices()
{
    if (!IsGfxDevice())
        return;
    // The matrices are kept aside rather than on GL's stacks: a script with fifteen pushes outstanding
    // would see the push refused and its own top popped and applied.
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    device.InvalidateState();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void SetScriptDisplayQueries(const ScriptDisplayQueries& queries)
{
    DisplayQueries() = queries;
}

namespace bindings
{
ScriptPassState& CurrentScriptPass()
{
    static ScriptPassState state;
    return state;
}
} // namespace bindings

void RegisterDrawingBindings()
{
    // Each start of the script runtime begins with three fresh stacks, whatever an earlier run left pushed.
    MatrixStacks& stacks = Stacks();
    stacks.world.Reset();
    stacks.view.Reset();
    stacks.projection.Reset();
    // Graphics.DrawTexture draws through the GUI texture drawing: its body is the text module's.
    icall::Register<Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>(&DrawMeshNow);
    icall::Register<Id::Graphics_Blit>(&BlitCopy);
    icall::Register<Id::Graphics_Internal_BlitMaterial>(&BlitMaterial);

    icall::Register<Id::GL_Vertex3>([](float x, float y, float z) { GetGfxDevice().ImmediateVertex(x, y, z); });
    icall::Register<Id::GL_TexCoord2>([](float x, float y) { GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f); });
    icall::Register<Id::GL_BeginInternal>([](int32_t mode)
                                          { GetGfxDevice().ImmediateBegin(Primitive(mode), nullptr); });
    icall::Register<Id::GL_End>([]() { GetGfxDevice().ImmediateEnd(); });
    icall::Register<Id::GL_LoadOrtho>(&LoadOrtho);
    icall::Register<Id::GL_INTERNAL_CALL_Viewport>(&Viewport);
    icall::Register<Id::GL_PushMatrix>(&PushMatrix);
    icall::Register<Id::GL_PopMatrix>(&PopMatrix);
    icall::Register<Id::GL_IssuePluginEventInternal>(
        [](void* callback, int32_t eventID)
        { GetGfxDevice().CallPluginEventFunc(reinterpret_cast<void (*)(int32_t)>(callback), eventID); });

    // Gizmos draw in the editor only.
    icall::Register<Id::Gizmos_INTERNAL_CALL_DrawLine>([](TE::Vector3*, TE::Vector3*) {});
    icall::Register<Id::Gizmos_INTERNAL_CALL_DrawWireSphere>([](TE::Vector3*, float) {});
    icall::Register<Id::Gizmos_INTERNAL_CALL_DrawSphere>([](TE::Vector3*, float) {});
    icall::Register<Id::Gizmos_INTERNAL_CALL_DrawWireCube>([](TE::Vector3*, TE::Vector3*) {});
    icall::Register<Id::Gizmos_INTERNAL_CALL_DrawCube>([](TE::Vector3*, TE::Vector3*) {});
    icall::Register<Id::Gizmos_INTERNAL_CALL_DrawIcon>([](TE::Vector3*, rt::String*, bool) {});
    icall::Register<Id::Gizmos_INTERNAL_set_color>([](TE::Color*) {});
    icall::Register<Id::Gizmos_INTERNAL_set_matrix>([](TE::Matrix4x4*) {});

    icall::Register<Id::Gradient_Init>([](TE::Gradient* self) { self->m_Ptr = new ::Gradient(); });
    // Runs on the finalizer thread too: frees the native gradient and touches nothing else.
    icall::Register<Id::Gradient_Cleanup>(
        [](TE::Gradient* self)
        {
            delete static_cast<::Gradient*>(self->m_Ptr);
            self->m_Ptr = nullptr;
        });

    // The record is the one script fields of RectOffset are stored from, so both read the same four values.
    icall::Register<Id::RectOffset_Init>([](TE::RectOffset* self) { self->m_Ptr = new ::RectOffset(); });
    // Also run by the finalizer: frees the record once; later calls on the object raise "GetRef".
    icall::Register<Id::RectOffset_Cleanup>(
        [](TE::RectOffset* self)
        {
            if (self == nullptr || self->m_Ptr == nullptr)
                return;
            delete static_cast<::RectOffset*>(self->m_Ptr);
            self->m_Ptr = nullptr;
        });
    icall::Register<Id::RectOffset_get_left>([](TE::RectOffset* self) { return Offsets(self).left; });
    icall::Register<Id::RectOffset_set_left>([](TE::RectOffset* self, int32_t v) { Offsets(self).left = v; });
    icall::Register<Id::RectOffset_get_right>([](TE::RectOffset* self) { return Offsets(self).right; });
    icall::Register<Id::RectOffset_set_right>([](TE::RectOffset* self, int32_t v)
                                              { Offsets(self).right = v; });
    icall::Register<Id::RectOffset_get_top>([](TE::RectOffset* self) { return Offsets(self).top; });
    icall::Register<Id::RectOffset_set_top>([](TE::RectOffset* self, int32_t v) { Offsets(self).top = v; });
    icall::Register<Id::RectOffset_get_bottom>([](TE::RectOffset* self) { return Offsets(self).bottom; });
    icall::Register<Id::RectOffset_set_bottom>([](TE::RectOffset* self, int32_t v)
                                               { Offsets(self).bottom = v; });
    // Sums wrap as the 32-bit integers they are on the script side.
    icall::Register<Id::RectOffset_get_horizontal>(
        [](TE::RectOffset* self)
        {
            const ::RectOffset& o = Offsets(self);
            return static_cast<int32_t>(static_cast<uint32_t>(o.left) + static_cast<uint32_t>(o.right));
        });
    icall::Register<Id::RectOffset_get_vertical>(
        [](TE::RectOffset* self)
        {
            const ::RectOffset& o = Offsets(self);
            return static_cast<int32_t>(static_cast<uint32_t>(o.top) + static_cast<uint32_t>(o.bottom));
        });
    icall::Register<Id::RectOffset_INTERNAL_CALL_Remove>(&RemoveOffsets);

    icall::Register<Id::Display_GetRenderingExtImpl>(&RenderingExtents);
    icall::Register<Id::Display_GetSystemExtImpl>(&SystemExtents);
    icall::Register<Id::Display_RelativeMouseAtImpl>(
        [](int32_t, int32_t, int32_t* x, int32_t* y)
        {
            // One display: coordinates are never relative to another.
            *x = 0;
            *y = 0;
            return 0;
        });
}
