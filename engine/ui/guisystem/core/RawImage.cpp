/*
 * Draws a texture as a single quad and binds the class to the runtime. The setters store a value
 * and mark what it affects; when the mesh is populated, the texture to draw is resolved first,
 * then the element's rect and the UV rect are turned into four vertices. The same resolved texture
 * gives the size when the element is snapped to native size.
 */
#include "engine/ui/guisystem/core/RawImage.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

void RawImage::Ctor()
{
    // The unit rect shows the whole texture exactly once; an all-zero rect would put all four
    // corners on one texture point.
    m_UVRect = TE::Rect{0.0f, 0.0f, 1.0f, 1.0f};
    MaskAwareGraphic::Ctor();
    set_UsesDirectMeshFill(false);
}

void RawImage::set_texture(TE::Texture* value)
{
    // Assigning the current texture again returns early, so it triggers no rebuild.
    if (TE::Object::op_Equality(m_Texture, value))
        return;
    m_Texture = value;
    MarkGeometryChanged();
    MarkMaterialChanged();
}

void RawImage::set_uvRect(TE::Rect value)
{
    if (m_UVRect.x == value.x && m_UVRect.y == value.y && m_UVRect.width == value.width &&
        m_UVRect.height == value.height)
        return;
    m_UVRect = value;
    MarkGeometryChanged();
}

// Falls back in order: the assigned texture, the assigned material's main texture, then the shared
// white texture, which leaves a plain quad in the tint colour.
TE::Texture* RawImage::DrawTextureOverride()
{
    if (!TE::Object::op_Equality(m_Texture, nullptr))
        return m_Texture;
    TE::Material* material = get_AssignedMaterial();
    if (!TE::Object::op_Equality(material, nullptr))
    {
        TE::Texture* main = material->get_mainTexture();
        if (!TE::Object::op_Equality(main, nullptr))
            return main;
    }
    return SharedWhiteTexture();
}

void RawImage::SnapToNativeSizeOverride()
{
    TE::Texture* texture = get_DrawTexture();
    if (TE::Object::op_Equality(texture, nullptr))
        return;
    // Only the part shown by the UV rect counts: a 256 pixel wide texture with a UV width of 0.5
    // gives 128.
    const int32_t width = TE::Mathf::RoundToInt(static_cast<float>(texture->get_width()) * m_UVRect.width);
    const int32_t height = TE::Mathf::RoundToInt(static_cast<float>(texture->get_height()) * m_UVRect.height);
    TE::RectTransform* rect = get_CachedRectTransform();
    // With both anchors at one point, sizeDelta is the element's size itself and not an offset
    // from the parent's size.
    rect->set_anchorMax(rect->get_anchorMin());
    rect->set_sizeDelta(TE::Vector2{static_cast<float>(width), static_cast<float>(height)});
}

void RawImage::PopulateVerticesOverride(VertexHelper* vh)
{
    TE::Texture* texture = get_DrawTexture();
    // Clearing comes before the null test, so an element without a texture ends up with an empty
    // mesh and not its former quad.
    vh->Clear();
    if (TE::Object::op_Equality(texture, nullptr))
        return;
    const TE::Rect r = get_PixelAdjustedRect();
    const float left = r.x, bottom = r.y, right = r.x + r.width, top = r.y + r.height;
    const TE::Vector2 texel = texture->get_texelSize();
    // Width times texel size is 1 when the texel size is 1/width (256 * 1/256), leaving the UVs as
    // set; otherwise it rescales them.
    const float sx = static_cast<float>(texture->get_width()) * texel.x;
    const float sy = static_cast<float>(texture->get_height()) * texel.y;
    const float u0 = m_UVRect.x * sx, u1 = (m_UVRect.x + m_UVRect.width) * sx;
    const float v0 = m_UVRect.y * sy, v1 = (m_UVRect.y + m_UVRect.height) * sy;
    const TE::Color32 c = TE::Color::ToColor32(get_TintColor());
    // Corners run bottom left, top left, top right, bottom right; the uv array must keep the same
    // order.
    const TE::Vector3 xyz[4] = {
        {left, bottom, 0.0f}, {left, top, 0.0f}, {right, top, 0.0f}, {right, bottom, 0.0f}};
    const TE::Vector2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    vh->AppendQuad(xyz, c, uv);
}

void RegisterRawImageClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using R = RawImage;
    ClassBuilder<R, MaskAwareGraphic>(image, kNamespace, "RawImage", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(R::kComponentMenu), R::kComponentMenuOrder);
            }))
        .TORVO_RT_FIELD(R, m_Texture, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(R, m_UVRect, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_texture)
        .TORVO_RT_METHOD(R, set_texture)
        .TORVO_RT_METHOD(R, get_uvRect)
        .TORVO_RT_METHOD(R, set_uvRect)
        .method<&R::DrawTextureOverride>("get_DrawTexture", V)
        .method<&R::SnapToNativeSizeOverride>("SnapToNativeSize", V)
        .method<&R::PopulateVerticesOverride>("OnPopulateMesh", MethodAttr::Family | MethodAttr::Virtual);
}
} // namespace guisystem
