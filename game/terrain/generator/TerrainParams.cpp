/*
 * Holds the working side of the parameter sets: the preset table, the copy, clone and apply
 * operations of each stage, and the script class registration. BuildTable fills the shared table
 * on the first GetPresets call, and GetDefault hands out a clone so that a generator can change
 * its set without changing the table. CloneOverride and ApplyToOverride both go through CopyFrom,
 * which dispatches to the stage's CopyFromOverride, so a stage's field list is kept in that one
 * method. A field added to a set therefore needs a line in CopyFromOverride, in the matching
 * helper here and in the registration.
 */
#include "game/terrain/generator/TerrainParams.h"

#include "engine/scripting/api/core/EngineObject.h"
#include "game/core/GameConstants.h"
#include "game/terrain/generator/TerrainProfileGenerator.h"

namespace
{
// Preset names; one name is shared by the first presets of categories 0, 2 and 3, another by the
// second presets of categories 0 and 1.
constexpr const char* kRolling = "Rolling";
constexpr const char* kRugged = "Rugged";

// Makes an empty set of the wanted class and names it. The helpers below then fill in the numbers,
// so these table entries carry names while their clones do not.
template <class T> T* Named(const char* name)
{
    T* set = rt::NewObject<T>();
    set->m_name = rt::StringNew(name);
    return set;
}

// The frequency is per unit of terrain width: at 0.02 and a width of 100, FillOctaveNoise gets
// 0.02 * 100 + 1 = 3 samples for the line.
OctaveNoiseParams* Noise(const char* name, int32_t octaves, float frequency, float persistence)
{
    auto* p = Named<OctaveNoiseParams>(name);
    p->m_octaves = octaves;
    p->m_frequency = frequency;
    p->m_persistence = persistence;
    return p;
}
// The feature size is multiplied by the terrain width before use: 0.025 at a width of 100 is 2.5,
// and a profile of 100 points is then cut into 100 / 2.5 = 40 divisions.
MidpointParams* Midpoint(const char* name, float featureSize, float roughness, bool useControlPoints)
{
    auto* p = Named<MidpointParams>(name);
    p->m_featureSize = featureSize;
    p->m_roughness = roughness;
    p->m_useControlPoints = useControlPoints;
    return p;
}
// The share is compared with a random draw for each control point, so 0.755 raises about three
// random points in four and leaves the others at height 0. The frequency times the width gives the
// number of points: 0.025 * 200 = 5.
ControlCurveParams* Curve(const char* name, int32_t mode, float frequency, float share, float shape,
                          bool user)
{
    auto* p = Named<ControlCurveParams>(name);
    p->m_mode = mode;
    p->m_frequency = frequency;
    p->m_raisedShare = share;
    p->m_shape = shape;
    p->m_useUserPoints = user;
    return p;
}
// The margin is taken off the walk's height limit, so a larger margin gives a flatter walk before
// the result is normalised.
AngleWalkParams* Walk(const char* name, float featureLength, float steepness, float margin)
{
    auto* p = Named<AngleWalkParams>(name);
    p->m_featureLength = featureLength;
    p->m_steepness = steepness;
    p->m_margin = margin;
    return p;
}

// Copies the list into a managed array of exactly its size. An empty list gives an array of length
// 0, not null, so callers can loop over any category without a null test.
rt::Array<TerrainParamSet*>* Category(std::initializer_list<TerrainParamSet*> sets)
{
    auto* array = rt::NewArray<TerrainParamSet*>(static_cast<int32_t>(sets.size()));
    int32_t i = 0;
    for (TerrainParamSet* set : sets)
        (*array)[i++] = set;
    return array;
}

// The position in the table is the category number that GetPresets takes, and the generator's
// constructor casts the first preset of categories 0 to 3 to a fixed class. Moving a category or
// putting another class first in it makes that cast fail.
void BuildTable()
{
    auto* table = rt::NewArray<rt::Array<TerrainParamSet*>*>(TerrainParamPresets::kCategoryCount);
    (*table)[0] = Category({Noise(kRolling, 3, 0.02f, 0.3f), Noise(kRugged, 11, 0.001f, 0.51f),
                            Noise("Choppy", 2, 0.117f, 0.155f)});
    (*table)[1] = Category({Midpoint("Soft", 0.025f, 0.082f, false), Midpoint(kRugged, 0.001f, 0.709f, false),
                            Midpoint("Craggy", 0.084f, 0.327f, false)});
    (*table)[2] = Category({Curve(kRolling, 1, 0.025f, 0.755f, 0.21f, false),
                            Curve("Terraces", 2, 0.012f, 0.664f, 0.21f, false),
                            Curve("Mesas", 1, 0.037f, 0.237f, 0.21f, false)});
    (*table)[3] = Category({Walk(kRolling, 56.0f, 0.5f, 0.855f), Walk("Switchback", 39.0f, 0.269f, 2.0f)});
    (*table)[4] = Category({});
    // The table is published only after all categories are filled, so a non-null s_table stands
    // for a complete one.
    TerrainParamPresets::s_table = table;
}
} // namespace

// The base has no stage fields to copy, so the call ends in an invalid cast that names the class
// of the other set and the class of this one. The stage classes replace it in their registration.
void TerrainParamSet::CopyFromBody(TerrainParamSet* other)
{
    rt::RaiseInvalidCastException(rt::ObjectGetClass(TorvoEngine::Deref(other)), rt::ObjectGetClass(this));
}

// Copies the values into the set that the generator already holds instead of swapping the pointer.
// Other references to that set stay valid, it keeps its own name, and later edits to this preset
// do not reach the generator.
void OctaveNoiseParams::ApplyToOverride(TerrainProfileGenerator* generator)
{
    TorvoEngine::Deref(TorvoEngine::Deref(generator)->m_noisePreset)->CopyFrom(this);
}
// The cast comes before the first assignment, so a set of another class raises the exception with
// this set still unchanged.
void OctaveNoiseParams::CopyFromOverride(TerrainParamSet* other)
{
    auto* o = TorvoEngine::Deref(rt::Cast<OctaveNoiseParams>(other));
    m_octaves = o->m_octaves;
    m_frequency = o->m_frequency;
    m_persistence = o->m_persistence;
}
// The new object has the concrete class, so CopyFrom dispatches back to the override above and its
// cast succeeds.
TerrainParamSet* OctaveNoiseParams::CloneOverride()
{
    auto* copy = rt::NewObject<OctaveNoiseParams>();
    copy->CopyFrom(this);
    return copy;
}

void MidpointParams::ApplyToOverride(TerrainProfileGenerator* generator)
{
    TorvoEngine::Deref(TorvoEngine::Deref(generator)->m_displacementPreset)->CopyFrom(this);
}
// Whether user points are used is part of the copy, so applying a preset can also switch the
// generator's user points on or off for this stage.
void MidpointParams::CopyFromOverride(TerrainParamSet* other)
{
    auto* o = TorvoEngine::Deref(rt::Cast<MidpointParams>(other));
    m_featureSize = o->m_featureSize;
    m_roughness = o->m_roughness;
    m_useControlPoints = o->m_useControlPoints;
}
TerrainParamSet* MidpointParams::CloneOverride()
{
    auto* copy = rt::NewObject<MidpointParams>();
    copy->CopyFrom(this);
    return copy;
}

void ControlCurveParams::ApplyToOverride(TerrainProfileGenerator* generator)
{
    TorvoEngine::Deref(TorvoEngine::Deref(generator)->m_controlPointPreset)->CopyFrom(this);
}
// All five fields must be copied together: the clones handed out by GetDefault take their values
// from here, and a field left out would keep its initial value in them.
void ControlCurveParams::CopyFromOverride(TerrainParamSet* other)
{
    auto* o = TorvoEngine::Deref(rt::Cast<ControlCurveParams>(other));
    m_mode = o->m_mode;
    m_frequency = o->m_frequency;
    m_raisedShare = o->m_raisedShare;
    m_shape = o->m_shape;
    m_useUserPoints = o->m_useUserPoints;
}
TerrainParamSet* ControlCurveParams::CloneOverride()
{
    auto* copy = rt::NewObject<ControlCurveParams>();
    copy->CopyFrom(this);
    return copy;
}

// The generator's walk set must exist already, since it is written to and not created here. The
// generator's constructor provides it.
void AngleWalkParams::ApplyToOverride(TerrainProfileGenerator* generator)
{
    TorvoEngine::Deref(TorvoEngine::Deref(generator)->m_walkPreset)->CopyFrom(this);
}
void AngleWalkParams::CopyFromOverride(TerrainParamSet* other)
{
    auto* o = TorvoEngine::Deref(rt::Cast<AngleWalkParams>(other));
    m_featureLength = o->m_featureLength;
    m_steepness = o->m_steepness;
    m_margin = o->m_margin;
}
TerrainParamSet* AngleWalkParams::CloneOverride()
{
    auto* copy = rt::NewObject<AngleWalkParams>();
    copy->CopyFrom(this);
    return copy;
}

// Returns the table's own array, not a copy. A caller that changes a set in it changes what later
// calls and later defaults see; use Clone for a set to edit.
rt::Array<TerrainParamSet*>* TerrainParamPresets::GetPresets(int32_t category)
{
    if (s_table == nullptr)
        BuildTable();
    return (*s_table)[category];
}

// Reads entry 0 of the category, so it needs a category with at least one preset. The empty
// category 4 has none and cannot be used here.
TerrainParamSet* TerrainParamPresets::GetDefault(int32_t category)
{
    return TorvoEngine::Deref((*GetPresets(category))[0])->Clone();
}

// The script names ApplyTo, CopyFrom and Clone are repeated in the base and in each stage class,
// with the same virtual flags. That shared name ties an override to the base method that
// rt::Virtual calls, so a renamed or unregistered override would leave the base body in use.
void RegisterTerrainParamClasses(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    const char* ns = game::kGameNamespace;
    using B = TerrainParamSet;
    // The base is registered before the four classes that name it as their parent. It is abstract
    // and its constructor has family access, so scripts get sets only through the stage classes.
    rt::ClassBuilder<B>(image, ns, "TerrainParamSet",
                        rt::TypeAttr::Public | rt::TypeAttr::Abstract | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_name, Pub)
        .constructor<&B::Ctor>(rt::MethodAttr::Family)
        .TORVO_RT_METHOD(B, get_Name)
        .TORVO_RT_METHOD(B, set_Name)
        .method<&B::ApplyToBody>("ApplyTo", V)
        .method<&B::CopyFromBody>("CopyFrom", V)
        .method<&B::CloneBody>("Clone", V);
    using O = OctaveNoiseParams;
    rt::ClassBuilder<O, B>(image, ns, "OctaveNoiseParams", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_octaves, Pub)
        .TORVO_RT_FIELD(O, m_frequency, Pub)
        .TORVO_RT_FIELD(O, m_persistence, Pub)
        .method<&O::ApplyToOverride>("ApplyTo", V)
        .method<&O::CopyFromOverride>("CopyFrom", V)
        .method<&O::CloneOverride>("Clone", V);
    using M = MidpointParams;
    rt::ClassBuilder<M, B>(image, ns, "MidpointParams", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_featureSize, Pub)
        .TORVO_RT_FIELD(M, m_roughness, Pub)
        .TORVO_RT_FIELD(M, m_useControlPoints, Pub)
        .method<&M::ApplyToOverride>("ApplyTo", V)
        .method<&M::CopyFromOverride>("CopyFrom", V)
        .method<&M::CloneOverride>("Clone", V);
    using C = ControlCurveParams;
    rt::ClassBuilder<C, B>(image, ns, "ControlCurveParams", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_mode, Pub)
        .TORVO_RT_FIELD(C, m_frequency, Pub)
        .TORVO_RT_FIELD(C, m_raisedShare, Pub)
        .TORVO_RT_FIELD(C, m_shape, Pub)
        .TORVO_RT_FIELD(C, m_useUserPoints, Pub)
        .method<&C::ApplyToOverride>("ApplyTo", V)
        .method<&C::CopyFromOverride>("CopyFrom", V)
        .method<&C::CloneOverride>("Clone", V);
    using W = AngleWalkParams;
    rt::ClassBuilder<W, B>(image, ns, "AngleWalkParams", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(W, m_featureLength, Pub)
        .TORVO_RT_FIELD(W, m_steepness, Pub)
        .TORVO_RT_FIELD(W, m_margin, Pub)
        .method<&W::ApplyToOverride>("ApplyTo", V)
        .method<&W::CopyFromOverride>("CopyFrom", V)
        .method<&W::CloneOverride>("Clone", V);
    using P = TerrainControlPoint;
    rt::ClassBuilder<P>(image, ns, "TerrainControlPoint", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_x, Pub)
        .TORVO_RT_FIELD(P, m_y, Pub)
        .constructor<&P::Ctor>();
}
