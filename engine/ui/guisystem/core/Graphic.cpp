/*
 * Turns changes to a UI element into as little canvas renderer work as needed, and decides whether
 * a screen point may hit it. A change sets a dirty flag and queues the graphic; Rebuild later
 * redoes the flagged part, geometry or material. Enabling, disabling and reparenting keep the
 * graphic listed under its current canvas in CanvasGraphicTable. Hit tests walk up the hierarchy
 * over a component list that is kept until the structure version changes. One scratch mesh and one
 * vertex helper serve all graphics, so geometry is built for one graphic at a time, after
 * StaticSetup has run.
 */
#include "engine/ui/guisystem/core/Graphic.h"

#include "engine/objects/StructureVersion.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/PerClassMemo.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "platform/runtime/Delegate.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Calls `visit` with each component of the object that implements I, in component order, from a pooled
// list that goes back to its pool afterwards.
template <class I, class Visit> void ForEachComponentOf(TE::Component* owner, Visit visit)
{
    // The query is made for type I, and the cast below relies on that. reinterpret_cast does not
    // adjust the address, so an interface pointer and its component pointer have to be the same
    // address.
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    owner->GetComponentsForListInternal(TE::TypeOf<I>(), components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
        visit(reinterpret_cast<I*>(components->get_Item(i)));
    PooledLists<TE::Component*>::Recycle(components);
}

// What the hit-filter walk asks of a component's class: whether it is a canvas, a hit filter, a canvas
// group. Worked out once per class, so a walk costs no class-chain or interface-map search per component.
struct HitWalkRoles
{
    bool canvas;
    bool filter;
    bool group;
    bool level; // a transform: where the walk's next object starts
};

HitWalkRoles WorkOutRoles(rt::Object* component)
{
    // The initialiser is positional, so its order has to stay canvas, filter, group, level as
    // HitWalkRoles declares them. All four are bool, so a swap would compile unnoticed.
    return HitWalkRoles{
        rt::As<TE::Canvas>(component) != nullptr, rt::As<TE::IHitFilter>(component) != nullptr,
        rt::As<TE::CanvasGroup>(component) != nullptr, rt::As<TE::Transform>(component) != nullptr};
}

// The memo is kept per class, so an answer may depend on the component's class alone. Settings
// that differ between instances, such as overrideSorting or ignoreParentGroups, are read from the
// component during the walk instead.
HitWalkRoles RolesOf(rt::Object* component)
{
    return PerClassMemo<HitWalkRoles, &WorkOutRoles>(component);
}

// The hit-filter walk's state from one object to the next up the hierarchy.
struct HitWalk
{
    // Once set, this stays set for the rest of the walk: groups met later, on the same object or
    // above it, are not asked.
    bool groupSkipping = false;
    bool accepted = true;
    bool stopAbove = false; // a canvas of this object sorts on its own: its parents do not filter
};

// One component of the object the walk is at, in component order.
void VisitForHit(TE::Component* component, HitWalkRoles roles, HitWalk& walk, TE::Vector2 screenPoint,
                 TE::Camera* eventCamera)
{
    // An override-sorting canvas does not end the visit of its own object. The flag is acted on
    // before the next object, so filters beside the canvas are still asked.
    if (roles.canvas && static_cast<TE::Canvas*>(component)->get_overrideSorting())
        walk.stopAbove = true;
    if (!roles.filter)
        return;
    if (roles.group)
    {
        auto* group = static_cast<TE::CanvasGroup*>(component);
        // A group that ignores its parents is still asked itself, because this test comes before
        // the flag is set. With such a group A below a group B, A's answer counts and B's does
        // not, while a filter on B's object that is not a group still counts.
        if (walk.groupSkipping)
            return;
        if (group->get_ignoreParentGroups())
            walk.groupSkipping = true;
    }
    // The cast is unchecked; the roles.filter test above is what makes it valid.
    auto* filter = static_cast<TE::IHitFilter*>(static_cast<rt::Object*>(component));
    if (!filter->AcceptsHit(screenPoint, eventCamera))
        walk.accepted = false;
}

// The walk from `t` up, asking each object for its components.
void WalkUpAskingEachObject(TE::Transform* t, HitWalk& walk, TE::Vector2 screenPoint, TE::Camera* eventCamera)
{
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    while (t != nullptr && walk.accepted)
    {
        walk.stopAbove = false;
        // One pooled list serves all levels and is not cleared here between objects, so the walk
        // relies on this call replacing its contents. Null entries are stepped over before their
        // class is asked for.
        t->GetComponentsForListInternal(TE::TypeOf<TE::Component>(), components);
        for (int32_t i = 0; i < components->get_Count() && walk.accepted; ++i)
            if (TE::Component* component = components->get_Item(i))
                VisitForHit(component, RolesOf(component), walk, screenPoint, eventCamera);
        if (walk.stopAbove)
            break;
        t = t->get_parent();
    }
    PooledLists<TE::Component*>::Recycle(components);
}
} // namespace

// --- interfaces ---------------------------------------------------------------------------------------

void IMeshModifier::ModifyMesh(TE::Mesh* mesh)
{
    // The two ModifyMesh overloads dispatch through separate method slots. A modifier needs both,
    // because a graphic calls this one or the vertex helper one depending on m_DirectMeshFill.
    rt::Dispatch<void(TE::Mesh*)>(this, s_ModifyMesh, mesh);
}

void IMeshModifier::ModifyMesh(VertexHelper* vertices)
{
    rt::Dispatch<void(VertexHelper*)>(this, s_ModifyVertices, vertices);
}

TE::Material* IMaterialAdjuster::AdjustMaterial(TE::Material* material)
{
    return rt::Dispatch<TE::Material*(TE::Material*)>(this, s_AdjustMaterial, material);
}

// --- CanvasGraphicTable --------------------------------------------------------------------------------

void CanvasGraphicTable::Ctor()
{
    m_ByCanvas = rt::NewObject<rt::Dictionary<TE::Canvas*, IndexedList<Graphic*>*>>();
}

CanvasGraphicTable* CanvasGraphicTable::Instance()
{
    if (s_instance == nullptr)
        s_instance = rt::NewObject<CanvasGraphicTable>();
    return s_instance;
}

void CanvasGraphicTable::Register(TE::Canvas* canvas, Graphic* graphic)
{
    if (TE::Object::op_Equality(canvas, nullptr))
        return;
    auto* table = Instance()->m_ByCanvas;
    IndexedList<Graphic*>* list = nullptr;
    if (table->TryGetValue(canvas, &list))
    {
        // s_Version moves only when the membership really changes. Registering a graphic that is
        // already listed leaves it alone, so code comparing versions sees no false change.
        if (list->AddUnique(graphic))
            ++s_Version;
        return;
    }
    list = rt::NewObject<IndexedList<Graphic*>>();
    list->Add(graphic);
    table->Add(canvas, list);
    ++s_Version;
}

void CanvasGraphicTable::Unregister(TE::Canvas* canvas, Graphic* graphic)
{
    if (TE::Object::op_Equality(canvas, nullptr))
        return;
    IndexedList<Graphic*>* list = nullptr;
    // The list stays in the table even when its last graphic goes, so the next Register for that
    // canvas reuses it. An unknown canvas or an unlisted graphic leaves the version as it was.
    if (Instance()->m_ByCanvas->TryGetValue(canvas, &list) && list->Remove(graphic))
        ++s_Version;
}

// Hands out the table's own list, not a copy, so it changes as graphics register and unregister.
// Canvases without an entry share the one empty list made by StaticSetup; adding to it would show
// up for all of them.
IndexedList<Graphic*>* CanvasGraphicTable::GraphicsOf(TE::Canvas* canvas)
{
    IndexedList<Graphic*>* list = nullptr;
    if (Instance()->m_ByCanvas->TryGetValue(canvas, &list))
        return list;
    return EmptyGraphics;
}

// --- Graphic: construction and shared state -------------------------------------------------------------

void Graphic::Ctor()
{
    // These defaults are stored before the base constructor runs, so code reached from it already
    // sees a white tint and hits accepted.
    m_Tint = TE::Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_AcceptsHits = true;
    UIComponent::Ctor();
    if (m_FadePlayer == nullptr)
    {
        m_FadePlayer = rt::NewObject<TweenPlayer<ColorTween>>();
        m_FadePlayer->Init(this);
    }
    // The direct mesh path is the default. A class whose modifiers should work on the vertex
    // helper has to turn this off.
    m_DirectMeshFill = true;
}

void Graphic::StaticSetup()
{
    // This has to run before the first geometry rebuild and before GraphicsOf is asked about a
    // canvas without graphics, because the vertex helper and the empty list are not created on
    // demand as the scratch mesh is.
    s_SharedDefaultMaterial = nullptr;
    s_SharedWhiteTexture = nullptr;
    s_SharedVertexHelper = rt::NewObject<VertexHelper>();
    CanvasGraphicTable::EmptyGraphics = rt::NewObject<IndexedList<Graphic*>>();
}

void Graphic::ReleaseSharedObjects()
{
    // Only the mesh is destroyed, because SharedScratchMesh created it; the material and the
    // texture came from engine getters and are merely let go. The mesh and the material come back
    // through their accessors on the next request, the texture through OnEnableOverride.
    if (!TE::Object::op_Equality(s_SharedScratchMesh, nullptr))
        TE::Object::DestroyImmediate(s_SharedScratchMesh);
    s_SharedScratchMesh = nullptr;
    s_SharedDefaultMaterial = nullptr;
    s_SharedWhiteTexture = nullptr;
}

TE::Material* Graphic::SharedDefaultMaterial()
{
    if (s_SharedDefaultMaterial == nullptr)
        s_SharedDefaultMaterial = TE::Canvas::GetDefaultCanvasMaterial();
    return s_SharedDefaultMaterial;
}

// Graphics build into this one mesh in turn, so its contents last only until the next one
// rebuilds. A caller has to hand it to its renderer straight after filling it.
TE::Mesh* Graphic::SharedScratchMesh()
{
    if (TE::Object::op_Equality(s_SharedScratchMesh, nullptr))
    {
        s_SharedScratchMesh = rt::NewObject<TE::Mesh>();
        s_SharedScratchMesh->set_name(rt::StringNew(kScratchMeshName));
        s_SharedScratchMesh->set_hideFlags(static_cast<TE::HideFlags>(kScratchMeshHideFlags));
    }
    return s_SharedScratchMesh;
}

VertexHelper* Graphic::SharedVertexHelper()
{
    return s_SharedVertexHelper;
}

// --- virtual operations ----------------------------------------------------------------------------------

TE::Color Graphic::get_TintColor()
{
    // This and the forwarders below, down to FadeAlpha, go through rt::Virtual so that a derived
    // class's override is reached. The bodies use these public names among themselves for the same
    // reason; calling a Body method directly would bypass an override.
    return rt::Virtual<&Graphic::TintColorBody>(this);
}
void Graphic::set_TintColor(TE::Color value)
{
    rt::Virtual<&Graphic::SetTintColorBody>(this, value);
}
bool Graphic::get_AcceptsHits()
{
    return rt::Virtual<&Graphic::AcceptsHitsBody>(this);
}
void Graphic::set_AcceptsHits(bool value)
{
    rt::Virtual<&Graphic::SetAcceptsHitsBody>(this, value);
}
void Graphic::MarkAllChanged()
{
    rt::Virtual<&Graphic::MarkAllChangedBody>(this);
}
void Graphic::MarkLayoutChanged()
{
    rt::Virtual<&Graphic::MarkLayoutChangedBody>(this);
}
void Graphic::MarkGeometryChanged()
{
    rt::Virtual<&Graphic::MarkGeometryChangedBody>(this);
}
void Graphic::MarkMaterialChanged()
{
    rt::Virtual<&Graphic::MarkMaterialChangedBody>(this);
}
TE::Material* Graphic::get_FallbackMaterial()
{
    return rt::Virtual<&Graphic::FallbackMaterialBody>(this);
}
TE::Material* Graphic::get_AssignedMaterial()
{
    return rt::Virtual<&Graphic::AssignedMaterialBody>(this);
}
void Graphic::set_AssignedMaterial(TE::Material* value)
{
    rt::Virtual<&Graphic::SetAssignedMaterialBody>(this, value);
}
TE::Material* Graphic::get_RenderMaterial()
{
    return rt::Virtual<&Graphic::RenderMaterialBody>(this);
}
TE::Texture* Graphic::get_DrawTexture()
{
    return rt::Virtual<&Graphic::DrawTextureBody>(this);
}
void Graphic::Rebuild(RebuildPhase phase)
{
    rt::Virtual<&Graphic::RebuildBody>(this, phase);
}
void Graphic::LayoutRebuildDone()
{
    rt::Virtual<&Graphic::LayoutRebuildDoneBody>(this);
}
void Graphic::GraphicRebuildDone()
{
    rt::Virtual<&Graphic::GraphicRebuildDoneBody>(this);
}
void Graphic::ApplyMaterial()
{
    rt::Virtual<&Graphic::ApplyMaterialBody>(this);
}
void Graphic::ApplyGeometry()
{
    rt::Virtual<&Graphic::ApplyGeometryBody>(this);
}
void Graphic::FillVertexList()
{
    rt::Virtual<&Graphic::FillVertexListBody>(this);
}
void Graphic::OnPopulateMesh(TE::Mesh* mesh)
{
    rt::Virtual<&Graphic::PopulateMeshBody>(this, mesh);
}
void Graphic::OnPopulateMesh(VertexHelper* vh)
{
    rt::Virtual<&Graphic::PopulateVerticesBody>(this, vh);
}
void Graphic::SnapToNativeSize()
{
    rt::Virtual<&Graphic::SnapToNativeSizeBody>(this);
}
bool Graphic::AcceptsHitAt(TE::Vector2 screenPoint, TE::Camera* eventCamera)
{
    return rt::Virtual<&Graphic::AcceptsHitAtBody>(this, screenPoint, eventCamera);
}
void Graphic::FadeColor(TE::Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    rt::Virtual<&Graphic::FadeColorBody>(this, target, duration, ignoreTimeScale, useAlpha);
}
void Graphic::FadeColor(TE::Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    rt::Virtual<&Graphic::FadeColorChannelsBody>(this, target, duration, ignoreTimeScale, useAlpha, useRGB);
}
void Graphic::FadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    rt::Virtual<&Graphic::FadeAlphaBody>(this, alpha, duration, ignoreTimeScale);
}

// --- bodies ---------------------------------------------------------------------------------------------

void Graphic::SetTintColorBody(TE::Color value)
{
    // PopulateVerticesBody writes the tint into the vertex colours, so a new tint needs new
    // geometry but no new material. When SetColor reports no change, nothing is queued.
    if (PropertyAssign::SetColor(m_Tint, value))
        MarkGeometryChanged();
}

void Graphic::MarkAllChangedBody()
{
    // Geometry and material both queue the same graphic; the dirty flags, not the queue, tell
    // Rebuild which parts to redo. Layout goes to a separate task and has no flag here.
    MarkLayoutChanged();
    MarkGeometryChanged();
    MarkMaterialChanged();
}

void Graphic::MarkLayoutChangedBody()
{
    if (!IsOperational())
        return;
    LayoutRebuildTask::MarkLayoutDirty(get_CachedRectTransform());
    if (m_LayoutDirtyListeners != nullptr)
        m_LayoutDirtyListeners->Invoke();
}

void Graphic::MarkGeometryChangedBody()
{
    // A change made while the graphic is not operational sets no flag and is not queued.
    // OnEnableOverride makes up for it by marking everything.
    if (!IsOperational())
        return;
    // The flag is set and the graphic queued before the listeners run, so a listener already finds
    // both done.
    m_GeometryDirty = true;
    CanvasRebuildRegistry::QueueGraphicRebuild(AsRebuildable());
    if (m_GeometryDirtyListeners != nullptr)
        m_GeometryDirtyListeners->Invoke();
}

void Graphic::MarkMaterialChangedBody()
{
    if (!IsOperational())
        return;
    m_MaterialDirty = true;
    CanvasRebuildRegistry::QueueGraphicRebuild(AsRebuildable());
    if (m_MaterialDirtyListeners != nullptr)
        m_MaterialDirtyListeners->Invoke();
}

TE::Material* Graphic::AssignedMaterialBody()
{
    if (!TE::Object::op_Equality(m_AssignedMaterial, nullptr))
        return m_AssignedMaterial;
    return get_FallbackMaterial();
}

void Graphic::SetAssignedMaterialBody(TE::Material* value)
{
    // The comparison is with the stored field, not with the getter. Assigning the fallback
    // material explicitly to a graphic that has none therefore still counts as a change and is
    // stored.
    if (TE::Object::op_Equality(m_AssignedMaterial, value))
        return;
    m_AssignedMaterial = value;
    MarkMaterialChanged();
}

TE::Material* Graphic::RenderMaterialBody()
{
    TE::Material* material = get_AssignedMaterial();
    // Each adjuster gets the previous one's result, in component order: with adjusters A then B
    // the renderer receives B(A(material)). The result is not cached, so each call runs the whole
    // chain again.
    ForEachComponentOf<IMaterialAdjuster>(this, [&](IMaterialAdjuster* a) { material = a->AdjustMaterial(material); });
    return material;
}

// Work is done only in the BeforeRender phase. A culled graphic returns with its dirty flags still
// set, so the pending work waits for a later rebuild that finds it no longer culled. HasRenderer
// has to be tested before get_cull, which would otherwise be called on a missing renderer.
void Graphic::RebuildBody(RebuildPhase phase)
{
    // Without a canvas renderer (an object of a bundle need not have one) there is nothing to build into.
    if (phase != RebuildPhase::BeforeRender || !HasRenderer() || get_CachedCanvasRenderer()->get_cull())
        return;
    if (m_GeometryDirty)
    {
        ApplyGeometry();
        m_GeometryDirty = false;
    }
    if (m_MaterialDirty)
    {
        ApplyMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::ApplyMaterialBody()
{
    if (!IsOperational() || !HasRenderer())
        return;
    TE::CanvasRenderer* renderer = get_CachedCanvasRenderer();
    // The slot count is set first so that slot 0 exists when the material goes in. The material is
    // the one left after the adjusters have run; the texture is passed separately from it.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_RenderMaterial(), 0);
    renderer->SetTexture(get_DrawTexture());
}

void Graphic::ApplyGeometryBody()
{
    if (!HasRenderer())
        return;
    // Both paths end in the scratch mesh. The direct one hands modifiers a finished mesh; the
    // other lets them work on the helper's vertices and converts to a mesh once, after the last
    // modifier.
    if (m_DirectMeshFill)
        GenerateIntoMesh();
    else
        GenerateIntoHelper();
}

bool Graphic::HasDrawableRect()
{
    TE::RectTransform* rect = get_CachedRectTransform();
    if (TE::Object::op_Equality(rect, nullptr))
        return false;
    const TE::Rect r = rect->get_rect();
    // Zero counts as drawable and a negative side does not: 0 by 20 still goes through
    // OnPopulateMesh, while -5 by 20 makes the callers clear the mesh or helper instead.
    return r.width >= 0.0f && r.height >= 0.0f;
}

void Graphic::GenerateIntoHelper()
{
    VertexHelper* vh = SharedVertexHelper();
    // The shared helper may still hold the previous graphic's vertices. An OnPopulateMesh override
    // has to clear it first, as PopulateVerticesBody does; with no drawable rect it is cleared
    // here, so old vertices are not drawn.
    if (HasDrawableRect())
        OnPopulateMesh(vh);
    else
        vh->Clear();
    // Modifiers run even on a cleared helper, one after another, so one may add vertices to an
    // empty graphic and a later one works on the result.
    ForEachComponentOf<IMeshModifier>(this, [&](IMeshModifier* m) { m->ModifyMesh(vh); });
    vh->FillMesh(SharedScratchMesh());
    get_CachedCanvasRenderer()->SetMesh(SharedScratchMesh());
}

void Graphic::GenerateIntoMesh()
{
    TE::Mesh* mesh = SharedScratchMesh();
    if (HasDrawableRect())
        OnPopulateMesh(mesh);
    else
        mesh->Clear();
    ForEachComponentOf<IMeshModifier>(this, [&](IMeshModifier* m) { m->ModifyMesh(mesh); });
    get_CachedCanvasRenderer()->SetMesh(mesh);
}

void Graphic::PopulateMeshBody(TE::Mesh* mesh)
{
    // This bridges the two overloads. A class that overrides only the vertex helper version works
    // on the direct path too, because its vertices are produced there first and then written into
    // the mesh.
    OnPopulateMesh(SharedVertexHelper());
    SharedVertexHelper()->FillMesh(mesh);
}

void Graphic::PopulateVerticesBody(VertexHelper* vh)
{
    const TE::Rect r = get_PixelAdjustedRect();
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const TE::Color32 c = TE::Color::ToColor32(get_TintColor());
    vh->Clear();
    // The corners go up the left side and down the right, and uv lists its corners in the same
    // order. A rect at x -50, y -10, sized 100 by 20, gives (-50, -10), (-50, 10), (50, 10), (50,
    // -10). Reordering one array alone would twist the texture.
    const TE::Vector3 xyz[4] = {{x0, y0, 0.0f}, {x0, y1, 0.0f}, {x1, y1, 0.0f}, {x1, y0, 0.0f}};
    const TE::Vector2 uv[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    vh->AppendQuad(xyz, c, uv);
}

bool Graphic::AcceptsHitAtBody(TE::Vector2 screenPoint, TE::Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    // The walk's components stay as gathered while the hierarchy keeps its shape; their settings (an
    // override-sorting canvas, a group ignoring its parents) and the filters' answers are read each time.
    if (m_HitWalkVersion != static_cast<int64_t>(StructureVersion::Get()))
        GatherHitWalk();
    // The list and its version are held locally because a filter may start another hit test on
    // this graphic, which can gather anew and replace both fields. This walk then still compares
    // against the version its own list belongs to.
    rt::List<TE::Component*>* entries = m_HitWalk;
    const int64_t gathered = m_HitWalkVersion;
    HitWalk walk;
    TE::Transform* object = nullptr;
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        TE::Component* component = entries->get_Item(i);
        const HitWalkRoles roles = RolesOf(component);
        if (roles.level)
        {
            // A transform entry marks the end of the previous object, so an override-sorting
            // canvas found there takes effect here. Unlike the asking walk, this loop never resets
            // stopAbove: it is still false whenever the loop goes on to another object.
            if (walk.stopAbove)
                break;
            // A filter that changed the hierarchy: the walk goes on from here by asking each object, as
            // it would have without the gathered list.
            if (gathered != static_cast<int64_t>(StructureVersion::Get()))
            {
                // The object is the last one finished, and its parent is read now so that a
                // reparenting is followed; walk carries the group state along. The pointer is set
                // by this time, because no filter runs before the first transform entry, where the
                // version still matches.
                WalkUpAskingEachObject(object->get_parent(), walk, screenPoint, eventCamera);
                return walk.accepted;
            }
            object = static_cast<TE::Transform*>(component);
            continue;
        }
        VisitForHit(component, roles, walk, screenPoint, eventCamera);
        if (!walk.accepted)
            return false;
    }
    // The topmost object has no transform entry after it, so a change made by its filters is
    // caught here instead. It may have gained a parent meanwhile.
    if (!walk.stopAbove && object != nullptr && gathered != static_cast<int64_t>(StructureVersion::Get()))
        WalkUpAskingEachObject(object->get_parent(), walk, screenPoint, eventCamera);
    return walk.accepted;
}

bool Graphic::HitWalkHasFilters()
{
    // The answer covers the whole chain up to the root, even past a canvas that would end the real
    // walk. True therefore means only that a filter may be asked, and false that no component on
    // the chain can refuse a hit.
    if (m_HitWalkVersion != static_cast<int64_t>(StructureVersion::Get()))
        GatherHitWalk();
    for (int32_t i = 0; i < m_HitWalk->get_Count(); ++i)
        if (RolesOf(m_HitWalk->get_Item(i)).filter)
            return true;
    return false;
}

void Graphic::GatherHitWalk()
{
    // Each object's transform, then those of its components the walk visits (canvases and filters). A
    // new list: a walk of this graphic that a filter re-entered from goes on over the list it began.
    m_HitWalk = rt::NewList<TE::Component*>();
    rt::List<TE::Component*>* components = PooledLists<TE::Component*>::Take();
    for (TE::Transform* t = get_transform(); t != nullptr; t = t->get_parent())
    {
        // An object with a filter F whose parent holds a canvas C gives the entries transform, F,
        // parent transform, C. Objects with nothing to visit still add their transform, because
        // AcceptsHitAtBody checks for stopping and for hierarchy changes at those entries.
        m_HitWalk->Add(t);
        t->GetComponentsForListInternal(TE::TypeOf<TE::Component>(), components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            TE::Component* component = components->get_Item(i);
            if (component == nullptr)
                continue;
            const HitWalkRoles roles = RolesOf(component);
            if (roles.canvas || roles.filter)
                m_HitWalk->Add(component);
        }
    }
    PooledLists<TE::Component*>::Recycle(components);
    m_HitWalkVersion = static_cast<int64_t>(StructureVersion::Get());
}

void Graphic::FadeColorChannelsBody(TE::Color target, float duration, bool ignoreTimeScale, bool useAlpha,
                                    bool useRGB)
{
    // The fade changes the renderer's colour and not m_Tint, so its steps need no geometry
    // rebuild. It starts from the renderer's present colour, so a fade that replaces a running one
    // goes on from where that one had got to.
    TE::CanvasRenderer* renderer = get_CachedCanvasRenderer();
    if ((!useRGB && !useAlpha) || TE::Object::op_Equality(renderer, nullptr))
        return;
    const TE::Color current = renderer->GetColor();
    // Exact per channel: a fade towards the colour already shown is no fade.
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        // A fade still running has to be stopped, or it would carry the colour away from the
        // target it happens to match now.
        m_FadePlayer->StopTween();
        return;
    }
    ColorTween tween{};
    tween.duration = duration;
    tween.startColor = current;
    tween.endColor = target;
    tween.AddChangeListener(rt::NewDelegate<TE::EngineActionOf<TE::Color>, &Graphic::SetRendererColor>(this));
    tween.ignoreTimeScale = ignoreTimeScale;
    // With neither flag set the method has already returned, so the last case means useAlpha
    // alone.
    tween.channels = useRGB && useAlpha ? ColorTweenChannels::All
                     : useRGB           ? ColorTweenChannels::ColorOnly
                                        : ColorTweenChannels::AlphaOnly;
    m_FadePlayer->StartTween(tween);
}

void Graphic::SetRendererColor(TE::Color color)
{
    // The fade calls this as its change listener, and the renderer may be gone by then, so it is
    // tested on each call.
    if (HasRenderer())
        get_CachedCanvasRenderer()->SetColor(color);
}

// --- lifecycle ------------------------------------------------------------------------------------------

void Graphic::OnEnableOverride()
{
    // The canvas is searched for again because the hierarchy may have changed while the graphic
    // was disabled. Register needs the result, so the search comes first.
    FindOwnerCanvas();
    CanvasGraphicTable::Register(get_OwnerCanvas(), this);
    if (s_SharedWhiteTexture == nullptr)
        s_SharedWhiteTexture = TE::Texture2D::get_whiteTexture();
    MarkAllChanged();
}

void Graphic::OnDisableOverride()
{
    CanvasGraphicTable::Unregister(get_OwnerCanvas(), this);
    // Taking the graphic out of the queue keeps an earlier request from rebuilding it while
    // disabled. Clearing the renderer then removes what it last drew.
    CanvasRebuildRegistry::Dequeue(AsRebuildable());
    TE::CanvasRenderer* renderer = get_CachedCanvasRenderer();
    if (!TE::Object::op_Equality(renderer, nullptr))
        renderer->Clear();
    // This goes straight to the layout task, because MarkLayoutChanged does nothing for a graphic
    // that is not operational, and the layout it drops out of still has to be redone.
    LayoutRebuildTask::MarkLayoutDirty(get_CachedRectTransform());
}

void Graphic::OnRectTransformDimensionsChangeOverride()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    MarkGeometryChanged();
    // A layout pass resizes rects itself. Marking layout dirty in answer to that would request
    // another layout from within the running one, so only the geometry is marked then.
    if (!CanvasRebuildRegistry::IsLayoutRebuilding())
        MarkLayoutChanged();
}

void Graphic::OnBeforeTransformParentChangedOverride()
{
    // This has to happen before the move, while the cached canvas and the parents are still the
    // old ones: the graphic leaves the old canvas's list and the old layout is marked.
    // OnTransformParentChangedOverride does the other half.
    CanvasGraphicTable::Unregister(get_OwnerCanvas(), this);
    LayoutRebuildTask::MarkLayoutDirty(get_CachedRectTransform());
}

void Graphic::OnTransformParentChangedOverride()
{
    // The cache is dropped even when the graphic is not operational, so get_OwnerCanvas searches
    // under the new parent the next time it is asked.
    m_Canvas = nullptr;
    if (!IsOperational())
        return;
    FindOwnerCanvas();
    CanvasGraphicTable::Register(get_OwnerCanvas(), this);
    MarkAllChanged();
}

void Graphic::OnCanvasHierarchyChangedOverride()
{
    TE::Canvas* old = m_Canvas;
    m_Canvas = nullptr;
    if (!IsOperational())
        return;
    FindOwnerCanvas();
    // The table is touched only when the canvas found differs from the earlier one. Unregister
    // needs the saved pointer, because m_Canvas already holds the new canvas.
    if (!TE::Object::op_Equality(m_Canvas, old))
    {
        CanvasGraphicTable::Unregister(old, this);
        CanvasGraphicTable::Register(get_OwnerCanvas(), this);
    }
}

// --- plain operations -----------------------------------------------------------------------------------

int32_t Graphic::get_Depth()
{
    TE::CanvasRenderer* renderer = get_CachedCanvasRenderer();
    return TE::Object::op_Equality(renderer, nullptr) ? -1 : renderer->get_absoluteDepth(); // -1: not drawn
}

TE::RectTransform* Graphic::get_CachedRectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = GetComponent<TE::RectTransform>();
    return m_RectTransform;
}

TE::CanvasRenderer* Graphic::get_CachedCanvasRenderer()
{
    // A missing renderer is not remembered, so each call looks again and one added later is picked
    // up.
    if (TE::Object::op_Equality(m_Renderer, nullptr))
        m_Renderer = GetComponent<TE::CanvasRenderer>();
    return m_Renderer;
}

bool Graphic::HasRenderer()
{
    return !TE::Object::op_Equality(get_CachedCanvasRenderer(), nullptr);
}

TE::Canvas* Graphic::get_OwnerCanvas()
{
    if (TE::Object::op_Equality(m_Canvas, nullptr))
        FindOwnerCanvas();
    return m_Canvas;
}

void Graphic::FindOwnerCanvas()
{
    rt::List<TE::Component*>* canvases = PooledLists<TE::Component*>::Take();
    get_gameObject()->GetComponentsInParent<TE::Canvas>(false, canvases);
    if (canvases->get_Count() == 0)
        m_Canvas = nullptr;
    else
        for (int32_t i = 0; i < canvases->get_Count(); ++i)
        {
            auto* canvas = static_cast<TE::Canvas*>(canvases->get_Item(i));
            // The first canvas in the returned order that is active and enabled wins, and a
            // disabled one is passed over.
            if (canvas->get_isActiveAndEnabled())
            {
                m_Canvas = canvas;
                break;
            }
        }
    PooledLists<TE::Component*>::Recycle(canvases);
}

TE::Rect Graphic::get_PixelAdjustedRect()
{
    TE::Canvas* canvas = get_OwnerCanvas();
    // Pixel adjustment applies only under a pixel-perfect canvas; with no canvas, or another kind,
    // the plain rect is used. PopulateVerticesBody builds its quad from this result.
    if (!TE::Object::op_Equality(canvas, nullptr) && canvas->get_pixelPerfect())
        return TE::RectTransformUtility::PixelAdjustRect(get_CachedRectTransform(), canvas);
    return get_CachedRectTransform()->get_rect();
}

TE::Vector2 Graphic::SnapPointToPixels(TE::Vector2 point)
{
    TE::Canvas* canvas = get_OwnerCanvas();
    if (!TE::Object::op_Equality(canvas, nullptr) && canvas->get_pixelPerfect())
        return TE::RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
    return point;
}

void Graphic::AddLayoutDirtyListener(TE::EngineAction* callback)
{
    // Combine and Remove return the resulting delegate, so it has to be stored back. The field may
    // be null when nobody listens, which is why the Mark bodies test it before invoking.
    m_LayoutDirtyListeners = rt::Combine(m_LayoutDirtyListeners, callback);
}
void Graphic::RemoveLayoutDirtyListener(TE::EngineAction* callback)
{
    m_LayoutDirtyListeners = rt::Remove(m_LayoutDirtyListeners, callback);
}
void Graphic::AddGeometryDirtyListener(TE::EngineAction* callback)
{
    m_GeometryDirtyListeners = rt::Combine(m_GeometryDirtyListeners, callback);
}
void Graphic::RemoveGeometryDirtyListener(TE::EngineAction* callback)
{
    m_GeometryDirtyListeners = rt::Remove(m_GeometryDirtyListeners, callback);
}
void Graphic::AddMaterialDirtyListener(TE::EngineAction* callback)
{
    m_MaterialDirtyListeners = rt::Combine(m_MaterialDirtyListeners, callback);
}
void Graphic::RemoveMaterialDirtyListener(TE::EngineAction* callback)
{
    m_MaterialDirtyListeners = rt::Remove(m_MaterialDirtyListeners, callback);
}

// --- registration ---------------------------------------------------------------------------------------

void RegisterGraphicClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t I = TypeAttr::Public | TypeAttr::Interface;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // Both methods are registered under one name and told apart by signature, each filling its own
    // static slot for the dispatchers above.
    ClassBuilder<IMeshModifier>(image, kNamespace, "IMeshModifier", I)
        .abstractMethod<void(TE::Mesh*)>("ModifyMesh", &IMeshModifier::s_ModifyMesh)
        .abstractMethod<void(VertexHelper*)>("ModifyMesh", &IMeshModifier::s_ModifyVertices);
    ClassBuilder<IMaterialAdjuster>(image, kNamespace, "IMaterialAdjuster", I)
        .abstractMethod<TE::Material*(TE::Material*)>("AdjustMaterial", &IMaterialAdjuster::s_AdjustMaterial);
    using T = CanvasGraphicTable;
    ClassBuilder<T>(image, kNamespace, "CanvasGraphicTable", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(T, m_ByCanvas, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(T, s_instance, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(T, EmptyGraphics, FieldAttr::Private)
        .constructor<&T::Ctor>(MethodAttr::Private)
        .method<&T::Instance>("get_Instance", S)
        .TORVO_RT_METHOD(T, Register, S)
        .TORVO_RT_METHOD(T, Unregister, S)
        .TORVO_RT_METHOD(T, GraphicsOf, S);

    using G = Graphic;
    constexpr uint32_t Stored = FieldAttr::Family;
    // Bodies are registered here under the public names that derived classes override. Only the
    // material, the tint and the hit flag are marked for serialization; caches, dirty flags,
    // listeners and the gathered walk are NotSerialized, so a loaded graphic builds them anew.
    // FadeColor and OnPopulateMesh each appear twice, once per signature.
    ClassBuilder<G, UIComponent>(image, kNamespace, "Graphic", TypeAttr::Public | TypeAttr::Abstract)
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(G, m_AssignedMaterial, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_Tint, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_AcceptsHits, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_RectTransform, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_Renderer, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_Canvas, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GeometryDirty, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_MaterialDirty, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_LayoutDirtyListeners,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_GeometryDirtyListeners,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_MaterialDirtyListeners,
               FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_FadePlayer, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_DirectMeshFill, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_HitWalk, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_HitWalkVersion, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(G, s_SharedDefaultMaterial, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_SharedWhiteTexture, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_SharedScratchMesh, FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_SharedVertexHelper, FieldAttr::Private)
        .constructor<&G::Ctor>(MethodAttr::Family)
        .method<&G::TintColorBody>("get_TintColor", V)
        .method<&G::SetTintColorBody>("set_TintColor", V)
        .method<&G::AcceptsHitsBody>("get_AcceptsHits", V)
        .method<&G::SetAcceptsHitsBody>("set_AcceptsHits", V)
        .method<&G::MarkAllChangedBody>("MarkAllChanged", V)
        .method<&G::MarkLayoutChangedBody>("MarkLayoutChanged", V)
        .method<&G::MarkGeometryChangedBody>("MarkGeometryChanged", V)
        .method<&G::MarkMaterialChangedBody>("MarkMaterialChanged", V)
        .method<&G::FallbackMaterialBody>("get_FallbackMaterial", V)
        .method<&G::AssignedMaterialBody>("get_AssignedMaterial", V)
        .method<&G::SetAssignedMaterialBody>("set_AssignedMaterial", V)
        .method<&G::RenderMaterialBody>("get_RenderMaterial", V)
        .method<&G::DrawTextureBody>("get_DrawTexture", V)
        .method<&G::RebuildBody>("Rebuild", V)
        .method<&G::LayoutRebuildDoneBody>("LayoutRebuildDone", V)
        .method<&G::GraphicRebuildDoneBody>("GraphicRebuildDone", V)
        .method<&G::ApplyMaterialBody>("ApplyMaterial", MethodAttr::Family | MethodAttr::Virtual)
        .method<&G::ApplyGeometryBody>("ApplyGeometry", MethodAttr::Family | MethodAttr::Virtual)
        .method<&G::FillVertexListBody>("FillVertexList", MethodAttr::Family | MethodAttr::Virtual,
                                        {Attr<ObsoleteAttribute>(&ObsoleteWith<G::kFillVertexListObsolete>)})
        .method<&G::PopulateMeshBody>("OnPopulateMesh", MethodAttr::Family | MethodAttr::Virtual,
                                      {Attr<ObsoleteAttribute>(&ObsoleteWith<G::kPopulateMeshObsolete>)})
        .method<&G::PopulateVerticesBody>("OnPopulateMesh", MethodAttr::Family | MethodAttr::Virtual)
        .method<&G::SnapToNativeSizeBody>("SnapToNativeSize", V)
        .method<&G::AcceptsHitAtBody>("AcceptsHitAt", V)
        .method<&G::FadeColorBody>("FadeColor", V)
        .method<&G::FadeColorChannelsBody>("FadeColor", V)
        .method<&G::FadeAlphaBody>("FadeAlpha", V)
        .method<&G::OnEnableOverride>("OnEnable", V)
        .method<&G::OnDisableOverride>("OnDisable", V)
        .method<&G::OnRectTransformDimensionsChangeOverride>("OnRectTransformDimensionsChange", V)
        .method<&G::OnBeforeTransformParentChangedOverride>("OnBeforeTransformParentChanged", V)
        .method<&G::OnTransformParentChangedOverride>("OnTransformParentChanged", V)
        .method<&G::OnDidApplyAnimationPropertiesOverride>("OnDidApplyAnimationProperties", V)
        .method<&G::OnCanvasHierarchyChangedOverride>("OnCanvasHierarchyChanged", V)
        .method<&G::RebuildableTransform>("get_transform", V)
        .TORVO_RT_METHOD(G, IsDestroyed, V)
        .TORVO_RT_METHOD(G, get_Depth)
        .TORVO_RT_METHOD(G, get_CachedRectTransform)
        .TORVO_RT_METHOD(G, get_CachedCanvasRenderer)
        .TORVO_RT_METHOD(G, get_OwnerCanvas)
        .TORVO_RT_METHOD(G, FindOwnerCanvas, MethodAttr::Private)
        .TORVO_RT_METHOD(G, get_PixelAdjustedRect)
        .TORVO_RT_METHOD(G, SnapPointToPixels)
        .TORVO_RT_METHOD(G, AddLayoutDirtyListener)
        .TORVO_RT_METHOD(G, RemoveLayoutDirtyListener)
        .TORVO_RT_METHOD(G, AddGeometryDirtyListener)
        .TORVO_RT_METHOD(G, RemoveGeometryDirtyListener)
        .TORVO_RT_METHOD(G, AddMaterialDirtyListener)
        .TORVO_RT_METHOD(G, RemoveMaterialDirtyListener)
        .TORVO_RT_METHOD(G, get_UsesDirectMeshFill, MethodAttr::Family)
        .TORVO_RT_METHOD(G, set_UsesDirectMeshFill, MethodAttr::Family)
        .TORVO_RT_METHOD(G, SetRendererColor, MethodAttr::Private)
        .method<&G::SharedDefaultMaterial>("get_SharedDefaultMaterial", S)
        .method<&G::SharedWhiteTexture>("get_SharedWhiteTexture", S)
        .method<&G::SharedScratchMesh>("get_SharedScratchMesh", S)
        .TORVO_RT_METHOD(G, BlackWithAlpha, S);
}
} // namespace guisystem
