/*
 * Copies pixels between textures and render targets, by drawing one quad with a material's passes
 * or, when there is a destination but no source, by having the device grab the current target. A
 * plain copy goes through the cached copy material into the general material blit, while the
 * command buffer's path works on shared material data whose source texture has to be set
 * beforehand. Both drawing paths make the target active, put the device matrices at identity, then
 * apply each pass and draw the quad with that pass's channel mask. The matrices are restored on
 * the way out, but the active target is not: it stays as the blit left it.
 */
#include "engine/renderloops/Blit.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

namespace
{
const FastPropertyName& MainTexName()
{
    static const FastPropertyName s_Name("_MainTex");
    return s_Name;
}

// The copy material by instance ID: a material destroyed by the object clean-up is made again.
int32_t s_BlitCopyMaterialID = 0;

// A quad over the whole of the active target (positions in clip space, UVs 0 to 1), drawn with the
// world, view and projection matrices at identity.
// With `flipped` the source is read the other way up (a source whose texel height is negative).
void DrawFullTargetQuad(GfxDevice& device, uint32_t channelMask, bool flipped = false)
{
    // Unflipped, the bottom edge reads v 0 and the top edge v 1; flipped, the bottom reads 1 and
    // the top 0, while u is the same in both cases.
    const float v0 = flipped ? 1.0f : 0.0f, v1 = flipped ? 0.0f : 1.0f;
    // Four corners from the bottom left, counter-clockwise, each as x, y, z, u, v.
    const float vertices[4 * 5] = {-1, -1, 0, 0, v0, 1, -1, 0, 1, v0, 1, 1, 0, 1, v1, -1, 1, 0, 0, v1};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexBuffer* vertexBuffer = device.CreateVertexBuffer();
    IndexBuffer* indexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(vertexBuffer, 0, 0, sizeof(vertices), vertices, 0);
    device.UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    VertexChannelsLayout layout;
    layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    // The UV starts after three 4-byte floats, at byte 12, and the stride below is five floats, 20
    // bytes; all three must change together with the vertex array.
    layout.channels[kShaderChannelTexCoord0] = ChannelInfo{0, 12, kChannelFormatFloat, 2};
    VertexStreamSource stream;
    stream.buffer = vertexBuffer;
    stream.stride = sizeof(float) * 5;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = 6;
    range.vertexCount = 4;
    ShaderChannelsRecord pass;
    pass.channelMask = channelMask;
    device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), pass);
    // The buffers serve this one draw, so each call has to delete its own pair or they would pile
    // up with every pass.
    device.DeleteBuffer(vertexBuffer);
    device.DeleteBuffer(indexBuffer);
}

// The device matrices at identity for the quad, put back when the blit ends.
class IdentityMatrices
{
public:
    // The initialiser list saves the three matrices before the body overwrites them; reading them
    // any later would save identity.
    explicit IdentityMatrices(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
        const Matrix4x4f identity(Matrix4x4f::kIdentity);
        device.SetWorldMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetProjectionMatrix(identity);
    }
    ~IdentityMatrices()
    {
        m_Device.SetWorldMatrix(m_World);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetProjectionMatrix(m_Projection);
    }
    // A copy would restore the matrices a second time, at the end of its own lifetime, over
    // whatever had been set by then.
    IdentityMatrices(const IdentityMatrices&) = delete;
    IdentityMatrices& operator=(const IdentityMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// The pass count of a shader's active sub-shader, and that sub-shader.
int32_t ActivePassCount(Shader* shader, int32_t& subShader)
{
    Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    // A missing shader, an unparsed one or a sub-shader index out of range all count as 0 passes,
    // so a loop over all passes draws nothing.
    return parsed != nullptr && subShader >= 0 && subShader < parsed->GetSubShaderCount()
               ? parsed->GetSubShader(subShader).GetPassCount()
               : 0;
}

// Without `setTarget` the active target stays, unless it is anti-aliased (a blit cannot draw into it).
bool MakeBlitTarget(RenderTexture* destination, int32_t face, bool setTarget = true)
{
    if (!setTarget)
    {
        // With no active render texture, or one of a single sample, the destination is neither
        // created nor bound. With 4 samples control falls through and the destination is bound as
        // if `setTarget` were true.
        const RenderTexture* active = RenderTexture::GetActive();
        if (active == nullptr || active->GetAntiAliasing() <= 1)
            return true;
    }
    if (destination != nullptr && !destination->EnsureCreated())
        return false;
    // Inside an image filter the chain's destination draws with the chain source's depth.
    RenderSurface* color = nullptr;
    RenderSurface* depth = nullptr;
    // The surfaces are bound by hand only when the depth differs from the destination's own;
    // otherwise the plain call at the end does.
    if (IsInsideImageFilter() && destination != nullptr && GetRenderSurfaces(destination, color, depth) &&
        depth != destination->GetDepthSurface())
    {
        RenderTexture* owners[1] = {destination};
        return RenderTexture::SetActiveSurfaces(1, &color, depth, owners, 0, face, 0, 0);
    }
    return RenderTexture::SetActive(destination, 0, face);
}
} // namespace

Material* GetBlitCopyMaterial()
{
    if (Material* cached = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_BlitCopyMaterialID)))
        return cached;
    // Cleared before the lookup, so a failure below leaves no stale ID behind.
    s_BlitCopyMaterialID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
    {
        TORVO_ERROR("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = CreateBuiltinMaterial(shader);
    s_BlitCopyMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

void Blit(Texture* source, RenderTexture* destination)
{
    if (!IsGfxDevice())
        return;
    // With both null this path is taken too: the material is drawn to the screen with no source
    // set.
    if (source != nullptr || destination == nullptr)
    {
        if (Material* material = GetBlitCopyMaterial())
            BlitWithMaterial(source, destination, *material, -1);
        return;
    }
    if (!destination->EnsureCreated())
        return;
    GfxDevice& device = GetGfxDevice();
    // The current camera's render rectangle of the current target, else the destination's size from
    // the corner; never more than the destination holds.
    RectInt rect{0, 0, destination->GetDataWidth(), destination->GetDataHeight()};
    RenderManager* manager = GetRenderManager();
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        rect = RectToRectInt(camera->GetRenderRectangle());
    // Only the size is limited, the start stays at the rectangle's corner: a 1920 wide rectangle
    // into a 1024 wide destination copies the first 1024 columns and crops the rest.
    const int32_t width = std::min(rect.width, destination->GetDataWidth());
    const int32_t height = std::min(rect.height, destination->GetDataHeight());
    if (width > 0 && height > 0)
        device.GrabIntoRenderTexture(destination->GetColorSurface(), destination->GetDepthSurface(), rect.x, rect.y,
                                     width, height);
}

bool BlitWithMaterial(Texture* source, RenderTexture* destination, Material& material, int32_t pass,
                      int32_t face, bool setTarget, bool keepStencil)
{
    if (!IsGfxDevice())
        return false;
    int32_t subShader = -1;
    const int32_t passCount = ActivePassCount(material.GetShader(), subShader);
    // With 3 passes, -1 to 2 are accepted. With 0 passes only -1 gets through; the target is then
    // still set, nothing is drawn and the result is true.
    if (pass < -1 || pass >= passCount)
    {
        TORVO_ERROR_OBJ(Format("Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)",
                               pass, material.GetName(), passCount)
                            .c_str(),
                        material.GetInstanceID());
        return false;
    }
    // A source that is itself a render texture must exist before it is sampled. Checking it ahead
    // of the target means a failure here leaves the active target unchanged.
    if (auto* sourceTarget = dynamic_cast<RenderTexture*>(source);
        sourceTarget != nullptr && !sourceTarget->EnsureCreated())
        return false;
    if (!MakeBlitTarget(destination, face, setTarget))
        return false;
    // The source reaches the pass through a sheet of the draw's own, over the material's values; the
    // material's own "_MainTex_ST" stays in effect.
    ShaderPropertySheet sheet;
    if (source != nullptr && material.HasProperty(MainTexName()))
        sheet.SetTexture(MainTexName(), source->GetTextureID().m_ID, source->GetDimension());
    GfxDevice& device = GetGfxDevice();
    // Built after the last early return and alive to the end of the function, so every pass draws
    // under identity.
    IdentityMatrices matrices(device);
    // Pass 2 runs p from 2 to below 3, one turn; -1 runs from 0 to the pass count.
    for (int32_t p = pass >= 0 ? pass : 0; p < (pass >= 0 ? pass + 1 : passCount); ++p)
    {
        const Tintwork::ChannelAssignment* applied =
            material.SetPass(p, GetGlobalShaderState(), subShader, !keepStencil);
        // A pass that cannot be applied is skipped and the remaining ones are still drawn; the
        // result stays true.
        if (applied == nullptr)
            continue;
        // Sent after each `SetPass`, so that the source lies over the values the pass has just put
        // in force.
        device.SetShaderPropertiesCopied(sheet);
        DrawFullTargetQuad(device, applied->sourceMask, source != nullptr && source->GetTexelSizeY() < 0.0f);
    }
    return true;
}

void BlitCommandPasses(RenderTexture* destination, SharedMaterialData& material, int32_t pass)
{
    // The target is made active before the passes are counted, so it changes even when no pass is
    // drawn.
    if (material.shader == nullptr || !IsGfxDevice() || !MakeBlitTarget(destination, -1))
        return;
    int32_t subShader = -1;
    const int32_t passCount = ActivePassCount(material.shader, subShader);
    GfxDevice& device = GetGfxDevice();
    IdentityMatrices matrices(device);
    // A pass past the end draws nothing and logs nothing, unlike `BlitWithMaterial`: pass 5 of 3
    // starts at 5 with the limit min(6, 3) = 3. A negative pass means all of them.
    for (int32_t p = pass >= 0 ? pass : 0; p < (pass >= 0 ? std::min(pass + 1, passCount) : passCount); ++p)
        if (const Tintwork::ChannelAssignment* applied =
                material.ApplyPass(p, subShader, GetGlobalShaderState(), true, true))
            DrawFullTargetQuad(device, applied->sourceMask);
}

void SetBlitMainTexture(SharedMaterialData* material, RenderTexture* texture)
{
    if (material == nullptr || texture == nullptr ||
        material->properties.FindProperty(kShaderPropTexture, MainTexName()) < 0)
        return;
    // Written into the shared data itself, not into a sheet of one draw, so it stays set until
    // something replaces it.
    material->properties.SetTexture(MainTexName(), texture->GetTextureID().m_ID, texture->GetDimension());
}
