// Light-probe lookups: 10,000 positions along a smooth path through a 12 x 12 x 12 grid of probes
// (each cube of the grid split into six tetrahedra along its diagonal), found by the walk from the last
// cell, against a brute-force scan that evaluates every cell for each position (goal: at most 0.05x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "engine/camera/LightProbes.h"

namespace
{
// Times two ways of finding the cell and corner weights for each point of a closed path through a
// synthetic probe volume. MakeGrid lays out the probes, cuts the cells with their inverse matrices
// and then links cells across shared faces, which is what a walk steps along; MakePath stays
// inside that volume. Both benchmarks build the same data before their timed loops and count the
// positions that found a cell, and a count other than kLookups turns the run into an error.
constexpr int32_t kGrid = 12;
constexpr int32_t kLookups = 10000;

// x runs fastest, then y, then z, which must match the push order in MakeGrid: probe (1, 2, 3) is
// (3 * 12 + 2) * 12 + 1 = 457.
int32_t ProbeAt(int32_t x, int32_t y, int32_t z)
{
    return (z * kGrid + y) * kGrid + x;
}

// Inner cells of the grid with their inverse matrices and neighbours.
LightProbeData MakeGrid()
{
    LightProbeData data;
    for (int32_t z = 0; z < kGrid; ++z)
        for (int32_t y = 0; y < kGrid; ++y)
            for (int32_t x = 0; x < kGrid; ++x)
                data.positions.emplace_back((float)x, (float)y, (float)z);
    data.hullRays.assign(data.positions.size(), Vector3f(0, 0, 0));
    // Each order climbs from a cube's low corner to its high corner one axis at a time; in the
    // first cube {0, 1, 2} gives probes 0, 1, 13 and 157. The cubes share one diagonal direction,
    // so two neighbours cut their common side into the same two triangles, which the face matching
    // below relies on. The grid yields 11 * 11 * 11 * 6 = 7986 cells.
    const int32_t axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int32_t z = 0; z + 1 < kGrid; ++z)
        for (int32_t y = 0; y + 1 < kGrid; ++y)
            for (int32_t x = 0; x + 1 < kGrid; ++x)
                for (const auto& order : axes)
                {
                    int32_t at[3] = {x, y, z};
                    Tetrahedron tet;
                    tet.indices[0] = ProbeAt(at[0], at[1], at[2]);
                    for (int32_t step = 0; step < 3; ++step)
                    {
                        ++at[order[step]];
                        tet.indices[step + 1] = ProbeAt(at[0], at[1], at[2]);
                    }
                    // Columns: corners 0..2 less corner 3; the matrix is their inverse.
                    const Vector3f& p3 = data.positions[tet.indices[3]];
                    const Vector3f c[3] = {data.positions[tet.indices[0]] - p3, data.positions[tet.indices[1]] - p3,
                                           data.positions[tet.indices[2]] - p3};
                    // Cross products of the columns over the determinant give the inverse's rows.
                    // For the first cell the weights come out as 1 - x, x - y, y - z and, as the
                    // remainder, z. The determinant is 1 or -1 depending on the axis order, and
                    // dividing by it makes both cases work.
                    const Vector3f r0 = Cross(c[1], c[2]), r1 = Cross(c[2], c[0]), r2 = Cross(c[0], c[1]);
                    const float det = Dot(c[0], r0);
                    const Vector3f rows[3] = {r0 / det, r1 / det, r2 / det};
                    // Stored column by column: element (row, column) sits at column * 3 + row.
                    for (int32_t row = 0; row < 3; ++row)
                        for (int32_t column = 0; column < 3; ++column)
                            tet.matrix[column * 3 + row] = rows[row][column];
                    data.tetrahedra.push_back(tet);
                }
    // Neighbours: the cell across the face opposite each corner.
    std::map<std::array<int32_t, 3>, std::vector<std::pair<int32_t, int32_t>>> faces;
    for (int32_t t = 0; t < (int32_t)data.tetrahedra.size(); ++t)
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            std::array<int32_t, 3> face;
            int32_t n = 0;
            for (int32_t i = 0; i < 4; ++i)
                if (i != corner)
                    face[n++] = data.tetrahedra[t].indices[i];
            // Two cells list a shared face's corners in their own order, so sorting gives both the
            // same key.
            std::sort(face.begin(), face.end());
            faces[face].emplace_back(t, corner);
        }
    // A face seen twice lies between two cells and links them both ways. A face seen once is on
    // the outside of the grid, and its neighbour entry is left as the cell was constructed.
    for (const auto& entry : faces)
        if (entry.second.size() == 2)
        {
            data.tetrahedra[entry.second[0].first].neighbors[entry.second[0].second] = entry.second[1].first;
            data.tetrahedra[entry.second[1].first].neighbors[entry.second[1].second] = entry.second[0].first;
        }
    return data;
}

std::vector<Vector3f> MakePath()
{
    std::vector<Vector3f> path;
    // The centre is 5.5 and the swing 4.5, so coordinates stay within 1 to 10 of a grid spanning 0
    // to 11. Successive points are under 0.01 apart, so the next one is usually in the same cell
    // or close by.
    const float middle = (kGrid - 1) * 0.5f;
    for (int32_t i = 0; i < kLookups; ++i)
    {
        const float t = (float)i / kLookups * 6.2831853f;
        path.emplace_back(middle + 4.5f * std::cos(t), middle + 4.5f * std::sin(2.0f * t), middle + 4.5f * std::sin(t));
    }
    return path;
}

void BM_LightProbeWalkFromTheLastCell(benchmark::State& state)
{
    const LightProbeData data = MakeGrid();
    const std::vector<Vector3f> path = MakePath();
    int32_t found = 0;
    for (auto _ : state)
    {
        // Reset for each pass, so a pass starts with one long walk from cell 0 and then continues
        // from cell to cell.
        int32_t hint = 0;
        found = 0;
        for (const Vector3f& p : path)
        {
            LightProbeWeights weights;
            FindTetrahedronAndWeights(data, p, hint, weights);
            found += weights.tetIndex >= 0 ? 1 : 0;
            benchmark::DoNotOptimize(weights);
        }
    }
    if (found != kLookups)
        state.SkipWithError("a position inside the grid found no cell");
    state.counters["cells"] = (double)data.tetrahedra.size();
}

void BM_LightProbeBruteForceScan(benchmark::State& state)
{
    const LightProbeData data = MakeGrid();
    const std::vector<Vector3f> path = MakePath();
    int32_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (const Vector3f& p : path)
            for (const Tetrahedron& tet : data.tetrahedra)
            {
                const Vector3f d = p - data.positions[tet.indices[3]];
                float w[4];
                for (int32_t row = 0; row < 3; ++row)
                    w[row] = tet.Get(row, 0) * d.x + tet.Get(row, 1) * d.y + tet.Get(row, 2) * d.z;
                // The four weights sum to 1, so the last needs no matrix row; a point is inside
                // when none is negative.
                w[3] = 1.0f - w[0] - w[1] - w[2];
                if (w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && w[3] >= 0.0f)
                {
                    // The scan stops at the first hit: a point on a shared face has a zero weight
                    // in both cells and would otherwise be counted twice.
                    ++found;
                    benchmark::DoNotOptimize(w);
                    break;
                }
            }
    }
    if (found != kLookups)
        state.SkipWithError("a position inside the grid found no cell");
}
} // namespace

BENCHMARK(BM_LightProbeWalkFromTheLastCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LightProbeBruteForceScan)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
