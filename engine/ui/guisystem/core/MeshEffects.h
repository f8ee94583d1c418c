// guisystem.MeshEffectBase: the base of the components that edit the geometry of the graphic on their
// object after the graphic made it. Switching an effect on or off, or animating it, marks the graphic's
// geometry stale, so the effect shows or goes with the next rebuild; the whole-mesh form of the modifier
// is served through a vertex helper.
// guisystem.Shadow: the geometry drawn once more behind itself, offset and tinted.
// guisystem.Outline: four such copies around the geometry.
// guisystem.PositionAsUV1: each vertex's position kept in its second texture coordinate for shaders.
#pragma once

#include "engine/ui/guisystem/core/Graphic.h"

namespace guisystem
{
struct MeshEffectBase : UIComponent
{
    Graphic* m_Graphic;

    Graphic* get_graphic();
    void MarkGraphic();
    void OnEnableOverride() { MarkGraphic(); }
    void OnDisableOverride() { MarkGraphic(); }
    void OnDidApplyAnimationPropertiesOverride() { MarkGraphic(); }
    // The older whole-mesh form: the mesh goes through the effect's vertex-helper form and back.
    void ModifyWholeMesh(TorvoEngine::Mesh* mesh);
    IMeshModifier* AsModifier() { return reinterpret_cast<IMeshModifier*>(this); }
};

struct Shadow : MeshEffectBase
{
    TorvoEngine::Color m_ShadowColor;
    TorvoEngine::Vector2 m_ShadowOffset;
    bool m_MultiplyByVertexAlpha;

    static constexpr float kMaxOffset = 600.0f;
    static constexpr const char* kComponentMenu = "UI/Effects/Shadow";
    static constexpr int32_t kComponentMenuOrder = 14;

    void Ctor();

    TorvoEngine::Color get_shadowColor() { return m_ShadowColor; }
    void set_shadowColor(TorvoEngine::Color value);
    TorvoEngine::Vector2 get_shadowOffset() { return m_ShadowOffset; }
    void set_shadowOffset(TorvoEngine::Vector2 value);
    bool get_multiplyByVertexAlpha() { return m_MultiplyByVertexAlpha; }
    void set_multiplyByVertexAlpha(bool value);

    // Replaces verts[start, end) by copies shifted by (x, y) in `colour` and appends the sources.
    void ShadowPass(rt::List<TorvoEngine::UIVertex>* verts, TorvoEngine::Color32 colour, int32_t start, int32_t end,
                    float x, float y);
    void ModifyVertices(VertexHelper* vh);
};

struct Outline : Shadow
{
    static constexpr const char* kComponentMenu = "UI/Effects/Outline";
    static constexpr int32_t kComponentMenuOrder = 15;

    void ModifyVertices(VertexHelper* vh);
};

struct PositionAsUV1 : MeshEffectBase
{
    static constexpr const char* kComponentMenu = "UI/Effects/Position As UV1";
    static constexpr int32_t kComponentMenuOrder = 16;

    void ModifyVertices(VertexHelper* vh);
};

void RegisterMeshEffectClasses(rt::Image* image);
} // namespace guisystem
