// Fill triangulation of ground outlines by the terrain's ear clipper against GLU's tessellator, and the
// level file parsed into records against protobuf-lite parsing the same records.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <vector>

#include "game/terrain/LevelFile.h"
#include "game/terrain/TerrainGeometry.h"
#include "game_terrain_level.pb.h"
#include "tools/levelwriter/LevelWriter.h"

namespace
{
using TorvoEngine::Vector2;

// A rolling ground line of n - 2 nodes over x 0..100 closed by the bounds' two bottom corners, as the
// fill outline of an open terrain.
std::vector<Vector2> GroundOutline(int32_t n)
{
    // The outline runs from the bottom right corner to the bottom left, then along the ground from
    // left to right, which is clockwise with y up. The ground height stays within 7 units of zero,
    // well above the floor at -20, and x grows at each node, so the outline does not cross itself.
    std::vector<Vector2> outline;
    outline.push_back(Vector2{100.0f, -20.0f});
    outline.push_back(Vector2{0.0f, -20.0f});
    const int32_t nodes = n - 2;
    for (int32_t i = 0; i < nodes; ++i)
    {
        // The divisor puts the first node at x = 0 and the last at x = 100, so n must be at least
        // 4. For n = 500 there are 498 nodes spaced 100 / 497, about 0.2 units apart.
        const float x = 100.0f * float(i) / float(nodes - 1);
        outline.push_back(Vector2{x, 5.0f * std::sin(x * 0.37f) + 2.0f * std::sin(x * 1.9f)});
    }
    return outline;
}

// The outline is made once outside the loop. Constructing the Triangulator is timed along with the
// clipping, since a new one is needed for each run.
void EarClipping(benchmark::State& state)
{
    const std::vector<Vector2> outline = GroundOutline(int32_t(state.range(0)));
    for (auto _ : state)
    {
        Triangulator t(outline);
        std::vector<int32_t> indices = t.Triangulate();
        benchmark::DoNotOptimize(indices.data());
    }
}

// Receives the index list of one tessellation. GLU passes its address back to the callbacks as the
// user pointer given to gluTessBeginPolygon.
struct GluOut
{
    std::vector<int32_t> indices;
};
void GLAPIENTRY OnVertex(void* data, void* user)
{
    // The vertex data is no real pointer but the outline index stored in one, so it is cast back
    // and never dereferenced.
    static_cast<GluOut*>(user)->indices.push_back(int32_t(reinterpret_cast<intptr_t>(data)));
}
void GLAPIENTRY OnEdgeFlag(GLboolean, void*) {} // forces separate triangles

void GluTessellator(benchmark::State& state)
{
    const std::vector<Vector2> outline = GroundOutline(int32_t(state.range(0)));
    // GLU reads a vertex as three doubles, so the 2D points are widened up front with z = 0. The
    // array outlives the tessellation loop and is not changed in it, as GLU is given pointers into
    // it.
    std::vector<GLdouble> coords(outline.size() * 3);
    for (size_t i = 0; i < outline.size(); ++i)
    {
        coords[3 * i] = outline[i].x;
        coords[3 * i + 1] = outline[i].y;
        coords[3 * i + 2] = 0.0;
    }
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&OnVertex));
    // With an edge flag callback registered, GLU emits plain triangles, so each three indices in
    // the list form one. Without it fans and strips could arrive, and OnVertex has no way to tell
    // them apart.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&OnEdgeFlag));
    // Giving the normal spares GLU from working out the polygon's plane. Seen along it the outline
    // winds clockwise, a winding number of -1, which the default odd rule still counts as inside.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    for (auto _ : state)
    {
        GluOut out;
        // A simple polygon of n vertices yields n - 2 triangles, so 3 * n entries are enough and
        // the callback causes no reallocation. For 500 vertices that is 1,494 indices in room for
        // 1,500.
        out.indices.reserve(outline.size() * 3);
        gluTessBeginPolygon(tess, &out);
        gluTessBeginContour(tess);
        // No combine callback is registered, which works because this outline has no crossings or
        // repeated points where GLU would have to create a new vertex.
        for (size_t i = 0; i < outline.size(); ++i)
            gluTessVertex(tess, &coords[3 * i], reinterpret_cast<void*>(intptr_t(i)));
        gluTessEndContour(tess);
        gluTessEndPolygon(tess);
        benchmark::DoNotOptimize(out.indices.data());
    }
    gluDeleteTess(tess);
}

// Both benchmarks run at the same two outline sizes. Change the arguments in both lines, or the
// results no longer pair up.
BENCHMARK(EarClipping)->Arg(500)->Arg(8192)->Unit(benchmark::kMicrosecond);
BENCHMARK(GluTessellator)->Arg(500)->Arg(8192)->Unit(benchmark::kMicrosecond);

// --- level parsing --------------------------------------------------------------------------------

// About 1 MiB of level: groups of prefab instances, every fourth a terrain of 64 nodes, every fourth
// with component data.
std::vector<levelwriter::Object> BigLevel()
{
    // Groups are added until the serialised level reaches 1 MiB. The size is checked after a whole
    // group, so the result overshoots by less than one group. Writing the full level again for
    // each check is slow but happens outside the timed loops.
    std::vector<levelwriter::Object> roots;
    std::vector<levelwriter::Vec2> line;
    for (int32_t i = 0; i < 64; ++i)
        line.push_back(levelwriter::Vec2{float(i), std::sin(float(i) * 0.3f)});
    const levelwriter::Terrain terrain = levelwriter::GroundTerrain(line, -10.0f);
    size_t bytes = 0;
    int32_t k = 0;
    while (bytes < 1024 * 1024)
    {
        levelwriter::Object group;
        group.kind = levelwriter::Object::kGroup;
        group.name = "Group" + std::to_string(k);
        // k runs on across groups while i restarts, so object names stay unique and each group is
        // named after its first object: Group0, Group16, Group32. Sixteen objects give 4 terrains,
        // 4 with component data and 8 plain ones.
        for (int32_t i = 0; i < 16; ++i, ++k)
        {
            levelwriter::Object o;
            o.name = "Object" + std::to_string(k);
            o.prefabIndex = int16_t(k % 3);
            o.position = levelwriter::Vec3{float(k), 1.0f, 0.0f};
            if (k % 4 == 0)
            {
                // extraKind tells which payload field is in use: 1 for terrain, 2 for
                // componentText. The protobuf Fill below branches on the same values, so a new
                // kind has to be added in both places.
                o.extraKind = 1;
                o.terrain = terrain;
            }
            else if (k % 4 == 1)
            {
                o.extraKind = 2;
                o.componentText = "object " + o.name + "\n. LevelDataObject m_levelName Level";
            }
            group.children.push_back(o);
        }
        roots.push_back(group);
        bytes = levelwriter::Write(roots).size();
    }
    return roots;
}

// Keeps every record, as a loader would before building.
struct RecordSink final : levelfile::Sink
{
    std::vector<levelfile::GroupRecord> groups;
    std::vector<levelfile::PrefabRecord> prefabs;
    std::vector<levelfile::TerrainRecord> terrains;
    std::vector<std::vector<uint8_t>> data;
    int32_t Group(int32_t, const levelfile::GroupRecord& g) override
    {
        groups.push_back(g);
        // The returned id is the number of groups and prefabs stored so far. Each call adds one to
        // that sum, so ids start at 1 and are unique across both kinds: a first group gets 1 and
        // its first prefab 2.
        return int32_t(groups.size() + prefabs.size());
    }
    int32_t PrefabInstance(int32_t, const levelfile::PrefabRecord& p) override
    {
        prefabs.push_back(p);
        return int32_t(groups.size() + prefabs.size());
    }
    bool Terrain(int32_t, const levelfile::TerrainRecord& t, std::string&) override
    {
        terrains.push_back(t);
        return true;
    }
    bool ComponentData(int32_t, std::span<const uint8_t> text, std::string&) override
    {
        // The span only refers to bytes owned elsewhere, so the text is copied into a vector of
        // its own.
        data.emplace_back(text.begin(), text.end());
        return true;
    }
};

void LevelFileParse(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = levelwriter::Write(BigLevel());
    for (auto _ : state)
    {
        // A new sink per iteration keeps records from piling up, and the growth of its lists is
        // part of the measured time, just as the protobuf benchmark pays for building its
        // messages.
        RecordSink sink;
        levelfile::Reader reader(bytes, levelfile::Limits{3, 1}, sink);
        const levelfile::Result result = reader.ReadObjects();
        if (!result.ok)
            state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(sink.prefabs.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Fill(terrainbench::Mesh* out, const levelwriter::Mesh& m)
{
    for (const auto& p : m.positions)
    {
        auto* v = out->add_positions();
        v->set_x(p.x);
        v->set_y(p.y);
    }
    for (int16_t i : m.indices)
        out->add_indices(i);
}

// Copies one object and, by recursion, its children into the protobuf message, so both parsers
// work on the same level content.
void Fill(terrainbench::Object* out, const levelwriter::Object& o)
{
    out->set_name(o.name);
    out->mutable_position()->set_x(o.position.x);
    out->mutable_position()->set_y(o.position.y);
    out->mutable_position()->set_z(o.position.z);
    for (const auto& c : o.children)
        Fill(out->add_children(), c);
    // A group carries a name, a position and children; the fields after this point are set for
    // prefab instances alone. The children have to be copied before this return.
    if (o.kind == levelwriter::Object::kGroup)
        return;
    out->set_prefab_index(o.prefabIndex);
    out->mutable_euler()->set_z(o.euler.z);
    out->mutable_scale()->set_x(o.scale.x);
    out->mutable_scale()->set_y(o.scale.y);
    out->mutable_scale()->set_z(o.scale.z);
    if (o.extraKind == 1)
    {
        terrainbench::Terrain* t = out->mutable_terrain();
        t->mutable_fill_offset()->set_x(o.terrain.fillOffset.x);
        Fill(t->mutable_fill(), o.terrain.fill);
        t->set_fill_color(o.terrain.fillColor);
        Fill(t->mutable_edge(), o.terrain.edge);
        for (const auto& s : o.terrain.styles)
        {
            auto* style = t->add_styles();
            style->set_texture_index(s.textureIndex);
            style->mutable_tile_and_width()->set_x(s.tileLength);
            style->mutable_tile_and_width()->set_y(s.width);
            style->set_flag(s.flag);
            style->set_extra(s.extra);
        }
        t->set_control_image(std::string(o.terrain.controlImage.begin(), o.terrain.controlImage.end()));
        t->set_has_collider(o.terrain.hasCollider);
    }
    else if (o.extraKind == 2)
        out->set_component_data(o.componentText);
}

void ProtobufLiteParse(benchmark::State& state)
{
    terrainbench::Level level;
    for (const auto& o : BigLevel())
        Fill(level.add_objects(), o);
    // Building and serialising the message stays outside the timing, which covers parsing alone.
    const std::string bytes = level.SerializeAsString();
    for (auto _ : state)
    {
        terrainbench::Level parsed;
        if (!parsed.ParseFromString(bytes))
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(parsed.objects_size());
    }
    // The rate uses the size of the protobuf encoding, which need not equal that of the level
    // file. The byte counter makes the size visible; time per iteration is the figure to compare,
    // as both hold the same objects.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["bytes"] = double(bytes.size());
}

BENCHMARK(LevelFileParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProtobufLiteParse)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
