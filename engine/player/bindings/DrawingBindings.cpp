// Native bodies of TorvoEngine.Graphics (meshes drawn now with the pass a script applied), TorvoEngine.GL
// (immediate-mode primitives on the device, the orthographic load, the viewport, the matrix stack and plug-in
// events), TorvoEngine.Gizmos (inert in the player), TorvoEngine.Gradient (the native gradient, freed and
// nothing else by the finalizer) and TorvoEngine.Display (the screen's sizes).
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/math/Gradient.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/gfx/screen/ScreenManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshDraw.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/player/bindings/ScriptPass.h"
#include "engine/scripting/api/rendering/Drawing.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

static_assert(sizeof(TE::Matrix4x4) == sizeof(Matrix4x4f));

// The device matrices GL.PushMatrix saves and GL.PopMatrix restores.
struct SavedMatrices
{
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};
std::vector<SavedMatrices>& MatrixStack()
{
    static std::vector<SavedMatrices> stack;
    return stack;
}

void DrawMeshNow(TE::Mesh* mesh, TE::Matrix4x4* matrix, int32_t subMesh)
{
    ::Mesh* native = bindings::Argument<::Mesh>(mesh);
    if (native == nullptr)
        Scripting::RaiseArgumentNullException("mesh");
    const bindings::ScriptPassState& pass = bindings::CurrentScriptPass();
    if (!pass.applied)
    {
        ReportLogEntry("DrawMesh requires material.SetPass before!", __LINE__, kLogModeError, 0);
        return;
    }
    Matrix4x4f world;
    std::memcpy(static_cast<void*>(&world), matrix, sizeof(world));
    DrawMeshWithMatrix(pass.channels, *native, world, subMesh);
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

void LoadOrtho()
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

void Viewport(TE::Rect* rect)
{
    RectInt pixels;
    pixels.x = static_cast<int32_t>(std::lround(rect->x));
    pixels.y = static_cast<int32_t>(std::lround(rect->y));
    pixels.width = static_cast<int32_t>(std::lround(rect->width));
    pixels.height = static_cast<int32_t>(std::lround(rect->height));
    GetGfxDevice().SetViewport(pixels);
}

void PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    MatrixStack().push_back({device.GetWorldMatrix(), device.GetViewMatrix(), device.GetProjectionMatrix()});
}

void PopMatrix()
{
    std::vector<SavedMatrices>& stack = MatrixStack();
    if (stack.empty())
    {
        ReportLogEntry("Matrix stack empty", __LINE__, kLogModeError, 0);
        return;
    }
    const SavedMatrices saved = stack.back();
    stack.pop_back();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(saved.projection);
    device.SetViewMatrix(saved.view);
    device.SetWorldMatrix(saved.world);
}

// Both extents of the screen the handle names (the player has one); 0 without a screen.
void ScreenExtents(void*, int32_t* width, int32_t* height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    *width = screen != nullptr ? screen->GetWidth() : 0;
    *height = screen != nullptr ? screen->GetHeight() : 0;
}
} // namespace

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
    icall::Register<Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>(&DrawMeshNow);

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

    icall::Register<Id::Display_GetRenderingExtImpl>(&ScreenExtents);
    icall::Register<Id::Display_GetSystemExtImpl>(&ScreenExtents);
    icall::Register<Id::Display_RelativeMouseAtImpl>(
        [](int32_t, int32_t, int32_t* x, int32_t* y)
        {
            // One display: coordinates are never relative to another.
            *x = 0;
            *y = 0;
            return 0;
        });
}
