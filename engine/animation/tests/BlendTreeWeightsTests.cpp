/*
 * Checks the functions that turn a blend parameter into one weight for each child of a blend tree
 * node: one-dimensional, simple directional, direct, and the two freeform kinds. The first three
 * take plain arrays, while the freeform ones read a Blend2dView over precomputed pair data and
 * neighbour lists, which TwoChildren supplies for two children. Besides ordinary points, the tests
 * cover degenerate layouts that could divide by zero, and views whose counts or indices do not
 * fit, for which the weights must all be 0.
 */
#include "engine/animation/kinemor/BlendTreeWeights.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace kinemor;

// Each child's weight falls linearly to 0 at the neighbouring thresholds: 0.25 lies half way
// between 0 and 0.5, so both get 0.5. Outside the range the end child keeps 1. Two children at the
// same threshold 0.5 both get 1 there, so the weights can sum to 2, and a single child gets 1
// whatever x is.
TEST(BlendTreeWeightsTest, OneDimensionalTents)
{
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, 0.25f, {0.5f, 0.5f, 0.0f}},
        {{0.0f, 0.5f, 1.0f}, -3.0f, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.5f, 1.0f}, 7.0f, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 0.5f, 0.5f, 1.0f}, 0.5f, {0.0f, 1.0f, 1.0f, 0.0f}},
        {{2.0f}, 0.0f, {1.0f}},
    };
    for (const Case& c : cases)
    {
        // Starts at -1, which no case expects, so a weight the function leaves unwritten is
        // noticed.
        std::vector<float> w(c.thresholds.size(), -1.0f);
        Blend1dWeights(c.thresholds.data(), uint32_t(c.thresholds.size()), c.x, w.data());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-6f) << "x " << c.x << " child " << i;
    }
}

// A child at the origin takes the share that the directions leave: at (0.5, 0) it gets 0.5 and the
// child at (1, 0) the other 0.5. Without such a child the origin favours no direction, and two
// children get 1 / 2 each.
TEST(BlendTreeWeightsTest, SimpleDirectional)
{
    const Vector2f cross[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {0, 0}};
    const Vector2f noCentre[] = {{1, 0}, {0, 1}};
    // Left and right collinear with the origin.
    const Vector2f collinear[] = {{1, 0}, {-1, 0}, {0, 0}};
    struct Case
    {
        const char* what;
        const Vector2f* positions;
        uint32_t n;
        Vector2f point;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"half way to (1, 0)", cross, 5, {0.5f, 0}, {0.5f, 0, 0, 0, 0.5f}},
        {"at (1, 0)", cross, 5, {1, 0}, {1, 0, 0, 0, 0}},
        {"origin", cross, 5, {0, 0}, {0, 0, 0, 0, 1}},
        {"no centre, origin", noCentre, 2, {0, 0}, {0.5f, 0.5f}},
        {"collinear sides", collinear, 3, {0, 0.5f}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> w(c.n, -1.0f);
        BlendSimpleDirectional2dWeights(c.positions, c.n, c.point, w.data());
        for (uint32_t i = 0; i < c.n; ++i)
        {
            EXPECT_TRUE(std::isfinite(w[i])) << c.what;
            EXPECT_NEAR(w[i], c.expected[i], 1e-6f) << c.what << " child " << i;
        }
    }
}

// 0.8 + 0.6 = 1.4 is above 1, so with normalising on each value is divided by 1.4. In the last
// case -0.5 counts in the sum, which is then 0.9, so nothing is divided, and the negative value
// itself comes out as 0.
TEST(BlendTreeWeightsTest, DirectBlendNormalisesOnlyAboveOne)
{
    struct Case
    {
        std::vector<float> values;
        bool normalize;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{0.8f, 0.6f}, true, {0.8f / 1.4f, 0.6f / 1.4f}},
        {{0.8f, 0.6f}, false, {0.8f, 0.6f}},
        {{0.8f, 0.6f, -0.5f}, true, {0.8f, 0.6f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        std::vector<float> w(c.values.size());
        BlendDirectWeights(c.values.data(), uint32_t(w.size()), c.normalize, w.data());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-5f) << "child " << i;
    }
}

// Two children at x = 0 and x = 1, each the other's neighbour; pair vectors ±(1, 0), inverse 1.
struct TwoChildren
{
    Vector2f positions[2] = {{0, 0}, {1, 0}};
    float magnitudes[2] = {0, 1};
    // A 2 x 2 table in which entry i + j * 2 holds the vector from child i to child j: entry 2 is
    // (1, 0), from child 0 to child 1, and entry 1 the way back. The inverses use the same index.
    Vector2f pairs[4] = {{0, 0}, {-1, 0}, {1, 0}, {0, 0}};
    float inverses[4] = {1, 1, 1, 1};
    uint32_t list0[1] = {1};
    uint32_t list1[1] = {0};
    // These point at this object's own lists, so a copy of a TwoChildren would still refer to the
    // lists of the one it was copied from.
    const uint32_t* lists[2] = {list0, list1};
    uint32_t counts[2] = {1, 1};

    // The view holds pointers to the arrays but copies of the counts. A later change to lists,
    // counts or inverses is therefore seen through an existing view, while a wrong array length
    // has to be set on the view itself. The object must outlive the view.
    Blend2dView View()
    {
        Blend2dView view;
        view.positions = positions;
        view.positionCount = 2;
        view.magnitudes = magnitudes;
        view.magnitudeCount = 2;
        view.pairVectors = pairs;
        view.pairVectorCount = 4;
        view.pairAvgMagInv = inverses;
        view.pairAvgMagInvCount = 4;
        view.neighbours = lists;
        view.neighbourCounts = counts;
        view.neighbourListCount = 2;
        return view;
    }
};

TEST(BlendTreeWeightsTest, FreeformCartesian)
{
    TwoChildren data;
    float w[2];
    // Child 0 loses the point's projection on the vector to its neighbour, 1 - 0.25 = 0.75. Child
    // 1 sees the point at -0.75 along x, and its vector is (-1, 0), so it keeps 1 - 0.75 = 0.25.
    BlendFreeformCartesian2dWeights(data.View(), 2, {0.25f, 0}, w);
    EXPECT_NEAR(w[0], 0.75f, 1e-6f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);

    // A neighbour named again and again (a list long enough for the four-at-a-time check) changes nothing.
    uint32_t repeated[6] = {1, 1, 1, 1, 1, 1};
    data.lists[0] = repeated;
    data.counts[0] = 6;
    BlendFreeformCartesian2dWeights(data.View(), 2, {0.25f, 0}, w);
    EXPECT_NEAR(w[0], 0.75f, 1e-6f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);

    // Both children limited to 0: the zero sum gives each 1 / n.
    BlendFreeformCartesian2dWeights(data.View(), 2, {5.0f, 5.0f}, w);
    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
    EXPECT_NEAR(w[0] + w[1], 1.0f, 1e-6f);
}

// Lists checked when the controller was read give the weights of lists checked at each call.
TEST(BlendTreeWeightsTest, FreeformCartesianOverCheckedListsGivesTheSameWeights)
{
    const Vector2f points[] = {{0.25f, 0}, {0.5f, 0.5f}, {-1, 0}, {5, 5}, {1, 0}};
    for (const Vector2f point : points)
    {
        TwoChildren data;
        Blend2dView view = data.View();
        float each[2], checked[2];
        BlendFreeformCartesian2dWeights(view, 2, point, each);
        // The flag may change only whether the lists are verified, not the arithmetic, so the
        // results are compared for exact equality.
        view.neighboursChecked = true;
        BlendFreeformCartesian2dWeights(view, 2, point, checked);
        EXPECT_EQ(each[0], checked[0]) << point.x << ", " << point.y;
        EXPECT_EQ(each[1], checked[1]) << point.x << ", " << point.y;
    }
}

// One array that is too short or one index out of range makes both weights 0, not just that of the
// child concerned. The two freeform functions are held to the same rule.
TEST(BlendTreeWeightsTest, FreeformNodesWhoseArraysDoNotFitGetZeroWeights)
{
    struct Case
    {
        const char* what;
        // Gets both objects because contents are changed through the data and lengths through the
        // view.
        void (*spoil)(TwoChildren&, Blend2dView&);
    };
    const Case cases[] = {
        {"pair array of n, not n x n", [](TwoChildren&, Blend2dView& v) { v.pairVectorCount = 2; }},
        {"inverse array short", [](TwoChildren&, Blend2dView& v) { v.pairAvgMagInvCount = 3; }},
        {"neighbour past the children", [](TwoChildren& d, Blend2dView&) { d.list1[0] = 7; }},
        {"neighbour past the children after one that cuts the weight",
         [](TwoChildren& d, Blend2dView&)
         {
             // Static, because the view reads the list through a pointer after this function has
             // returned.
             static uint32_t list[2] = {1, 7};
             // Child 0 then gets 1 - 0.25 * 10 = -1.5 from its first neighbour. A loop that stops
             // at that point would miss the 7 after it, so the whole list has to be checked
             // regardless of the weight.
             d.inverses[2] = 10.0f; // child 0's weight drops below 0 at its first neighbour
             d.lists[0] = list;
             d.counts[0] = 2;
         }},
        // Longer lists are checked four entries at a time, the last four overlapping: a bad entry in the
        // first four, in the overlapping tail, at the end of two full fours, and indices with the top bit
        // set.
        {"neighbour past the children in a long list's first four",
         [](TwoChildren& d, Blend2dView&)
         {
             static uint32_t list[5] = {1, 7, 1, 1, 1};
             d.lists[0] = list;
             d.counts[0] = 5;
         }},
        {"neighbour past the children in a long list's tail",
         [](TwoChildren& d, Blend2dView&)
         {
             // With six entries the fours cover 0 to 3 and 2 to 5, so only the second one sees the
             // last entry. Its value 2 is the lowest index out of range for two children, which
             // also tests the boundary of the comparison.
             static uint32_t list[6] = {1, 1, 1, 1, 1, 2};
             d.lists[1] = list;
             d.counts[1] = 6;
         }},
        {"neighbour far past the children at the end of two fours",
         [](TwoChildren& d, Blend2dView&)
         {
             // Read as a signed number this is -1, which would pass a signed test for being less
             // than 2, so the comparison must be unsigned.
             static uint32_t list[8] = {1, 1, 1, 1, 1, 1, 1, 0xFFFFFFFFu};
             d.lists[0] = list;
             d.counts[0] = 8;
         }},
        {"neighbour with the top bit set", [](TwoChildren& d, Blend2dView&) { d.list1[0] = 0x80000000u; }},
        {"positions short", [](TwoChildren&, Blend2dView& v) { v.positionCount = 1; }},
        {"neighbour lists short", [](TwoChildren&, Blend2dView& v) { v.neighbourListCount = 1; }},
    };
    for (const Case& c : cases)
    {
        TwoChildren data;
        Blend2dView view = data.View();
        c.spoil(data, view);
        // Preset to -1 so that the zeros must have been written by the call; it is set again
        // before the second function for the same reason.
        float w[2] = {-1, -1};
        BlendFreeformCartesian2dWeights(view, 2, {0.25f, 0}, w);
        EXPECT_EQ(w[0], 0.0f) << c.what;
        EXPECT_EQ(w[1], 0.0f) << c.what;
        w[0] = w[1] = -1;
        BlendFreeformDirectional2dWeights(view, 2, {0.25f, 0}, w);
        EXPECT_EQ(w[0], 0.0f) << c.what;
        EXPECT_EQ(w[1], 0.0f) << c.what;
    }
}

TEST(BlendTreeWeightsTest, FreeformDirectionalStaysFiniteAndSumsToOne)
{
    TwoChildren data;
    // Two children at one place: pair vectors (0, 0) give A² + B² = 0.
    data.positions[1] = {0, 0};
    // Both directions between the two children become zero vectors, in keeping with the shared
    // position.
    data.pairs[1] = data.pairs[2] = {0, 0};
    // The origin is among the points because it has no direction to measure an angle from. Only
    // finiteness and the sum are checked, so the split between the two children is left open.
    const Vector2f points[] = {{0.25f, 0}, {0, 0}, {-1, 3}};
    for (Vector2f p : points)
    {
        float w[2];
        BlendFreeformDirectional2dWeights(data.View(), 2, p, w);
        EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1])) << p.x << "," << p.y;
        EXPECT_NEAR(w[0] + w[1], 1.0f, 1e-5f) << p.x << "," << p.y;
    }
}
} // namespace
