// The parameter sets of the terrain profile generator's four stages, their copy and clone rules, the
// built-in presets of each stage, and the generator's control points.
#pragma once

#include "platform/runtime/ClassBuilder.h"

struct TerrainProfileGenerator;

// The base of the stage sets: a name and three virtual operations. `CopyFrom` copies the stage's
// fields (never the name) and raises InvalidCastException for a set of another class; `Clone` is a
// new set of the same class filled by `CopyFrom`, so it has no name; `ApplyTo` overwrites the
// generator's set of the same stage with this one.
struct TerrainParamSet : rt::Object
{
    rt::String* m_name;

    void Ctor() {}
    rt::String* get_Name() { return m_name; }
    void set_Name(rt::String* name) { m_name = name; }

    void ApplyTo(TerrainProfileGenerator* generator)
    {
        rt::Virtual<&TerrainParamSet::ApplyToBody>(this, generator);
    }
    void CopyFrom(TerrainParamSet* other) { rt::Virtual<&TerrainParamSet::CopyFromBody>(this, other); }
    TerrainParamSet* Clone() { return rt::Virtual<&TerrainParamSet::CloneBody>(this); }

    // The abstract base's bodies: no set is of the base class alone.
    void ApplyToBody(TerrainProfileGenerator*) {}
    void CopyFromBody(TerrainParamSet* other);
    TerrainParamSet* CloneBody() { return nullptr; }
};

// Octave value noise: octave count, noise samples per unit of terrain length, persistence.
struct OctaveNoiseParams : TerrainParamSet
{
    int32_t m_octaves;
    float m_frequency;
    float m_persistence;

    void ApplyToOverride(TerrainProfileGenerator* generator);
    void CopyFromOverride(TerrainParamSet* other);
    TerrainParamSet* CloneOverride();
};

// Midpoint displacement: feature size (a factor of the terrain width), roughness 0..1, and whether
// the generator's user points become fixed points of the line.
struct MidpointParams : TerrainParamSet
{
    float m_featureSize;
    float m_roughness;
    bool m_useControlPoints;

    void ApplyToOverride(TerrainProfileGenerator* generator);
    void CopyFromOverride(TerrainParamSet* other);
    TerrainParamSet* CloneOverride();
};

// Control-point plateaus: the transition mode, control points per unit of width, the share of
// raised points, the transition shape, and whether the user points are used.
struct ControlCurveParams : TerrainParamSet
{
    int32_t m_mode;
    float m_frequency;
    float m_raisedShare;
    float m_shape;
    bool m_useUserPoints;

    void ApplyToOverride(TerrainProfileGenerator* generator);
    void CopyFromOverride(TerrainParamSet* other);
    TerrainParamSet* CloneOverride();
};

// The random slope walk: feature length per unit of width, steepness, margin.
struct AngleWalkParams : TerrainParamSet
{
    float m_featureLength;
    float m_steepness;
    float m_margin;

    void ApplyToOverride(TerrainProfileGenerator* generator);
    void CopyFromOverride(TerrainParamSet* other);
    TerrainParamSet* CloneOverride();
};

// A point of the generator's hand-placed list, in world coordinates.
struct TerrainControlPoint : rt::Object
{
    float m_x;
    float m_y;

    void Ctor(float x, float y)
    {
        m_x = x;
        m_y = y;
    }
};

// The built-in presets: five categories (octave noise, midpoint, control curve, angle walk, and an
// empty fifth), built once on first use.
struct TerrainParamPresets
{
    static constexpr int32_t kCategoryCount = 5;
    static inline rt::Array<rt::Array<TerrainParamSet*>*>* s_table = nullptr;

    // The category's presets; a category outside the table raises IndexOutOfRangeException.
    static rt::Array<TerrainParamSet*>* GetPresets(int32_t category);
    // A clone (without name) of the category's first preset.
    static TerrainParamSet* GetDefault(int32_t category);
};

void RegisterTerrainParamClasses(rt::Image* image);
