#pragma once
// A polyline of world- or local-space points drawn as a flat strip that faces the camera, its width and
// colour changing linearly from the first point to the last. The strip is rebuilt for each camera that
// sees the line, by geometry jobs that write into the frame's dynamic vertex buffer, and is drawn with an
// identity object matrix because its vertices are already in world space. The points live in a separately
// reference-counted list so a build job can read it while the main thread edits the renderer: every edit
// first makes the renderer's list its own (copy on write).
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/meshes/Renderer.h"

class Camera;

// Widths and colours of a line, copied into each build job together with the camera's matrices.
struct LineParameters
{
    ColorRGBA32 m_StartColor{0, 0, 0, 0};
    ColorRGBA32 m_EndColor{0, 0, 0, 0};
    Matrix4x4f worldToCamera = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f cameraToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One vertex of a line strip: position, packed colour and texture coordinate (the static format 0x0D).
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(LineVertex) == 24);

// Writes the 2n vertices of the camera-facing strip through the n world-space points: for point i, at
// t = i / (n - 1), a pair offset by half the width at t to either side, perpendicular to the segment in the
// camera's view plane; texture coordinates (t, 1) and (t, 0). Needs n >= 2.
void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int32_t count, LineVertex* out);

class LineRenderer : public Renderer
{
    TORVO_DECLARE_CLASS(LineRenderer, Renderer, 120)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // The shared point list: the renderer holds one reference, each build job in flight another.
    class LinePoints : public ThreadSharedObject
    {
    public:
        explicit LinePoints(MemoryLabel label) : m_Positions(label), m_Label(label) {}
        static LinePoints* Create(MemoryLabel label);
        // Keeps a list with no other holder; otherwise replaces it by a copy and drops one reference of
        // the old one.
        static void Unshare(LinePoints*& list);
        void Release() { ThreadSharedObject::Release(m_Label); }

        dynamic_array<Vector3f> m_Positions;

    private:
        MemoryLabel m_Label;
    };

    LineRenderer(MemoryLabel label, CreationRegistration mode);
    ~LineRenderer() override;

    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    void UpdateSceneRegistration() override;
    // Fewer than two points write no node.
    int32_t AddAsRenderNode(RenderNode* nodes, const RenderNodeArguments& arguments) override;

    // The script-facing edits (main thread).
    void SetVertexCount(int32_t count);
    void SetPosition(int32_t index, const Vector3f& position);
    void SetUseWorldSpace(bool useWorldSpace);
    void SetWidth(float startWidth, float endWidth);
    void SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor);

    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    const LineParameters& GetParameters() const { return m_Parameters; }
    int32_t GetVertexCount() const { return static_cast<int32_t>(m_Points->m_Positions.size()); }
    const dynamic_array<Vector3f>& GetPositions() const { return m_Points->m_Positions; }
    // The point list itself (shared with build jobs while they run).
    const LinePoints* GetPointList() const { return m_Points; }

    // The visible-renderer callback of line renderers: after a camera's culling, builds the strips of the
    // visible lines whose cached geometry does not fit this camera, all in one chunk of the dynamic vertex
    // buffer.
    static void PrepareVisibleLines(BaseRenderer* const* renderers, int32_t count, Camera* camera,
                                    const Matrix4x4f& worldToCamera);

protected:
    void UpdateTransformInfo() override;

private:
    // Forgets the cached strip, so the next camera rebuilds it.
    void InvalidateGeometry() { m_GeometryChunk = DynamicVBOChunk(); }
    bool CanReuseGeometry(const DynamicVBO& vbo, const Matrix4x4f& worldToCamera,
                          const Matrix4x4f& worldToClip, uint32_t cullingMask) const;

    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    LinePoints* m_Points = nullptr;

    // Where the strip was last written: the chunk, the byte offset inside it and what it was built for.
    DynamicVBOChunk m_GeometryChunk;
    uint32_t m_VertexOffset = 0;
    uint32_t m_CachedVertexCount = 0;
    Matrix4x4f m_CachedWorldToCamera = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f m_CachedWorldToClip = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f m_CachedWorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    uint32_t m_CachedCullingMask = 0;
};

// The class registration of LineRenderer: the former field name and the visible-renderer callback.
void RegisterLineRendererClass();
