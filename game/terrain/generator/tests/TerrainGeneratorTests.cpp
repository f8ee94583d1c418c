// The terrain generator: stage parameter sets and presets, the noise lines, the control-point
// profile and polygon helpers, and the profile generator writing into a terrain's node list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/tests/GameTestNative.h"
#include "game/terrain/generator/ControlPointProfile.h"
#include "game/terrain/generator/NoiseLines.h"
#include "game/terrain/TerrainGeometry.h"
#include "game/terrain/generator/TerrainParams.h"
#include "game/terrain/generator/TerrainProfileGenerator.h"
#include "platform/runtime/Corlib.h"

namespace terrain_generator_tests
{
using TorvoEngine::Vector2;

// Runs the body and turns its outcome into a string, so a test can compare exception classes with
// EXPECT_EQ. Only managed exceptions are caught; a C++ exception of another type passes through
// and fails the test.
template <class F> std::string ExceptionOf(F&& body)
{
    try
    {
        body();
    }
    catch (const rt::ManagedException& e)
    {
        return rt::ClassGetName(e.GetClass());
    }
    // A body that returns normally gives "none", which differs from the expected class names, so a
    // missing throw shows up as a readable mismatch.
    return "none";
}

// Builds a managed array, the form that ReplaceNodes and the polygon helpers take. An empty vector
// gives an array of length 0, which the polygon tests use as a bad polygon.
rt::Array<Vector2>* Points(const std::vector<Vector2>& points)
{
    auto* array = rt::NewArray<Vector2>(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = points[i];
    return array;
}
// The managed list counterpart of Points. It keeps the given order, which the control-point test
// needs in order to hand over points not sorted by x.
rt::List<Vector2>* PointList(const std::vector<Vector2>& points)
{
    auto* list = rt::NewObject<rt::List<Vector2>>();
    for (const Vector2& p : points)
        list->Add(p);
    return list;
}

// A terrain node list with the mesh builder's replacement rule (refused past 8192 nodes), recording
// what the generator asks of it.
class NodeList final : public TerrainProfileTarget
{
public:
    // One terrain node as the tests see it. Nodes made by the constructor or by ReplaceNodes start
    // with style 0; only SetNodeStyle changes that.
    struct Node
    {
        Vector2 position;
        int32_t style;
    };
    std::vector<Node> nodes;
    int32_t styleCount = 0;
    // Starts true, so finding it false later proves that the generator called SetClosed(false).
    bool closed = true;
    int rebuildAll = 0;
    int rebuildLooks = 0;
    // The {first, last} pair of each ReplaceNodes call, in call order. A pair with last = first -
    // 1 is an insertion before node `first`.
    std::vector<std::pair<int32_t, int32_t>> replacedRanges;

    explicit NodeList(const std::vector<Vector2>& positions = {})
    {
        for (const Vector2& p : positions)
            nodes.push_back({p, 0});
    }
    int32_t GetNodeCount() override { return static_cast<int32_t>(nodes.size()); }
    // The accessors use at(), so an index out of range throws std::out_of_range and fails the test
    // instead of touching memory beyond the nodes.
    Vector2 GetNodePosition(int32_t index) override { return nodes.at(index).position; }
    void SetNodePosition(int32_t index, Vector2 position) override { nodes.at(index).position = position; }
    void SetNodeStyle(int32_t index, int32_t style) override { nodes.at(index).style = style; }
    int32_t GetStyleCount() override { return styleCount; }
    void ReplaceNodes(rt::Array<Vector2>* points, int32_t first, int32_t last) override
    {
        // Recorded before the limit check, so a refused replacement leaves a pair here too. An
        // empty list therefore means the call was never made, not that it was turned down.
        replacedRanges.push_back({first, last});
        const int32_t count = GetNodeCount();
        // The node count after the replacement: the old count, less the last - first + 1 removed
        // nodes, plus the new points. Replacing 0..2 of 3 nodes by 201 points gives 3 + 0 + 201 -
        // 2 - 1 = 201.
        if (count + first + points->Length() - last - 1 > 8192)
            return;
        // With last = first - 1 both iterators are equal and nothing is erased. {2, 1} on two
        // nodes thus removes none and the points are appended at index 2.
        nodes.erase(nodes.begin() + first, nodes.begin() + (last + 1));
        int32_t at = first;
        // The position moves on with each point, which keeps the points in order. begin() is taken
        // anew each time because an insertion can reallocate the vector.
        for (const Vector2& p : *points)
            nodes.insert(nodes.begin() + at++, Node{p, 0});
    }
    void SetClosed(bool value) override { closed = value; }
    void RebuildAll() override { ++rebuildAll; }
    void RebuildLooks() override { ++rebuildLooks; }
    // Returns a copy of the positions, so a run's result outlives its NodeList and can be compared
    // with later runs.
    std::vector<Vector2> Positions() const
    {
        std::vector<Vector2> out;
        for (const Node& n : nodes)
            out.push_back(n.position);
        return out;
    }
};

// Compares exactly, without a tolerance: runs under one seed must agree in each coordinate. A NaN
// coordinate counts as different, even from itself.
bool SamePositions(const std::vector<Vector2>& a, const std::vector<Vector2>& b)
{
    // Must come first, since the loop indexes `b` by the length of `a`.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

class TerrainGeneratorTest : public testing::Test
{
protected:
    // Each test starts from a reset engine, an empty log and the same random seed. The log is
    // cleared after the reset so that lines written during it are not counted by the tests that
    // expect an exact number of log lines.
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::LogLines().clear();
        TorvoEngine::Random::InitState(1234);
    }
    void TearDown() override { gametest::ResetEngine(); }
    // Makes a new component on each call. Loops call it once per case so that weights, sizes and
    // preset values set for one case do not carry over to the next.
    TerrainProfileGenerator* Generator()
    {
        auto* generator = gametest::Create<TerrainProfileGenerator>();
        return generator;
    }
};

// --- parameter sets and presets ---------------------------------------------------------------------

TEST_F(TerrainGeneratorTest, PresetTableHoldsTheStageValues)
{
    // One expected preset: its category, its place in that category and its values. The number of
    // values differs by class, hence a vector.
    struct Row
    {
        int category, index;
        std::vector<float> values; // field values in field order (ints and bools as numbers)
    };
    // The 3 + 3 + 3 + 2 rows match the first four sizes below, so the values of each preset
    // counted there are compared.
    const Row rows[] = {
        {0, 0, {3, 0.02f, 0.3f}},
        {0, 1, {11, 0.001f, 0.51f}},
        {0, 2, {2, 0.117f, 0.155f}},
        {1, 0, {0.025f, 0.082f, 0}},
        {1, 1, {0.001f, 0.709f, 0}},
        {1, 2, {0.084f, 0.327f, 0}},
        {2, 0, {1, 0.025f, 0.755f, 0.21f, 0}},
        {2, 1, {2, 0.012f, 0.664f, 0.21f, 0}},
        {2, 2, {1, 0.037f, 0.237f, 0.21f, 0}},
        {3, 0, {56.0f, 0.5f, 0.855f}},
        {3, 1, {39.0f, 0.269f, 2.0f}},
    };
    // The preset count by category. The last entry expects an existing category with an empty
    // array, unlike index 5 further down, which throws.
    const int sizes[] = {3, 3, 3, 2, 0};
    for (int c = 0; c < TerrainParamPresets::kCategoryCount; ++c)
        EXPECT_EQ(TerrainParamPresets::GetPresets(c)->Length(), sizes[c]) << c;
    for (const Row& r : rows)
    {
        TerrainParamSet* set = (*TerrainParamPresets::GetPresets(r.category))[r.index];
        std::vector<float> got;
        // As gives null for a set of another class, so the chain picks the field list by the set's
        // actual class. A set of none of the four classes leaves `got` empty and fails the
        // comparison below.
        if (auto* o = rt::As<OctaveNoiseParams>(set))
            got = {float(o->m_octaves), o->m_frequency, o->m_persistence};
        else if (auto* m = rt::As<MidpointParams>(set))
            got = {m->m_featureSize, m->m_roughness, float(m->m_useControlPoints)};
        else if (auto* cc = rt::As<ControlCurveParams>(set))
            got = {float(cc->m_mode), cc->m_frequency, cc->m_raisedShare, cc->m_shape,
                   float(cc->m_useUserPoints)};
        else if (auto* w = rt::As<AngleWalkParams>(set))
            got = {w->m_featureLength, w->m_steepness, w->m_margin};
        // Exact float comparison is possible because the values are only stored and read back,
        // with no arithmetic in between.
        EXPECT_EQ(got, r.values) << r.category << "/" << r.index;
        EXPECT_NE(set->m_name, nullptr) << r.category << "/" << r.index;
    }
    const auto name = [](int c, int i)
    { return rt::StringToUtf8((*TerrainParamPresets::GetPresets(c))[i]->m_name); };
    // Presets at the same index share a name across categories, while the two indices compared
    // within category 0 have different names.
    EXPECT_EQ(name(0, 0), name(2, 0));
    EXPECT_EQ(name(0, 0), name(3, 0));
    EXPECT_EQ(name(0, 1), name(1, 1));
    EXPECT_NE(name(0, 0), name(0, 1));
    // The indices just past the end and just below zero both have to raise the managed exception.
    EXPECT_EQ(ExceptionOf([] { TerrainParamPresets::GetPresets(5); }), "IndexOutOfRangeException");
    EXPECT_EQ(ExceptionOf([] { TerrainParamPresets::GetPresets(-1); }), "IndexOutOfRangeException");
}

TEST_F(TerrainGeneratorTest, CloneCopyAndApplyKeepTheNameAndTheClass)
{
    // A clone of a named preset has the preset's values and no name; the table keeps its own set.
    auto* preset = rt::Cast<OctaveNoiseParams>((*TerrainParamPresets::GetPresets(0))[1]);
    auto* clone = rt::Cast<OctaveNoiseParams>(preset->Clone());
    // Stops the test if the clone is the preset itself, because the writes to `clone` below would
    // then change the shared table that other tests read.
    ASSERT_NE(clone, preset);
    EXPECT_EQ(clone->m_name, nullptr);
    EXPECT_EQ(clone->m_octaves, 11);
    EXPECT_FLOAT_EQ(clone->m_persistence, 0.51f);
    auto* fresh = rt::NewObject<AngleWalkParams>();
    EXPECT_EQ(fresh->m_featureLength, 0.0f) << "a new set is all zero";

    // CopyFrom takes the fields, never the name, and only from a set of the same class.
    clone->m_name = rt::StringNew("mine");
    clone->CopyFrom((*TerrainParamPresets::GetPresets(0))[2]);
    EXPECT_EQ(rt::StringToUtf8(clone->m_name), "mine");
    EXPECT_EQ(clone->m_octaves, 2);
    // The clone holds octave noise values and the default of category 1 is a midpoint set, so the
    // copy must be refused with a cast exception instead of mixing fields.
    EXPECT_EQ(ExceptionOf([clone] { clone->CopyFrom(TerrainParamPresets::GetDefault(1)); }),
              "InvalidCastException");
    EXPECT_EQ(
        ExceptionOf([] { TerrainParamPresets::GetDefault(3)->CopyFrom(TerrainParamPresets::GetDefault(2)); }),
        "InvalidCastException");

    // The generator starts from clones of the first presets; ApplyTo overwrites the stage's set in place.
    TerrainProfileGenerator* generator = Generator();
    // These values are those of the index 0 rows in the preset table test: 3 octaves, roughness
    // 0.082, raised share 0.755 and feature length 56. The null name shows that the generator
    // holds a clone, not the named preset.
    EXPECT_EQ(generator->m_noisePreset->m_octaves, 3);
    EXPECT_EQ(generator->m_noisePreset->m_name, nullptr);
    EXPECT_FLOAT_EQ(generator->m_displacementPreset->m_roughness, 0.082f);
    EXPECT_FLOAT_EQ(generator->m_controlPointPreset->m_raisedShare, 0.755f);
    EXPECT_FLOAT_EQ(generator->m_walkPreset->m_featureLength, 56.0f);
    // Kept to compare the pointer after ApplyTo. If ApplyTo stored the preset itself, the
    // generator would share the table's set, and a later edit of the stage would change the
    // preset.
    MidpointParams* stage = generator->m_displacementPreset;
    (*TerrainParamPresets::GetPresets(1))[2]->ApplyTo(generator);
    EXPECT_EQ(generator->m_displacementPreset, stage);
    EXPECT_FLOAT_EQ(stage->m_featureSize, 0.084f);
    EXPECT_FLOAT_EQ(generator->m_noisePreset->m_frequency, 0.02f) << "other stages stay";
}

// --- noise lines -----------------------------------------------------------------------------------

TEST_F(TerrainGeneratorTest, OctaveLineShapesAndSamples)
{
    // The constructor arguments, then the resolution and amplitude expected for each octave.
    struct Case
    {
        int octaves, resolution;
        float amplitude, persistence;
        std::vector<int> resolutions;
        std::vector<float> amplitudes;
    };
    // Each octave doubles the resolution and multiplies the amplitude by the persistence: 4, 8, 16
    // with 1, 0.5, 0.25. Arguments that are too low are raised to one octave, resolution 2 and
    // amplitude 0.1, as the first and third cases show.
    const Case cases[] = {
        {0, 1, 0.0f, 0.5f, {2}, {0.1f}},
        {3, 4, 1.0f, 0.5f, {4, 8, 16}, {1.0f, 0.5f, 0.25f}},
        {-2, -7, -1.0f, 3.0f, {2}, {0.1f}},
        {2, 5, 2.0f, 0.25f, {5, 10}, {2.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        auto* line = rt::NewObject<OctaveNoiseLine>(c.octaves, c.resolution, c.amplitude, c.persistence);
        std::vector<int> resolutions;
        std::vector<float> amplitudes;
        for (NoiseOctave* o : *line->m_octaves)
        {
            resolutions.push_back(o->m_resolution);
            amplitudes.push_back(o->m_amplitude);
            EXPECT_EQ(o->m_values->Length(), o->m_resolution);
        }
        EXPECT_EQ(resolutions, c.resolutions) << c.octaves << "," << c.resolution;
        // Exact comparison works here because the persistence values that take effect are 0.5 and
        // 0.25, powers of two, which scale a float without rounding.
        EXPECT_EQ(amplitudes, c.amplitudes) << c.octaves << "," << c.resolution;
        // The random values are drawn here, between 0 and the octave's own amplitude, so finer
        // octaves add smaller changes.
        line->Randomize();
        for (NoiseOctave* o : *line->m_octaves)
            for (float v : *o->m_values)
            {
                EXPECT_GE(v, 0.0f);
                EXPECT_LE(v, o->m_amplitude);
            }
    }
    // A line too fine to hold stops adding octaves at the resolution limit.
    auto* fine = rt::NewObject<OctaveNoiseLine>(40, OctaveNoiseLine::kMaxResolution / 2, 1.0f, 0.5f);
    EXPECT_EQ(fine->m_octaves->Length(), 2);
    // The log has not been cleared since SetUp, so a count of 1 also shows that the four cases
    // above logged nothing.
    EXPECT_EQ(gametest::LogLines().size(), 1u);

    // One octave of three values: the ends, the middle, the cosine blend between, and t outside 0..1.
    auto* octave = rt::NewObject<NoiseOctave>(3, 1.0f);
    (*octave->m_values)[0] = 0.2f;
    (*octave->m_values)[1] = 1.0f;
    (*octave->m_values)[2] = 0.4f;
    // Three values span two intervals, so t maps to position 2t. At 0.25 the position is 0.5,
    // halfway from 0.2 to 1.0, which gives 0.6.
    const std::pair<float, float> samples[] = {{0.0f, 0.2f}, {0.5f, 1.0f}, {1.0f, 0.4f}, {0.25f, 0.6f}};
    for (auto [t, expected] : samples)
        EXPECT_NEAR(octave->Sample(t), expected, 1e-6f) << t;
    // Tells the cosine blend from a linear one, which agree at the halfway point. Position 0.25
    // has the weight (1 - cos(45 degrees)) / 2 = 0.146, so the result is about 0.317; a linear
    // blend would give 0.4.
    EXPECT_NEAR(octave->Sample(0.125f), 0.2f + 0.8f * (1.0f - std::cos(0.25f * 3.1415927f)) * 0.5f, 1e-6f);
    // NaN is tried as well because it compares false with both bounds, so a check written only as
    // "below 0 or above 1" would let it through to the indexing.
    for (float t : {-0.01f, 1.01f, NAN})
        EXPECT_EQ(ExceptionOf([octave, t] { octave->Sample(t); }), "IndexOutOfRangeException") << t;
}

TEST_F(TerrainGeneratorTest, MidpointLineSeedsFixedPointsAndShrinkingDisplacement)
{
    struct Case
    {
        int size, step;
        int length, actualStep;
    };
    // The length grows to a power of two plus one, so 10 becomes 17, while 17, 9 and 2 already fit
    // and a size of 1 stays. The step becomes a power of two (6 to 8, 3 to 4) between 1 and length
    // - 1, so 100 becomes 16 and 0 becomes 1.
    const Case shapes[] = {{10, 4, 17, 4}, {17, 6, 17, 8}, {17, 100, 17, 16}, {17, 0, 17, 1},
                           {2, 1, 2, 1},   {1, 5, 1, 1},   {9, 3, 9, 4}};
    for (const Case& c : shapes)
    {
        auto* line = rt::NewObject<MidpointDisplacementLine>(c.size, c.step, nullptr, 0.5f);
        EXPECT_EQ(line->get_Length(), c.length) << c.size << "," << c.step;
        EXPECT_EQ(line->m_step, c.actualStep) << c.size << "," << c.step;
        line->Generate(); // a line of one value ends too
    }

    // Size 10, step 4: seeds at 0, 4, 8, 12 and 16 in 0.05..0.95; each midpoint lies within half the
    // pass's displacement of its ends' mean, the displacement shrinking by 2^lerp(-2, -0.5, r).
    const float roughness = 0.4f;
    auto* line = rt::NewObject<MidpointDisplacementLine>(10, 4, nullptr, roughness);
    line->Generate();
    for (int i = 0; i < 17; i += 4)
    {
        EXPECT_GE(line->Get(i), 0.05f) << i;
        EXPECT_LE(line->Get(i), 0.95f) << i;
    }
    // With roughness 0.4 the factor is 2^(-2 + 0.6) = 2^-1.4, about 0.379.
    const float g = std::pow(2.0f, -2.0f + 1.5f * roughness);
    // Starts at 0.9, the width of the seed range 0.05..0.95. It is multiplied before each pass is
    // checked, so the first pass has about 0.341 and the second about 0.129.
    float h = 0.9f;
    // `a` is the distance between the two ends of a pass. At 4 the midpoints are 2, 6, 10 and 14,
    // at 2 they are the odd indices; at 1 there is no value left between the ends, so the loop
    // stops.
    for (int a = 4; a >= 2; a /= 2)
    {
        h *= g;
        for (int i = 0; i + a < 17; i += a)
        {
            const float mean = (line->Get(i) + line->Get(i + a)) * 0.5f;
            // Half the displacement is the largest distance allowed to either side of the mean:
            // about 0.17 in the first pass and 0.065 in the second. The small extra term covers
            // float rounding.
            EXPECT_LE(std::fabs(line->Get(i + a / 2) - mean), h * 0.5f + 1e-6f) << a << "/" << i;
        }
    }

    // Step 1: every value is a seed.
    auto* seeds = rt::NewObject<MidpointDisplacementLine>(9, 1, nullptr, 1.0f);
    seeds->Generate();
    for (int i = 0; i < seeds->get_Length(); ++i)
        EXPECT_TRUE(seeds->Get(i) >= 0.05f && seeds->Get(i) <= 0.95f) << i;

    // A fixed point (0.5, 0.2) with size 17 and step 4 sets value 8; one past the end is an index error.
    auto* fixed =
        rt::NewObject<MidpointDisplacementLine>(17, 4, PointList({{0.5f, 0.2f}, {1.0f, 0.7f}}), 0.5f);
    fixed->Generate();
    // A fixed point's x scales to the last index: 0.5 * 16 = 8 and 1.0 * 16 = 16. Both are
    // multiples of the step 4, so they fall on seeds and the midpoint passes leave them alone.
    EXPECT_FLOAT_EQ(fixed->Get(8), 0.2f);
    EXPECT_FLOAT_EQ(fixed->Get(16), 0.7f);
    // x = 1.2 scales to about 19, past the last index 16. The line is built outside ExceptionOf
    // because the constructor accepts the point; the exception comes from Generate.
    auto* outside = rt::NewObject<MidpointDisplacementLine>(17, 4, PointList({{1.2f, 0.2f}}), 0.5f);
    EXPECT_EQ(ExceptionOf([outside] { outside->Generate(); }), "IndexOutOfRangeException");
}

// --- control-point profile and polygon helpers -------------------------------------------------------

TEST_F(TerrainGeneratorTest, ControlPointProfileGapsAndTransitions)
{
    // One point (0.5, 1), linear with shape 1: both end gaps are 0.5 deep and shape to depth 0.
    auto* one = rt::NewObject<ControlPointProfile>(PointList({{0.5f, 1.0f}}), 0, 1.0f);
    // There is one gap more than there are points: one before the first point, one between each
    // neighbouring pair and one after the last. The check stops the test before the items are
    // indexed.
    ASSERT_EQ(one->m_gaps->get_Count(), 2);
    EXPECT_EQ(one->m_gaps->get_Item(0).x, 0.0f);
    EXPECT_EQ(one->m_gaps->get_Item(0).y, 0.0f);
    EXPECT_EQ(one->m_gaps->get_Item(1).x, 1.0f);
    EXPECT_EQ(one->m_gaps->get_Item(1).y, 0.0f);
    // The height runs straight from the gap at (0, 0) up to the point at (0.5, 1) and down again
    // to (1, 0), so t = 0.25 and t = 0.75 both give 0.5.
    const std::pair<float, float> linear[] = {
        {0.5f, 1.0f}, {0.25f, 0.5f}, {0.0f, 0.0f}, {0.75f, 0.5f}, {1.0f, 0.0f}};
    for (auto [t, v] : linear)
        EXPECT_FLOAT_EQ(one->Evaluate(t), v) << t;

    // Points given out of order are sorted by x; the inner gap's depth follows the widest gap.
    auto* two = rt::NewObject<ControlPointProfile>(PointList({{0.8f, 0.6f}, {0.2f, 1.0f}}), 0, 0.25f);
    EXPECT_FLOAT_EQ(two->m_points->get_Item(0).x, 0.2f);
    ASSERT_EQ(two->m_gaps->get_Count(), 3);
    // The inner gap sits midway between its neighbours, (0.2 + 0.8) / 2 = 0.5, while the end gaps
    // sit at 0 and 1.
    EXPECT_FLOAT_EQ(two->m_gaps->get_Item(1).x, 0.5f);
    // Gap ys -0.2, -0.3, -0.2: the deepest is -0.3; depths (1/3)*1, 0, (1/3)*0.6, times shape*2 = 0.5.
    EXPECT_NEAR(two->m_gaps->get_Item(0).y, 1.0f / 6.0f, 1e-6f);
    // The widest gap goes down to 0. An end gap counts its full width of 0.2 and the inner one
    // half of its 0.6, so the ends keep (0.3 - 0.2) / 0.3 = 1/3 of the height of the point beside
    // them before the shape factor of 0.5 applies.
    EXPECT_NEAR(two->m_gaps->get_Item(1).y, 0.0f, 1e-6f);
    EXPECT_NEAR(two->m_gaps->get_Item(2).y, 0.1f, 1e-6f);

    // Quadratic with shape 1 reaches the plateau once g passes 0.25; the sine ease runs from the
    // gap's depth to the plateau.
    auto* quad = rt::NewObject<ControlPointProfile>(PointList({{0.5f, 1.0f}}), 2, 1.0f);
    EXPECT_FLOAT_EQ(quad->Evaluate(0.5f * 0.26f), 1.0f);
    // Here g is 0.2, or 0.8 of the way to the plateau at 0.25, and 0.8 squared is 0.64.
    EXPECT_NEAR(quad->Evaluate(0.5f * 0.2f), 0.64f, 1e-5f);
    auto* sine = rt::NewObject<ControlPointProfile>(PointList({{0.5f, 1.0f}}), 1, 0.5f);
    // The start is compared with the gap's own stored depth, so this checks where the ease begins
    // without fixing the number.
    EXPECT_NEAR(sine->Evaluate(0.0f), sine->m_gaps->get_Item(0).y, 1e-6f);
    EXPECT_NEAR(sine->Evaluate(0.5f), 1.0f, 1e-6f);
    // A mode other than the ones handled evaluates to 0 and does not throw.
    auto* other = rt::NewObject<ControlPointProfile>(PointList({{0.5f, 1.0f}}), 7, 0.5f);
    EXPECT_EQ(other->Evaluate(0.3f), 0.0f);

    EXPECT_EQ(ExceptionOf([] { rt::NewObject<ControlPointProfile>(PointList({}), 0, 0.5f); }),
              "IndexOutOfRangeException");
}

TEST_F(TerrainGeneratorTest, PolygonTestsAndShareOrder)
{
    // The unit square, clockwise.
    rt::Array<Vector2>* square = Points({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // The border counts as inside: a point on the right edge and the corner at the origin are both
    // accepted.
    const std::pair<Vector2, bool> inside[] = {{{0.5f, 0.5f}, true},
                                               {{1.0f, 0.5f}, true},
                                               {{0.0f, 0.0f}, true},
                                               {{1.5f, 0.5f}, false},
                                               {{0.5f, -0.1f}, false}};
    for (auto [p, in] : inside)
        EXPECT_EQ(TerrainGeometry::IsInsidePolygon(square, p), in) << p.x << "," << p.y;
    struct Segment
    {
        Vector2 a, b;
        bool crosses;
    };
    // Only a meeting with an edge counts as crossing. A segment wholly inside the square gives
    // false, so a caller that wants to know about overlap has to test the points as well.
    const Segment segments[] = {{{-1, 0.5f}, {0.5f, 0.5f}, true},
                                {{0.2f, 0.2f}, {0.8f, 0.8f}, false},
                                {{-1, 2}, {2, 2}, false},
                                {{0.5f, -1}, {0.5f, 2}, true}};
    for (const Segment& s : segments)
        EXPECT_EQ(TerrainGeometry::PolygonCrossesSegment(square, s.a, s.b), s.crosses)
            << s.a.x << "," << s.a.y;
    EXPECT_EQ(ExceptionOf(
                  [] {
                      TerrainGeometry::IsInsidePolygon(Points({}), {0, 0});
                  }),
              "IndexOutOfRangeException");
    EXPECT_EQ(ExceptionOf(
                  [] {
                      TerrainGeometry::PolygonCrossesSegment(Points({}), {0, 0}, {1, 1});
                  }),
              "IndexOutOfRangeException");

    // Starts at (5, 5) so that the parallel case, where both directions are (1, 1), shows that the
    // output is set to (0, 0) and not left alone.
    Vector2 at{5, 5};
    EXPECT_FALSE(TerrainGeometry::LineIntersection(&at, {0, 0}, {1, 1}, {0, 1}, {1, 2}));
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.y, 0.0f);
    // The two diagonals of a square of side 2 meet in its centre, (1, 1).
    EXPECT_TRUE(TerrainGeometry::LineIntersection(&at, {0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_FLOAT_EQ(at.x, 1.0f);
    EXPECT_FLOAT_EQ(at.y, 1.0f);
    // x1 * y2 - y1 * x2 = 1 * 4 - 2 * 3 = -2. The sign depends on the order of the arguments.
    EXPECT_FLOAT_EQ(TerrainGeometry::Cross({1, 2}, {3, 4}), -2.0f);
    const Vector2 up = TerrainGeometry::DirectionFromAngle(90.0f);
    EXPECT_NEAR(up.x, 0.0f, 1e-6f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
    // 1 + (3 - 1) * 1.5 = 4: the factor may go past 1 and the result past the end value.
    EXPECT_FLOAT_EQ(TerrainGeometry::LerpUnclamped(1.0f, 3.0f, 1.5f), 4.0f);
    // Check hands back the pointer it was given when the condition holds and raises
    // NullReferenceException otherwise, even for a pointer that is not null.
    EXPECT_EQ(TerrainGeometry::Check(square, true), square);
    EXPECT_EQ(ExceptionOf([square] { TerrainGeometry::Check(square, false); }), "NullReferenceException");

    // Orders by share, lowest first. The keys passed below are always 1 and 2, so the result 0 for
    // equal shares shows that the key does not break a tie.
    StyleShareComparer comparer{};
    const struct
    {
        float a, b;
        int result;
    } shares[] = {{0.2f, 0.5f, -1}, {0.5f, 0.2f, 1}, {0.5f, 0.5f, 0}};
    for (const auto& s : shares)
        EXPECT_EQ(comparer.Compare({1, s.a}, {2, s.b}), s.result) << s.a << " vs " << s.b;

    // The eleven build switches: only the outline check is on.
    const bool switches[] = {TerrainGeometry::ChecksOutline(),     TerrainGeometry::DrawsControlPoints(),
                             TerrainGeometry::DrawsGaps(),         TerrainGeometry::DrawsProfile(),
                             TerrainGeometry::DrawsOutline(),      TerrainGeometry::DrawsColliderBand(),
                             TerrainGeometry::DrawsEdgeStrip(),    TerrainGeometry::LogsProfile(),
                             TerrainGeometry::LogsStyleShares(),   TerrainGeometry::LogsTimings(),
                             TerrainGeometry::KeepsScratchData()};
    // One switch on in total, together with the next check that it is the first, means that the
    // other ten are off.
    EXPECT_EQ(std::count(std::begin(switches), std::end(switches), true), 1);
    EXPECT_TRUE(switches[0]);
}

// --- the profile generator -------------------------------------------------------------------------

TEST_F(TerrainGeneratorTest, PointCountAndFrame)
{
    TerrainProfileGenerator* generator = Generator();
    // Halves round to the even neighbour: 10 / 4 = 2.5 gives 2 + 1 = 3, while 7 / 2 = 3.5 gives 4
    // + 1 = 5. In the last row the quotient is far beyond an int32; the count stays at the largest
    // int32 and does not wrap to a negative number.
    const struct
    {
        float width, step;
        int count;
    } counts[] = {{100, 0.5f, 201}, {10, 4, 3}, {10, 0.8f, 13}, {3, 2, 3},
                  {7, 2, 5},        {1, 4, 1},  {100, 3, 34},   {1e30f, 1e-30f, 2147483647}};
    for (const auto& c : counts)
    {
        generator->m_size.x = c.width;
        generator->m_step = c.step;
        EXPECT_EQ(generator->GetPointCount(), c.count) << c.width << "/" << c.step;
    }

    // A rectangle of 20 x 10 at (5, 3), turned by 90 degrees: corners clockwise from the local
    // bottom left, and local and world frames inverse to each other.
    generator->m_size = {20, 10};
    generator->m_position = {5, 3};
    generator->m_angle = 90.0f;
    rt::Array<Vector2>& c = *generator->GetCorners();
    // A turn by 90 degrees maps (x, y) to (-y, x). The local corner (-10, -5) becomes (5, -10),
    // and adding the position (5, 3) gives (10, -7).
    const Vector2 expected[] = {{10, -7}, {0, -7}, {0, 13}, {10, 13}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(c[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(c[i].y, expected[i].y, 1e-5f) << i;
    }
    // The box around the turned corners, x 0..10 and y -7..13. Width and height have changed
    // places compared with the rectangle's own 20 x 10.
    const TorvoEngine::Rect bounds = generator->GetBounds();
    EXPECT_NEAR(bounds.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.y, -7.0f, 1e-5f);
    EXPECT_NEAR(bounds.width, 10.0f, 1e-5f);
    EXPECT_NEAR(bounds.height, 20.0f, 1e-5f);
    // The two coordinates differ in size and sign, so a swapped axis or a turn in the wrong
    // direction would not cancel out.
    const Vector2 back = generator->WorldToLocal(generator->LocalToWorld({3, -2}));
    EXPECT_NEAR(back.x, 3.0f, 1e-5f);
    EXPECT_NEAR(back.y, -2.0f, 1e-5f);

    // Clamping keeps the size positive and the user points inside.
    generator->m_size = {0, -3};
    generator->m_userPoints->Add(rt::NewObject<TerrainControlPoint>(100.0f, 3.0f));
    generator->ClampToBounds();
    EXPECT_GT(generator->m_size.x, 0.0f);
    EXPECT_GT(generator->m_size.y, 0.0f);
    EXPECT_NEAR(generator->m_userPoints->get_Item(0)->m_x, 5.0f, 1e-4f);
    EXPECT_NEAR(generator->m_userPoints->get_Item(0)->m_y, 3.0f, 1e-4f);
}

// Without weights every height is 0.5: the profile is the middle line of the rectangle, written over
// all nodes of the terrain, which is then open and rebuilt.
TEST_F(TerrainGeneratorTest, UnweightedProfileIsTheMiddleLine)
{
    TerrainProfileGenerator* generator = Generator();
    generator->m_size = {100, 40};
    generator->m_position = {10, 20};
    generator->m_angle = 30.0f;
    NodeList terrain({{0, 0}, {1, 0}, {2, 0}});
    generator->Generate(terrain);
    ASSERT_EQ(terrain.nodes.size(), 201u);
    EXPECT_EQ(terrain.replacedRanges, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}}));
    EXPECT_FALSE(terrain.closed);
    EXPECT_EQ(terrain.rebuildAll, 1);
    rt::Array<Vector2>& c = *generator->GetCorners();
    // The middle of the left edge, from the bottom left and top left corners. `end` is the same
    // for the right edge, with corner 3 at the bottom and 2 at the top.
    const Vector2 start{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2};
    const Vector2 end{(c[3].x + c[2].x) / 2, (c[3].y + c[2].y) / 2};
    // Takes nodes 0, 50, 100, 150 and 200, so both ends of the profile are among the samples.
    for (size_t k = 0; k < terrain.nodes.size(); k += 50)
    {
        const float t = static_cast<float>(k) / 200.0f;
        EXPECT_NEAR(terrain.nodes[k].position.x, start.x + (end.x - start.x) * t, 1e-3f) << k;
        EXPECT_NEAR(terrain.nodes[k].position.y, start.y + (end.y - start.y) * t, 1e-3f) << k;
    }
}

// A step, point count or feature size that cannot give a profile logs one line and keeps the nodes.
TEST_F(TerrainGeneratorTest, RefusedProfilesKeepTheNodes)
{
    struct Case
    {
        // Printed with a failed check, to tell which case of the loop it came from.
        const char* what;
        float width, step, featureSize;
        float weights[4];
    };
    // 0.2 / 0.5 = 0.4 rounds to 0 and leaves a single point, and 100 / 0.001 asks for about 100001
    // points, above the limit of 8192. The last case gives weight only to the displacement, so its
    // feature size matters.
    const Case cases[] = {
        {"step 0", 100, 0.0f, 0.025f, {1, 0, 0, 0}},
        {"negative step", 100, -0.5f, 0.025f, {1, 0, 0, 0}},
        {"NaN step", 100, NAN, 0.025f, {1, 0, 0, 0}},
        {"infinite step", 100, INFINITY, 0.025f, {1, 0, 0, 0}},
        {"one point", 0.2f, 0.5f, 0.025f, {1, 0, 0, 0}},
        {"more points than a terrain holds", 100, 0.001f, 0.025f, {1, 0, 0, 0}},
        {"displacement feature size 0", 100, 0.5f, 0.0f, {0, 1, 0, 0}},
    };
    for (const Case& c : cases)
    {
        TerrainProfileGenerator* generator = Generator();
        generator->m_size.x = c.width;
        generator->m_step = c.step;
        generator->m_displacementPreset->m_featureSize = c.featureSize;
        for (int j = 0; j < 4; ++j)
            (*generator->m_weights)[j] = c.weights[j];
        NodeList terrain({{0, 0}, {5, 1}});
        // Cleared after the setup, so that the count below covers Generate alone.
        gametest::LogLines().clear();
        generator->Generate(terrain);
        EXPECT_EQ(gametest::LogLines().size(), 1u) << c.what;
        EXPECT_TRUE(SamePositions(terrain.Positions(), {{0, 0}, {5, 1}})) << c.what;
        // The node list records even the replacements it refuses, so an empty record shows that
        // the generator itself stopped before asking for one.
        EXPECT_TRUE(terrain.replacedRanges.empty()) << c.what;
        EXPECT_EQ(terrain.rebuildAll, 0) << c.what;
    }
    // A feature size of 0 does not matter while the displacement has no weight.
    TerrainProfileGenerator* generator = Generator();
    generator->m_displacementPreset->m_featureSize = 0.0f;
    (*generator->m_weights)[0] = 1.0f;
    // An empty terrain takes the whole profile: the 201 nodes counted below are all new ones.
    NodeList terrain;
    gametest::LogLines().clear();
    generator->Generate(terrain);
    EXPECT_TRUE(gametest::LogLines().empty());
    EXPECT_EQ(terrain.nodes.size(), 201u);
}

// Every generator, alone and blended, under one seed twice: the same nodes; a new seed gives others.
// Each profile stays inside the rectangle.
TEST_F(TerrainGeneratorTest, SeededRunsRepeatAndStayInTheRectangle)
{
    // The first four rows use one generator each. The weights of the last one add up to 4.2, so
    // the heights must stay in the rectangle without the weights having to sum to 1.
    const float blends[][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.5f, 1, 2, 0.7f}};
    for (const auto& weights : blends)
    {
        std::vector<Vector2> runs[3];
        for (int run = 0; run < 3; ++run)
        {
            // Runs 0 and 1 use seed 7 and run 2 uses seed 99. The seed is set before the generator
            // is made, so any draw from then on starts from the same state in the first two runs.
            TorvoEngine::Random::InitState(run == 2 ? 99 : 7);
            TerrainProfileGenerator* generator = Generator();
            for (int j = 0; j < 4; ++j)
                (*generator->m_weights)[j] = weights[j];
            NodeList terrain({{0, 0}});
            generator->Generate(terrain);
            runs[run] = terrain.Positions();
            ASSERT_EQ(runs[run].size(), 201u);
            for (const Vector2& p : runs[run])
            {
                // Only the heights are checked, against the rectangle's y range 0..100 with a
                // little slack for rounding.
                EXPECT_GE(p.y, -1e-3f);
                EXPECT_LE(p.y, 100.001f);
            }
        }
        const std::string what = std::to_string(weights[0]) + "," + std::to_string(weights[1]) + "," +
                                 std::to_string(weights[2]) + "," + std::to_string(weights[3]);
        EXPECT_TRUE(SamePositions(runs[0], runs[1])) << what;
        EXPECT_FALSE(SamePositions(runs[0], runs[2])) << what;
    }
}

// The walk's angle stays within +-80 degrees, and after k steps its heights lie within the band of
// step k around the start.
TEST_F(TerrainGeneratorTest, WalkAngleAndBand)
{
    // The margin sets the band's width: 0.855 gives a factor of (2 - 0.855) / 2 = 0.5725, -4 gives
    // 3, and 2 gives 0, which holds the walk at its start height of 0.5.
    const struct
    {
        float featureLength, steepness, margin;
    } walks[] = {
        {56.0f, 0.5f, 0.855f}, {0.02f, 400.0f, 0.0f}, {0.01f, 5000.0f, -4.0f}, {39.0f, 0.269f, 2.0f}};
    for (const auto& w : walks)
    {
        TerrainProfileGenerator* generator = Generator();
        generator->m_walkPreset->m_featureLength = w.featureLength;
        generator->m_walkPreset->m_steepness = w.steepness;
        generator->m_walkPreset->m_margin = w.margin;
        const int n = generator->GetPointCount();
        auto* scratch = rt::NewArray<float>(n);
        auto* angles = rt::NewArray<float>(n);
        EXPECT_TRUE(generator->FillAngleWalk(scratch, angles));
        // All three track the walk so far. `lo` and `hi` begin at the start height 0.5, so the
        // spread checked below includes the start.
        float lo = 0.5f, hi = 0.5f, steepest = 0.0f;
        // Starts at 1 because sample 0 is the start of the walk and no step leads to it.
        for (int k = 1; k < n; ++k)
        {
            const float a = (*angles)[k];
            // Written as two bounds that must both hold, so a NaN angle fails as well.
            ASSERT_TRUE(a >= -80.0f && a <= 80.0f) << k << ": " << a;
            steepest = std::max(steepest, std::fabs(a));
            const float v = (*scratch)[k];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // The band grows with the distance walked. With 201 points, margin 0 and k = 100 it is
            // 0.005 * 100 * 1 = 0.5 to either side, so the heights up to there may spread by 1.0
            // at most.
            const float band = (1.0f / (n - 1)) * k * (2.0f - w.margin) * 0.5f;
            EXPECT_LE(hi - lo, std::max(band, 0.0f) * 2.0f + 1e-5f) << k;
        }
        if (w.steepness > 1000.0f)
        {
            // Exact equality is meant: an angle cut off at the limit is the limit itself, so the
            // walk must get there and not merely come close.
            EXPECT_EQ(steepest, 80.0f) << "a steep walk reaches the limit";
        }
    }
}

TEST_F(TerrainGeneratorTest, NormalizeRescalesOrLeavesConstants)
{
    // {2, 4, 3} has the minimum 2 and the range 2, so 3 becomes (3 - 2) / 2 = 0.5. Constant and
    // empty input has no range; it stays as it is and the tiny positive result can still be used
    // as a divisor.
    const struct
    {
        std::vector<float> in, out;
        float result;
    } cases[] = {
        {{2, 4, 3}, {0, 1, 0.5f}, 2},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, TerrainGeometry::kEpsilon},
        {{}, {}, TerrainGeometry::kEpsilon},
        {{-1, 1}, {0, 1}, 2},
    };
    for (const auto& c : cases)
    {
        auto* values = rt::NewArray<float>(static_cast<int32_t>(c.in.size()));
        for (size_t i = 0; i < c.in.size(); ++i)
            (*values)[static_cast<int32_t>(i)] = c.in[i];
        // The call rescales the array in place, so it has to run before the contents are compared
        // on the next line.
        EXPECT_EQ(TerrainProfileGenerator::Normalize(values), c.result);
        EXPECT_EQ(std::vector<float>(values->begin(), values->end()), c.out);
    }
}

// The covered range and where a partial profile goes: over the covered nodes, or joined to the
// nearer end of the terrain when no node lies in the rectangle.
TEST_F(TerrainGeneratorTest, CoveredRangeAndJoins)
{
    // `first` and `last` are what GetCoveredRange should return; `replaced` is the range that
    // ApplyPoints then passes on. They differ where nothing is covered, because -2 is turned into
    // an insertion at one end.
    struct Case
    {
        const char* what;
        std::vector<Vector2> nodes;
        int first, last;
        std::pair<int32_t, int32_t> replaced;
    };
    // The rectangle: x 40..60, y 0..100 (size 20 x 100 at (50, 50)).
    const Case cases[] = {
        {"nodes inside", {{0, 50}, {45, 50}, {55, 50}, {100, 50}}, 1, 2, {1, 2}},
        {"all inside", {{41, 10}, {50, 10}, {59, 10}}, 0, 2, {0, 2}},
        {"a segment across", {{0, 50}, {100, 50}}, 1, 0, {1, 0}},
        {"none, right of it", {{70, 50}, {90, 50}}, -2, -2, {0, -1}},
        {"none, left of it", {{0, 50}, {30, 50}}, -2, -2, {2, 1}},
        {"no nodes", {}, -2, -2, {0, -1}},
    };
    for (const Case& c : cases)
    {
        TerrainProfileGenerator* generator = Generator();
        generator->m_size = {20, 100};
        generator->m_step = 5.0f;
        NodeList terrain(c.nodes);
        rt::Array<int32_t>& range = *generator->GetCoveredRange(terrain);
        EXPECT_EQ(range[0], c.first) << c.what;
        EXPECT_EQ(range[1], c.last) << c.what;
        rt::Array<Vector2>* profile = Points({{40, 50}, {50, 50}, {60, 50}});
        // replaceAll is false here, so the covered range decides which nodes give way.
        generator->ApplyPoints(terrain, profile, false);
        // Stops the test if there was no call or more than one, since the next line reads entry 0.
        ASSERT_EQ(terrain.replacedRanges.size(), 1u) << c.what;
        EXPECT_EQ(terrain.replacedRanges[0], c.replaced) << c.what;
    }
}

TEST_F(TerrainGeneratorTest, SmoothAveragesCoveredHeights)
{
    TerrainProfileGenerator* generator = Generator();
    generator->m_size = {20, 100};
    generator->m_smoothingPasses = 1;
    // Nodes 1..4 are inside (x 40..60); the outer ones stay.
    NodeList terrain({{0, 10}, {42, 50}, {46, 70}, {50, 30}, {58, 50}, {100, 90}});
    generator->Smooth(terrain);
    // A new height is the mean of the node and its neighbours' mean: node 2 gets ((50 + 30) / 2 +
    // 70) / 2 = 55. Node 3 gets ((70 + 50) / 2 + 30) / 2 = 45, using node 2's old height of 70.
    // Nodes 1 and 4, the ends of the covered range, keep theirs.
    const float expected[] = {10, 50, 55, 45, 50, 90};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(terrain.nodes[i].position.y, expected[i], 1e-4f) << i;
    // Smoothing changes heights only; x stays.
    EXPECT_FLOAT_EQ(terrain.nodes[2].position.x, 46.0f);
    EXPECT_EQ(terrain.rebuildAll, 1);
    // Two passes work from the first pass's values.
    generator->m_smoothingPasses = 2;
    NodeList again({{0, 10}, {42, 50}, {46, 70}, {50, 30}, {58, 50}, {100, 90}});
    generator->Smooth(again);
    // The second pass starts from 55 and 45: node 2 becomes (47.5 + 55) / 2 = 51.25 and node 3
    // becomes (52.5 + 45) / 2 = 48.75.
    EXPECT_NEAR(again.nodes[2].position.y, ((50.0f + 45.0f) / 2 + 55.0f) / 2, 1e-4f);
    EXPECT_NEAR(again.nodes[3].position.y, ((55.0f + 50.0f) / 2 + 45.0f) / 2, 1e-4f);
    // Nothing to smooth outside the rectangle.
    NodeList away({{70, 1}, {80, 2}, {90, 3}});
    generator->Smooth(away);
    // Without covered nodes the terrain is not rebuilt at all.
    EXPECT_EQ(away.rebuildAll, 0);
    EXPECT_EQ(away.nodes[1].position.y, 2.0f);
}

// Styles by height share (the lowest share that reaches the node's height), steep nodes to the
// steep style, and nothing while the weights do not match the terrain's styles.
TEST_F(TerrainGeneratorTest, AssignTexturesByHeightAndSlope)
{
    TerrainProfileGenerator* generator = Generator();
    generator->m_size = {100, 100};
    generator->m_steepStyle = 9;
    generator->m_steepAngle = 40.0f;
    // A share is the weight divided by the largest weight, here 4, so the highest style has share
    // 1 and any height up to 1 finds a style.
    generator->m_styleWeights = rt::NewObject<rt::Dictionary<int32_t, float>>();
    generator->m_styleWeights->Add(0, 4.0f); // share 1
    generator->m_styleWeights->Add(1, 1.0f); // share 0.25
    generator->m_styleWeights->Add(2, 0.0f); // left out
    generator->m_styleWeights->Add(3, 2.0f); // share 0.5
    // Heights (local y + 50) / 100: 0.35, 0.4, 0.9, 0.95, 0.1; node 2 climbs steeply on both sides,
    // node 3 only before it.
    NodeList terrain({{0, 35}, {20, 40}, {30, 90}, {31, 95}, {90, 10}});
    // The weight of 0 still counts as an entry, so four weights do not match three styles and the
    // call changes nothing.
    terrain.styleCount = 3;
    generator->AssignTextures(terrain);
    EXPECT_EQ(terrain.rebuildLooks, 0) << "three styles, four weights";
    terrain.styleCount = 4;
    generator->AssignTextures(terrain);
    // Only the looks are rebuilt, since assigning styles moves no node.
    EXPECT_EQ(terrain.rebuildLooks, 1);
    std::vector<int32_t> styles;
    for (const auto& n : terrain.nodes)
        styles.push_back(n.style);
    // Heights 0.35 and 0.4 take share 0.5 (style 3), 0.95 takes share 1 (style 0) and 0.1 takes
    // share 0.25 (style 1). Node 2 climbs at about 79 degrees on both sides, above the limit of
    // 40, and gets style 9. Nodes 1 and 3 have such a climb on one side only and keep the style of
    // their height.
    EXPECT_EQ(styles, (std::vector<int32_t>{3, 3, 9, 0, 1}));
}
} // namespace terrain_generator_tests
