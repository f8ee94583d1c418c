// The procedural profile of a terrain: a rotated rectangle in the terrain's plane filled with a row
// of evenly spaced points whose heights blend four generators (octave noise, midpoint displacement,
// control-point plateaus and a random slope walk). The points replace the terrain nodes inside the
// rectangle (or all of them), or join the nearer end of the terrain when none lie inside; smoothing
// and a height-driven choice of edge styles work on the covered nodes.
//
// The generator reaches the terrain through `TerrainProfileTarget`: its node positions (in the
// terrain's plane, where the rectangle lives), node styles and style count, the node replacement and
// the rebuild sequence of the terrain mesh builder.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "game/terrain/TerrainMeshBuilder.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct AngleWalkParams;
struct ControlCurveParams;
struct MidpointParams;
struct OctaveNoiseParams;
struct TerrainControlPoint;
struct TerrainMeshBuilder;

// What the generator reads and changes of the terrain it shapes.
class TerrainProfileTarget
{
public:
    virtual int32_t GetNodeCount() = 0;
    virtual TorvoEngine::Vector2 GetNodePosition(int32_t index) = 0;
    virtual void SetNodePosition(int32_t index, TorvoEngine::Vector2 position) = 0;
    virtual void SetNodeStyle(int32_t index, int32_t style) = 0;
    virtual int32_t GetStyleCount() = 0;
    // Nodes first..last (inclusive) give way to one new node per point (last = first - 1 inserts).
    virtual void ReplaceNodes(rt::Array<TorvoEngine::Vector2>* points, int32_t first, int32_t last) = 0;
    virtual void SetClosed(bool closed) = 0;
    // Node validation, bounds, materials and meshes, in this order.
    virtual void RebuildAll() = 0;
    // Materials and meshes only.
    virtual void RebuildLooks() = 0;

protected:
    ~TerrainProfileTarget() = default;
};

struct TerrainProfileGenerator : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kGeneratorCount = 4;
    // The terrain's node limit: longer profiles are refused before anything is built.
    static constexpr int32_t kMaxPoints = TerrainSettings::kMaxNodes;
    // The walk's steepest angle in degrees, and the walk limit of the band it keeps to.
    static constexpr float kMaxWalkAngle = 80.0f;
    static constexpr float kWalkLimit = TerrainSettings::kWalkLimit;

    bool m_replaceAll;
    float m_step;
    TorvoEngine::Vector2 m_position;
    TorvoEngine::Vector2 m_size;
    float m_angle;
    OctaveNoiseParams* m_noisePreset;
    ControlCurveParams* m_controlPointPreset;
    MidpointParams* m_displacementPreset;
    AngleWalkParams* m_walkPreset;
    rt::List<TerrainControlPoint*>* m_userPoints;
    rt::Array<float>* m_weights;
    int32_t m_smoothingPasses;
    int32_t m_steepStyle;
    float m_steepAngle;
    rt::Dictionary<int32_t, float>* m_styleWeights;
    TerrainMeshBuilder* m_terrain;

    void Ctor();

    // round-half-even(width / step) + 1.
    int32_t GetPointCount();
    TorvoEngine::Vector2 LocalToWorld(TorvoEngine::Vector2 local);
    TorvoEngine::Vector2 WorldToLocal(TorvoEngine::Vector2 world);
    TorvoEngine::Rect GetLocalRect();
    // The images of (-w/2, -h/2), (-w/2, h/2), (w/2, h/2), (w/2, -h/2): clockwise.
    rt::Array<TorvoEngine::Vector2>* GetCorners();
    TorvoEngine::Rect GetBounds();
    // Keeps width and height positive and every user point inside the rectangle.
    void ClampToBounds();

    // The profile points, or null (with one log line) when the step, the point count or the
    // displacement's feature size cannot give a profile.
    rt::Array<TorvoEngine::Vector2>* BuildProfile();
    // Builds the profile and writes it into the terrain, which is then an open curve and rebuilt. A
    // refused profile leaves the terrain as it was.
    void Generate(TerrainProfileTarget& terrain);
    void ApplyPoints(TerrainProfileTarget& terrain, rt::Array<TorvoEngine::Vector2>* points, bool replaceAll);
    // {first, last}: the first and last terrain nodes in the rectangle (by inside test or by the
    // first crossing segment from either end); -2 in a slot that finds none.
    rt::Array<int32_t>* GetCoveredRange(TerrainProfileTarget& terrain);
    void Smooth(TerrainProfileTarget& terrain);
    void AssignTextures(TerrainProfileTarget& terrain);
    // The script-facing forms over the terrain component this generator shapes (NullReferenceException
    // without one).
    // The cached terrain component, looked up on the same game object when the cache is empty or its
    // component was destroyed.
    TerrainMeshBuilder* GetTerrain();
    void GenerateTerrain();
    void SmoothTerrain();
    void AssignTerrainTextures();

    // The four generators over N samples, into `scratch`; each returns whether its values may be
    // normalised. The walk also reports each step's angle when `angles` is given.
    bool FillOctaveNoise(rt::Array<float>* scratch);
    bool FillMidpoint(rt::Array<float>* scratch);
    bool FillControlPoints(rt::Array<float>* scratch);
    bool FillAngleWalk(rt::Array<float>* scratch, rt::Array<float>* angles);
    // Points (t, value) in 0..1: the user points mapped into the rectangle `rect` (when
    // `useUserPoints`), then random ones up to max(count, 2), raised with probability `share`.
    rt::List<TorvoEngine::Vector2>* BuildControlPoints(int32_t count, bool useUserPoints, float share,
                                                       TorvoEngine::Rect rect);

    // Rescales the values to 0..1 and returns max - min; a constant (or empty) array stays and the
    // result is the smallest positive float.
    static float Normalize(rt::Array<float>* values);

    static void RegisterClass(rt::Image* image);
};
