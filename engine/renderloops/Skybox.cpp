/*
 * Draws a sky around a camera or into six read-back images, using vertex geometry that is
 * generated here and cached in file-wide pointers. Both routes run the same sequence: matrices,
 * then the lighting constants, then a choice between one box face per pass and a whole sphere per
 * pass. The lighting has to be written before the drawing because the draw functions only apply
 * passes and submit vertices. The device's matrices are shared state, so each route puts them back
 * when it has drawn.
 */
#include "engine/renderloops/Skybox.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/camera/CubemapGPU.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/camera/Light.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Vector3.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/ForwardLights.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/SHConstants.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/ShaderTags.h"

namespace
{
// The layout functions below repeat these offsets by hand: the colour starts at byte 12 after
// three floats, the texture coordinate at byte 16. The size is also the stride given to Draw, so a
// changed field means changing the layout and the assertion too.
struct BoxVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(BoxVertex) == 24, "box vertices are 24 bytes");

// Differs from the box vertex in its third texture coordinate, which lets the sphere carry a
// direction instead of a place on a flat image.
struct SphereVertex
{
    float position[3];
    uint32_t color;
    float uv[3];
};
static_assert(sizeof(SphereVertex) == 28, "sphere vertices are 28 bytes");

// Null means not built yet, and the getters test for it. The sphere's count is set together with
// its buffer and has to be reset with it.
VertexBuffer* s_BoxBuffer = nullptr;
VertexBuffer* s_SphereBuffer = nullptr;
uint32_t s_SphereVertexCount = 0;

// Face f: two triangles of (position, uv).
struct FaceCorner
{
    float x, y, z, u, v;
};
// The faces lie at +Z, -Z, +X, -X, +Y and -Y in that order, and a face's index is also the pass
// that draws it, so reordering rows would put images on the wrong sides. The corners run A, B, C,
// A, C, D, wound so that the cross product of the first two edges points into the box, where the
// viewer is.
const FaceCorner kFaces[6][6] = {
    {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, 1, 1, 0, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
    {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, 1, -1, 0, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
    {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, 1, 1, 0, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, 1, -1, 0, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
    {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, -1, 0, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
    {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, 1, 0, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
};

VertexChannelsLayout BoxLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 2};
    return layout;
}

VertexChannelsLayout SphereLayout()
{
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 16, kChannelFormatFloat, 3};
    return layout;
}

struct Triangle
{
    Vector3f v[3];
};

// Normalizing pushes the midpoint of a chord back out to the unit sphere. Opposite points would
// give a zero vector, but the edges start between perpendicular axes and only get shorter.
Vector3f Mid(const Vector3f& a, const Vector3f& b)
{
    return Normalize((a + b) * 0.5f);
}

// Starts from an octahedron, whose 8 triangles become 32, 128 and then 512 in three even passes,
// and then refines the band around the horizon. There is no index buffer, so shared corners are
// repeated in the result.
std::vector<Triangle> BuildSphere()
{
    const Vector3f top(0, 1, 0), bottom(0, -1, 0);
    const Vector3f nz(0, 0, -1), px(1, 0, 0), pz(0, 0, 1), nx(-1, 0, 0);
    // Each triangle is wound so that its normal points to the centre, as on the box. The bottom
    // half therefore lists its equator points in the opposite order, and later splits keep the
    // winding.
    std::vector<Triangle> triangles = {
        {{top, nz, px}}, {{top, px, pz}}, {{top, pz, nx}}, {{top, nx, nz}},
        {{bottom, px, nz}}, {{bottom, pz, px}}, {{bottom, nx, pz}}, {{bottom, nz, nx}},
    };
    for (int pass = 0; pass < 3; ++pass)
    {
        std::vector<Triangle> split;
        split.reserve(triangles.size() * 4);
        for (const Triangle& t : triangles)
        {
            // One midpoint per edge gives three corner triangles and a middle one, all in the
            // parent's winding.
            const Vector3f a = Mid(t.v[0], t.v[1]), b = Mid(t.v[1], t.v[2]), c = Mid(t.v[2], t.v[0]);
            split.push_back({{t.v[0], a, c}});
            split.push_back({{a, t.v[1], b}});
            split.push_back({{c, b, t.v[2]}});
            split.push_back({{a, b, c}});
        }
        triangles.swap(split);
    }
    // More detail near the horizon: triangles with no vertex far from it are split at the vertex
    // opposite their most horizontal edge.
    for (float h : {0.5f, 0.25f})
    {
        std::vector<Triangle> split;
        split.reserve(triangles.size() * 2);
        for (const Triangle& t : triangles)
        {
            // One vertex beyond the limit is enough to keep the triangle whole.
            if (std::fabs(t.v[0].y) > h || std::fabs(t.v[1].y) > h || std::fabs(t.v[2].y) > h)
            {
                split.push_back(t);
                continue;
            }
            // Edge k joins v[k] and v[(k + 1) % 3]; the opposite vertex is v[(k + 2) % 3].
            int best = 0;
            float bestDifference = 1e30f;
            for (int k = 0; k < 3; ++k)
            {
                // The smallest height difference marks the most horizontal edge. Heights 0, 0.1
                // and 0.4 give differences 0.1, 0.3 and 0.4, so edge 0 wins, p is v[2], and q and
                // r are v[0] and v[1]. On a tie the earlier edge stays.
                const float d = std::fabs(t.v[k].y - t.v[(k + 1) % 3].y);
                if (d < bestDifference)
                {
                    bestDifference = d;
                    best = k;
                }
            }
            const Vector3f& p = t.v[(best + 2) % 3];
            const Vector3f& q = t.v[best];
            const Vector3f& r = t.v[(best + 1) % 3];
            // Winding p, q, r is the triangle's own.
            const Vector3f pq = Mid(p, q), pr = Mid(p, r);
            // The cut runs between the two steeper edges, roughly parallel to the horizon. It
            // leaves this tip and a quadrilateral of two triangles, so one triangle becomes three.
            split.push_back({{p, pq, pr}});
            // The quadrilateral pq, q, r, pr split along its shorter diagonal.
            if (SqrMagnitude(pq - r) < SqrMagnitude(q - pr))
            {
                split.push_back({{pq, q, r}});
                split.push_back({{pq, r, pr}});
            }
            else
            {
                split.push_back({{pq, q, pr}});
                split.push_back({{q, r, pr}});
            }
        }
        triangles.swap(split);
    }
    return triangles;
}

// A name without a vector slot is ignored, and the bounds test keeps a bad index from writing
// outside the array.
void WriteVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const int32_t index = FindBuiltinShaderParam(kBuiltinVector, name);
    if (index >= 0 && index < kBuiltinVectorCount)
        device.GetBuiltinParamValues().vectors[index] = value;
}

// Keeps the low eight bits of the mask that SetPass reported; no assignment gives an empty mask.
ShaderChannelsRecord ChannelsOf(const Tintwork::ChannelAssignment* assignment)
{
    ShaderChannelsRecord channels;
    channels.channelMask = assignment != nullptr ? (assignment->sourceMask & 0xFFu) : 0u;
    return channels;
}

// Expects the material's pass to be applied already. A missing buffer or an empty range is
// skipped, so callers need not check what the buffer getters return.
void Draw(VertexBuffer* buffer, uint32_t stride, uint32_t first, uint32_t count, const VertexChannelsLayout& layout,
          const ShaderChannelsRecord& channels)
{
    if (buffer == nullptr || count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), channels);
}

// Writes the index only on success, so callers start it at 0. They hand it on to SetPass so that
// the pass they inspected and the pass they apply come from the same subshader.
Tintwork::SubShader* ActiveSubShader(Material& material, int32_t& index)
{
    Shader* shader = material.GetShader();
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return nullptr;
    index = parsed->activeSubShader;
    return &parsed->GetActiveSubShader();
}
} // namespace

// Returns null while there is no device and caches nothing then, so a later call can still build
// the buffer.
VertexBuffer* GetSkyboxBoxBuffer()
{
    if (s_BoxBuffer != nullptr || !IsGfxDevice())
        return s_BoxBuffer;
    BoxVertex vertices[36];
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 6; ++i)
        {
            const FaceCorner& c = kFaces[f][i];
            vertices[f * 6 + i] = BoxVertex{{c.x, c.y, c.z}, 0xFFFFFFFFu, {c.u, c.v}};
        }
    GfxDevice& device = GetGfxDevice();
    s_BoxBuffer = device.CreateVertexBuffer();
    device.UpdateBuffer(s_BoxBuffer, 0, 0, sizeof(vertices), vertices, 0);
    return s_BoxBuffer;
}

// The capacity counts vertices, so the output needs three floats for each. The count reports the
// full total even when the capacity cuts the copy short, which lets a caller compare the two.
// Vertex 7, for example, is corner 1 of triangle 2 and fills floats 21 to 23.
void BuildSkyboxSpherePositions(float* out, uint32_t capacity, uint32_t& count)
{
    const std::vector<Triangle> triangles = BuildSphere();
    count = (uint32_t)triangles.size() * 3;
    for (uint32_t i = 0; i < count && i < capacity; ++i)
    {
        const Vector3f& v = triangles[i / 3].v[i % 3];
        out[i * 3] = v.x;
        out[i * 3 + 1] = v.y;
        out[i * 3 + 2] = v.z;
    }
}

VertexBuffer* GetSkyboxSphereBuffer(uint32_t* vertexCount)
{
    if (s_SphereBuffer == nullptr && IsGfxDevice())
    {
        const std::vector<Triangle> triangles = BuildSphere();
        std::vector<SphereVertex> vertices;
        vertices.reserve(triangles.size() * 3);
        // The position doubles as the texture coordinate: on a unit sphere about the origin it is
        // also the viewing direction.
        for (const Triangle& t : triangles)
            for (const Vector3f& v : t.v)
                vertices.push_back(SphereVertex{{v.x, v.y, v.z}, 0xFFFFFFFFu, {v.x, v.y, v.z}});
        GfxDevice& device = GetGfxDevice();
        s_SphereBuffer = device.CreateVertexBuffer();
        device.UpdateBuffer(s_SphereBuffer, 0, 0, vertices.size() * sizeof(SphereVertex), vertices.data(), 0);
        s_SphereVertexCount = (uint32_t)vertices.size();
    }
    if (vertexCount != nullptr)
        *vertexCount = s_SphereVertexCount;
    return s_SphereBuffer;
}

// Call it while the device still exists: without one it returns early and the pointers stay set.
// Clearing them afterwards makes the next getter call build new buffers.
void ReleaseSkyboxBuffers()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (s_BoxBuffer != nullptr)
        device.DeleteBuffer(s_BoxBuffer);
    if (s_SphereBuffer != nullptr)
        device.DeleteBuffer(s_SphereBuffer);
    s_BoxBuffer = s_SphereBuffer = nullptr;
    s_SphereVertexCount = 0;
}

void SetupSkyboxLighting(GfxDevice& device, const Vector4f& lightDirection, const Vector4f& lightColor)
{
    WriteVector(device, "_WorldSpaceLightPos0", lightDirection);
    WriteVector(device, "_LightColor0", lightColor);
    // No vertex lights reach the sky; the light keywords of the passes drawn next stay as they are.
    GlobalShaderState passState = GetGlobalShaderState();
    SetVertexLights(0, nullptr, passState, device);
    // The sky has no ambient probe of its own: all-zero harmonics, which leave "torvo_SHC" (0, 0, 0, 1).
    const float noAmbient[kSHCoefficientCount] = {};
    SetSHConstants(device.GetBuiltinParamValues(), noAmbient);
}

void SetupSkyboxLighting(GfxDevice& device)
{
    // These values stand when there are no settings or no sun: black light, and a w of 0, which
    // marks a direction and not a position.
    Vector4f direction(0, 0, -1, 0);
    Vector4f color(0, 0, 0, 0);
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (Light* sun = settings != nullptr ? settings->GetSun() : nullptr)
    {
        const SharedLightData& light = sun->GetSharedLightData();
        // Takes the light's backward axis into world space, so the vector points from the scene
        // towards the sun.
        const Vector3f toward = light.m_LocalToWorld.MultiplyVector3(Vector3f(0, 0, -1));
        direction = Vector4f(toward.x, toward.y, toward.z, 0.0f);
        // A probe's faces see the sky without the sun's light.
        if (!ReflectionProbes::IsRenderingFaces())
            color = Vector4f(light.m_FinalColor.r, light.m_FinalColor.g, light.m_FinalColor.b,
                             light.m_FinalColor.a);
    }
    SetupSkyboxLighting(device, direction, color);
}

// The one index selects both the shader pass and the block of six vertices: face 2 applies pass 2
// and draws vertices 12 to 17. The range is tested before the pass is fetched, and an unsupported
// or unappliable pass leaves that side undrawn.
void DrawSkyboxFace(Material& material, int32_t face)
{
    int32_t subShaderIndex = 0;
    Tintwork::SubShader* subShader = ActiveSubShader(material, subShaderIndex);
    if (subShader == nullptr || face < 0 || face >= subShader->GetPassCount() ||
        !subShader->GetPass(face)->IsSupported())
        return;
    const Tintwork::ChannelAssignment* channels = material.SetPass(face, GetGlobalShaderState(), subShaderIndex);
    if (channels == nullptr)
        return;
    Draw(GetSkyboxBoxBuffer(), sizeof(BoxVertex), (uint32_t)face * 6, 6, BoxLayout(), ChannelsOf(channels));
}

void DrawSkyboxMesh(Material& material)
{
    int32_t subShaderIndex = 0;
    Tintwork::SubShader* subShader = ActiveSubShader(material, subShaderIndex);
    if (subShader == nullptr)
        return;
    uint32_t count = 0;
    VertexBuffer* buffer = GetSkyboxSphereBuffer(&count);
    // Passes are drawn in shader order, each over the whole sphere. Those with other light modes
    // are left out, since no per-light or shadow work is set up here.
    for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
    {
        Tintwork::Pass* pass = subShader->GetPass(i);
        const int32_t mode = pass->state.lightMode;
        if ((mode != Tintwork::kLightModeAlways && mode != Tintwork::kLightModeVertex &&
             mode != Tintwork::kLightModeForwardBase) ||
            !pass->IsSupported())
            continue;
        const Tintwork::ChannelAssignment* channels = material.SetPass(i, GetGlobalShaderState(), subShaderIndex);
        if (channels != nullptr)
            Draw(buffer, sizeof(SphereVertex), 0, count, SphereLayout(), ChannelsOf(channels));
    }
}

bool DrawsSkyboxFaces(Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetPassCount() != 6)
        return false;
    // The compiled shader's mark: its passes are not a box's faces.
    Tintwork::RuntimeShader* parsed = shader->GetParsedShader();
    // A shader without parsed data counts as a box here, but DrawSkyboxFace then finds no
    // subshader and draws nothing.
    return parsed == nullptr ||
           parsed->GetTag(Tintwork::GetShaderTagID(shader_bake::kSkyboxFacesTag), true) !=
               Tintwork::GetShaderTagID(shader_bake::kSkyboxFacesOff);
}

// A point at depth d ends up at depth (0.999999 d - 1.999999 n) / d, where n is the reduced near
// distance. That is -1 at d = n and approaches 0.999999 far away, so distant geometry stays just
// inside the far limit of 1. The non-oblique matrix matters because a tilted near plane would also
// fill elements (2, 0) and (2, 1), which are not overwritten.
Matrix4x4f GetSkyboxProjection(Camera& camera)
{
    // The camera's projection with an infinite far plane and a near plane a hundred times closer; the
    // refitted near only reaches the elements set here, and an orthographic camera starts from identity.
    const float nearClip = camera.GetNear() * 0.01f;
    Matrix4x4f projection = camera.GetOrthographic() ? Matrix4x4f(Matrix4x4f::kIdentity)
                                                     : camera.GetNonObliqueProjectionMatrix();
    projection.Get(2, 2) = -0.999999f;
    projection.Get(2, 3) = -1.999999f * nearClip;
    projection.Get(3, 2) = -1.0f;
    return projection;
}

// Sets no view matrix, so the one already on the device must be the camera's.
void RenderSkybox(Material& material, Camera& camera)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    Matrix4x4f translate, scale;
    translate.SetTranslate(camera.GetPosition());
    // Ten times the far distance puts the sky behind the camera's own range; the special
    // projection keeps it from being clipped.
    const float size = 10.0f * camera.GetFar();
    scale.SetScale(Vector3f(size, size, size));
    device.SetProjectionMatrix(GetSkyboxProjection(camera));
    // Scales first, then moves. With the camera at x = 5 and a far distance of 100, a vertex at x
    // = 1 lands at 1005; in the other order the camera's position would be scaled as well.
    device.SetWorldMatrix(translate * scale);

    SetupSkyboxLighting(device);
    if (DrawsSkyboxFaces(material))
        for (int32_t face = 0; face < 6; ++face)
            DrawSkyboxFace(material, face);
    else
        DrawSkyboxMesh(material);

    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

// Translates the capture order, X, Y, Z, into the box's pass order, Z, X, Y. Face 0 (+X) gives
// pass 2, whose vertices lie at x = 1. Indices outside 0 to 5 are clamped to the nearest end.
int32_t GetCaptureFacePass(int32_t face)
{
    static const int32_t kPasses[6] = {2, 3, 4, 5, 0, 1};
    return kPasses[std::clamp(face, 0, 5)];
}

bool CaptureSkyboxFaces(Material& skybox, int32_t resolution, const float sunDirection[4],
                        std::vector<uint8_t>& faces)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (resolution < 1 || !GetGraphicsCaps().hasRenderTextures || !IsGfxDevice() || pool == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    // Remembers whether the frame was opened here, so that each exit closes only its own frame and
    // leaves a caller's frame running.
    const bool begun = !device.IsInsideFrame();
    if (begun)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (begun)
            device.EndFrame();
        return false;
    }
    // The device's read-back is 8-bit, so the target is too.
    RenderTexture* target = pool->GetTempBuffer(resolution, resolution, 2, 0, 0, 0, 0, 1);
    if (target == nullptr)
    {
        if (begun)
            device.EndFrame();
        return false;
    }
    {
        // The block ends before the target goes back to the pool, so by then the matrices are
        // restored and the target is no longer the active one.
        SavedDeviceMatrices saved(device);
        RenderTexture* previous = RenderTexture::GetActive();
        // Read before the target switch and put back after switching back, so a viewport that came
        // with the switch does not remain.
        const RectInt viewport = device.GetViewport();
        const bool inverted = device.GetUserBackfaceMode();
        RenderTexture::SetActive(target);
        // Toggles the current winding instead of forcing it, so a device that was already inverted
        // goes to the normal mode.
        device.SetInvertFrontFace(!inverted);
        Matrix4x4f perspective;
        perspective.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
        device.SetProjectionMatrix(perspective);
        const Vector4f sun(sunDirection[0], sunDirection[1], sunDirection[2], sunDirection[3]);
        SetupSkyboxLighting(device, sun, Vector4f(0, 0, 0, 0));
        // Rows read back bottom first, unless the device's projection flips them.
        const bool flipped =
            device.GetDeviceProjectionMatrix().Get(1, 1) * device.GetProjectionMatrix().Get(1, 1) < 0.0f;
        const bool sixPasses = DrawsSkyboxFaces(skybox);
        const size_t faceTexels = size_t(resolution) * size_t(resolution);
        // Earlier failures return before this line and leave the caller's vector untouched. At
        // resolution 128 a face takes 65536 bytes and all six take 393216. A skybox whose passes
        // cannot be applied still succeeds, with the faces as cleared.
        faces.assign(faceTexels * 4 * 6, 0);
        std::vector<uint8_t> rgba(faceTexels * 4);
        for (int32_t f = 0; f < 6; ++f)
        {
            // The cube faces' views, about the origin.
            Matrix4x4f faceView(Matrix4x4f::kIdentity);
            for (int32_t row = 0; row < 3; ++row)
                for (int32_t c = 0; c < 3; ++c)
                    faceView.Get(row, c) = GetCubeFaceViewRow(f, row)[c];
            device.SetViewMatrix(faceView);
            const float clear[4] = {0, 0, 0, 0};
            // All six faces share one target, so colour and depth from the face before must go
            // first.
            device.Clear(kGfxClearAll, clear, 1.0f, 0);
            if (sixPasses)
                DrawSkyboxFace(skybox, GetCaptureFacePass(f));
            else
                DrawSkyboxMesh(skybox);
            std::fill(rgba.begin(), rgba.end(), uint8_t(0));
            device.ReadbackImage(0, 0, resolution, resolution, rgba.data());
            uint8_t* out = faces.data() + size_t(f) * faceTexels * 4;
            for (int32_t y = 0; y < resolution; ++y)
            {
                // Without a flip, output row 0 at resolution 4 comes from read-back row 3.
                const int32_t row = flipped ? y : resolution - 1 - y;
                for (int32_t x = 0; x < resolution; ++x)
                {
                    const uint8_t* in = &rgba[(size_t(row) * size_t(resolution) + size_t(x)) * 4];
                    uint8_t* texel = out + (size_t(y) * size_t(resolution) + size_t(x)) * 4;
                    // Moves alpha to the front: a pixel read as (10, 20, 30, 255) is stored as
                    // 255, 10, 20, 30.
                    texel[0] = in[3];
                    texel[1] = in[0];
                    texel[2] = in[1];
                    texel[3] = in[2];
                }
            }
        }
        device.SetInvertFrontFace(inverted);
        RenderTexture::SetActive(previous);
        device.SetViewport(viewport);
    }
    pool->ReleaseTempBuffer(target);
    if (begun)
        device.EndFrame();
    return true;
}
