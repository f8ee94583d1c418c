/*
 * Edits a graphic's geometry through a VertexHelper after the graphic has produced it. Property
 * setters store a value and mark the graphic, and the effect's ModifyMesh does its work when the
 * geometry is next rebuilt. Shadow and Outline pull the vertices out as one pooled triangle
 * stream, grow it with ShadowPass and write it back, while PositionAsUV1 changes vertices in
 * place. Outline reuses the colour, offset and alpha settings of Shadow.
 */
#include "engine/ui/guisystem/core/MeshEffects.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Limits an offset to the range -600 to 600, so 750 becomes 600. NaN fails both comparisons and
// comes back unchanged.
float ClampOffset(float v)
{
    return v < -Shadow::kMaxOffset ? -Shadow::kMaxOffset : (v > Shadow::kMaxOffset ? Shadow::kMaxOffset : v);
}

rt::List<TE::UIVertex>* TakeStream(VertexHelper* vh)
{
    // The list is on loan from the pool; the caller has to hand it to PutStream once it is done
    // editing.
    rt::List<TE::UIVertex>* list = PooledLists<TE::UIVertex>::Take();
    rt::NullCheck(vh)->ReadVertexStream(list);
    return list;
}

void PutStream(VertexHelper* vh, rt::List<TE::UIVertex>* list)
{
    // The helper still holds the original geometry, so it is emptied before the edited stream goes
    // in. The list must not be used after this call.
    vh->Clear();
    vh->AddTriangleStream(list);
    PooledLists<TE::UIVertex>::Recycle(list);
}
} // namespace

// --- MeshEffectBase -------------------------------------------------------------------------------------

Graphic* MeshEffectBase::get_graphic()
{
    // Looked up on first use and again if the cached graphic was destroyed. The result is null
    // when the object has no graphic, which MarkGraphic checks for.
    if (!IsLive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void MeshEffectBase::MarkGraphic()
{
    Graphic* graphic = get_graphic();
    if (IsLive(graphic))
        graphic->MarkGeometryChanged();
}

void MeshEffectBase::ModifyWholeMesh(TE::Mesh* mesh)
{
    auto* vh = rt::NewObject<VertexHelper>(mesh);
    try
    {
        // Dispatches to the ModifyMesh of the concrete effect. If that throws, FillMesh is skipped
        // and the helper is still released before the exception travels on.
        AsModifier()->ModifyMesh(vh);
        vh->FillMesh(mesh);
    }
    catch (...)
    {
        vh->Release();
        throw;
    }
    vh->Release();
}

// --- Shadow ---------------------------------------------------------------------------------------------

void Shadow::Ctor()
{
    m_ShadowColor = TE::Color{0.0f, 0.0f, 0.0f, 0.5f};
    m_ShadowOffset = TE::Vector2{1.0f, -1.0f};
    m_MultiplyByVertexAlpha = true;
}

void Shadow::set_shadowColor(TE::Color value)
{
    m_ShadowColor = value;
    MarkGraphic();
}

void Shadow::set_shadowOffset(TE::Vector2 value)
{
    // Clamping comes before the comparison, so setting (700, 0) while (600, 0) is stored counts as
    // no change and causes no rebuild.
    const TE::Vector2 clamped{ClampOffset(value.x), ClampOffset(value.y)};
    const float dx = clamped.x - m_ShadowOffset.x, dy = clamped.y - m_ShadowOffset.y;
    // This compares squared length: the limit is about 1e-10, so moves shorter than about 0.00001
    // are ignored.
    if (dx * dx + dy * dy < 9.9999994e-11f)
        return;
    m_ShadowOffset = clamped;
    MarkGraphic();
}

void Shadow::set_multiplyByVertexAlpha(bool value)
{
    m_MultiplyByVertexAlpha = value;
    MarkGraphic();
}

void Shadow::ShadowPass(rt::List<TE::UIVertex>* verts, TE::Color32 colour, int32_t start, int32_t end, float x,
                        float y)
{
    // The pass adds end - start vertices: a list of 6 processed from 0 to 6 needs room for 12.
    // Reserving it up front avoids regrowing inside the loop.
    const int32_t needed = verts->get_Count() + end - start;
    if (verts->get_Capacity() < needed)
        verts->set_Capacity(needed);
    for (int32_t i = start; i < end; ++i)
    {
        // Taken as a copy, because slot i is overwritten below. The source moves to the end and
        // its shadow takes the earlier slot, so the shadow comes first in the stream and is drawn
        // behind.
        const TE::UIVertex source = verts->get_Item(i);
        verts->Add(source);
        TE::UIVertex shadowed = source;
        shadowed.position.x += x;
        shadowed.position.y += y;
        TE::Color32 c = colour;
        // Fades the shadow with its vertex: alphas 128 and 128 give 16384 / 255 = 64. The product
        // can reach 65025, so it is computed in 32 bits before narrowing.
        if (m_MultiplyByVertexAlpha)
            c.a = static_cast<uint8_t>(static_cast<int32_t>(c.a) * static_cast<int32_t>(source.color.a) / 255);
        shadowed.color = c;
        verts->set_Item(i, shadowed);
    }
}

void Shadow::ModifyVertices(VertexHelper* vh)
{
    if (!IsOperational())
        return;
    rt::List<TE::UIVertex>* list = TakeStream(vh);
    // The count is read once, before the pass starts appending, so the appended sources are not
    // shadowed again.
    ShadowPass(list, TE::Color::ToColor32(m_ShadowColor), 0, list->get_Count(), m_ShadowOffset.x,
               m_ShadowOffset.y);
    PutStream(vh, list);
}

// --- Outline --------------------------------------------------------------------------------------------

void Outline::ModifyVertices(VertexHelper* vh)
{
    if (!IsOperational())
        return;
    rt::List<TE::UIVertex>* list = TakeStream(vh);
    const int32_t n = list->get_Count();
    // Room for the original and four copies: 6 vertices end up as 30.
    if (list->get_Capacity() < 5 * n)
        list->set_Capacity(5 * n);
    const TE::Color32 colour = TE::Color::ToColor32(m_ShadowColor);
    const float x = m_ShadowOffset.x, y = m_ShadowOffset.y;
    // Each pass leaves the unshifted sources in the last n slots, so the next one starts there.
    // After four passes, slots 0 to 4n hold the copies and the sources fill the final n, on top.
    // The order and ranges depend on each other.
    ShadowPass(list, colour, 0, n, x, y);
    ShadowPass(list, colour, n, 2 * n, x, -y);
    ShadowPass(list, colour, 2 * n, 3 * n, -x, y);
    ShadowPass(list, colour, 3 * n, 4 * n, -x, -y);
    PutStream(vh, list);
}

// --- PositionAsUV1 --------------------------------------------------------------------------------------

void PositionAsUV1::ModifyVertices(VertexHelper* vh)
{
    TE::UIVertex v{};
    for (int32_t i = 0; i < rt::NullCheck(vh)->VertexCount(); ++i)
    {
        // The whole vertex is read first so that writing it back preserves the fields other than
        // uv1.
        vh->ReadVertex(&v, i);
        v.uv1 = TE::Vector2{v.position.x, v.position.y};
        vh->WriteVertex(v, i);
    }
}

// --- registration ---------------------------------------------------------------------------------------

namespace
{
template <class C> rt::Object* MenuAttribute()
{
    return rt::NewObject<TE::ComponentMenuAttribute>(rt::StringNew(C::kComponentMenu), C::kComponentMenuOrder);
}
} // namespace

void RegisterMeshEffectClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t FV = MethodAttr::Family | MethodAttr::Virtual;
    using B = MeshEffectBase;
    // ModifyMesh is registered in two forms: the mesh form is implemented here, and the
    // vertex-helper form is abstract, so a concrete effect has to supply it.
    ClassBuilder<B, UIComponent>(image, kNamespace, "MeshEffectBase", TypeAttr::Public | TypeAttr::Abstract)
        .implements<IMeshModifier>()
        .TORVO_RT_FIELD(B, m_Graphic, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_METHOD(B, get_graphic, MethodAttr::Family)
        .method<&B::OnEnableOverride>("OnEnable", FV)
        .method<&B::OnDisableOverride>("OnDisable", FV)
        .method<&B::OnDidApplyAnimationPropertiesOverride>("OnDidApplyAnimationProperties", FV)
        .method<&B::ModifyWholeMesh>("ModifyMesh", V)
        .abstractMethod<void(VertexHelper*)>("ModifyMesh");

    using S = Shadow;
    ClassBuilder<S, MeshEffectBase>(image, kNamespace, "Shadow", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(&MenuAttribute<S>))
        .TORVO_RT_FIELD(S, m_ShadowColor, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_ShadowOffset, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, m_MultiplyByVertexAlpha, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .constructor<&S::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(S, get_shadowColor)
        .TORVO_RT_METHOD(S, set_shadowColor)
        .TORVO_RT_METHOD(S, get_shadowOffset)
        .TORVO_RT_METHOD(S, set_shadowOffset)
        .TORVO_RT_METHOD(S, get_multiplyByVertexAlpha)
        .TORVO_RT_METHOD(S, set_multiplyByVertexAlpha)
        .TORVO_RT_METHOD(S, ShadowPass, MethodAttr::Family)
        // The older entry point of the same pass.
        .method<&S::ShadowPass>("LegacyShadowPass", MethodAttr::Family)
        .method<&S::ModifyVertices>("ModifyMesh", V);

    using O = Outline;
    ClassBuilder<O, Shadow>(image, kNamespace, "Outline", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(&MenuAttribute<O>))
        .method<&O::ModifyVertices>("ModifyMesh", V);

    using P = PositionAsUV1;
    ClassBuilder<P, MeshEffectBase>(image, kNamespace, "PositionAsUV1", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(&MenuAttribute<P>))
        .method<&P::ModifyVertices>("ModifyMesh", V);
}
} // namespace guisystem
