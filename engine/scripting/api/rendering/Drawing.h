// Drawing outside the renderer components and the display list: TorvoEngine.Graphics (meshes now, GUI
// textures, blits), TorvoEngine.GL (immediate-mode primitives, the matrix stack, plug-in events),
// TorvoEngine.Gizmos (debug shapes, inert in the player), TorvoEngine.Gradient (a native colour gradient),
// TorvoEngine.RectOffset (four offsets in a native record),
// TorvoEngine.Display (rebuilt and announced by the engine by name), TorvoEngine.CullingGroup (visibility
// events delivered by name) and TorvoEngine.LineRenderer.
#pragma once

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct Mesh;

// Read by the native body in this layout; it holds object references, so it is never converted.
struct InternalDrawTextureArguments
{
    Rect destRect;
    Texture* texture;
    Rect uvRect;
    int32_t borderLeft;
    int32_t borderRight;
    int32_t borderTop;
    int32_t borderBottom;
    Color32 tint;
    Material* material;
};
static_assert(offsetof(InternalDrawTextureArguments, texture) == 16);
static_assert(offsetof(InternalDrawTextureArguments, material) == 64);

struct Graphics : rt::Object
{
    static void DrawMeshNow(Mesh* mesh, Matrix4x4 matrix) { Internal_DrawMeshNow2(mesh, matrix, -1); }
    static void Internal_DrawMeshNow2(Mesh* mesh, Matrix4x4 matrix, int32_t materialIndex);
    static void DrawTexture(InternalDrawTextureArguments* arguments);
    static void Blit(Texture* source, RenderTexture* dest);
    static void Blit(Texture* source, RenderTexture* dest, Material* material) { Blit(source, dest, material, -1); }
    static void Blit(Texture* source, RenderTexture* dest, Material* material, int32_t pass);
};

struct GL : rt::Object
{
    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z);
    static void TexCoord2(float x, float y);
    static void Begin(int32_t mode);
    static void End();
    static void LoadOrtho();
    static void Viewport(Rect rect);
    static void PushMatrix();
    static void PopMatrix();
    static void IssuePluginEvent(void* callback, int32_t eventID);
};

struct Gizmos : rt::Object
{
    static void DrawLine(Vector3 from, Vector3 to);
    static void DrawWireSphere(Vector3 center, float radius);
    static void DrawSphere(Vector3 center, float radius);
    static void DrawWireCube(Vector3 center, Vector3 size);
    static void DrawCube(Vector3 center, Vector3 size);
    static void DrawIcon(Vector3 center, rt::String* name);
    static void set_color(Color value);
    static void set_matrix(Matrix4x4 value);
};

// The script handle of a native gradient: 0 once freed.
struct Gradient : rt::Object
{
    void* m_Ptr;

    void Ctor();
    void Finalize();
};

// Four offsets (left, right, top, bottom) in a native record. A record the script made (no source style) is
// freed by the finalizer; a style's record belongs to the style.
struct RectOffset : rt::Object
{
    void* m_Ptr;
    rt::Object* m_SourceStyle; // the style that owns the record, or null

    void Ctor();
    void Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void Finalize();
    int32_t get_left();
    void set_left(int32_t value);
    int32_t get_right();
    void set_right(int32_t value);
    int32_t get_top();
    void set_top(int32_t value);
    int32_t get_bottom();
    void set_bottom(int32_t value);
    int32_t get_horizontal();
    int32_t get_vertical();
    // The rectangle shrunk by the offsets.
    Rect Remove(Rect rect);
    // The object holds a reference (its source style), so it cannot be marshaled by value: both
    // directions raise.
    static void MarshalToNative(RectOffset*) { rt::RaiseReferenceFieldMarshalException("RectOffset", "m_SourceStyle"); }
    static void MarshalFromNative(RectOffset*) { rt::RaiseReferenceFieldMarshalException("RectOffset", "m_SourceStyle"); }
};

struct DisplaysUpdatedDelegate : rt::TypedDelegate<void()>
{
};

struct Display : rt::Object
{
    void* nativeDisplay;

    static inline rt::Array<Display*>* displays = nullptr;
    static inline Display* main = nullptr;
    static inline DisplaysUpdatedDelegate* onDisplaysUpdated = nullptr;

    void Ctor() { nativeDisplay = nullptr; }
    void Ctor(void* handle) { nativeDisplay = handle; }
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);
    static void RecreateDisplayList(rt::Array<void*>* handles);
    static void FireDisplaysUpdated();

private:
    static void StaticCtor();
    friend void RegisterDrawingClasses(rt::Image* image);
};

struct CullingGroupEvent
{
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
};
static_assert(sizeof(CullingGroupEvent) == 8);

struct CullingGroupStateChanged : rt::TypedDelegate<void(CullingGroupEvent)>
{
};

struct CullingGroup : rt::Object
{
    void* m_Ptr;
    CullingGroupStateChanged* m_OnStateChanged;

    void Dispose();
    void FinalizerFailure();
    // A group collected without Dispose reports it through FinalizerFailure (finalizer thread).
    void Finalize();
    static void SendEvents(CullingGroup* group, void* events, int32_t count);
};

struct LineRenderer : Renderer
{
    void SetWidth(float start, float end);
    void SetColors(Color start, Color end);
    void SetVertexCount(int32_t count);
    void SetPosition(int32_t index, Vector3 position);
    void set_useWorldSpace(bool value);
};

void RegisterDrawingClasses(rt::Image* image);
} // namespace TorvoEngine
