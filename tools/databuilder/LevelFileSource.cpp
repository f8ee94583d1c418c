/*
 * Turns one text line of options into a finished level file. The fields between '|' signs are
 * checked and gathered into plain values, a terrain profile generator is set up from them and run
 * on a line of one node, and the points it leaves go to the level writer as a single ground
 * object. Seeding comes before generating, and smoothing works on the points generated. A returned
 * text is the only sign of failure, and `out` may be partly filled by then, since the path is
 * stored before the options are read.
 */
#include "tools/databuilder/LevelFileSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/scripting/api/math/Random.h"
#include "game/terrain/generator/TerrainParams.h"
#include "game/terrain/generator/TerrainProfileGenerator.h"
#include "platform/runtime/Corlib.h"
#include "tools/levelwriter/LevelWriter.h"

namespace
{
using TorvoEngine::Vector2;

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    // Blank text has no first character to keep, and substr would throw on npos. Otherwise both
    // ends are kept: " ab " gives a = 1, b = 2 and a length of 2.
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The words of one option ("span -24 40"): its name and the rest.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// True only when the whole text is one finite number: "3x" stops before the end, empty text
// consumes nothing, and "inf", "nan" or an overflowing value fails the last test. `out` is written
// even when the answer is false, so it counts only after success.
bool Number(const std::string& text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && std::isfinite(out);
}

// The generator's node list: the points it writes replace the nodes, as the terrain component's do.
class GroundLine final : public TerrainProfileTarget
{
public:
    // Starts with one node, so the list is not empty when the generator asks for a count or a
    // position.
    std::vector<Vector2> nodes{Vector2{0, 0}};
    // Tells a generated line from one that still holds just its starting node.
    bool replaced = false;

    int32_t GetNodeCount() override { return static_cast<int32_t>(nodes.size()); }
    Vector2 GetNodePosition(int32_t index) override { return nodes.at(static_cast<size_t>(index)); }
    void SetNodePosition(int32_t index, Vector2 position) override
    {
        nodes.at(static_cast<size_t>(index)) = position;
    }
    void SetNodeStyle(int32_t, int32_t) override {}
    int32_t GetStyleCount() override { return 1; }
    void ReplaceNodes(rt::Array<Vector2>* points, int32_t first, int32_t last) override
    {
        // `last` is included, hence the + 1: first = 0 and last = 0 remove the single starting
        // node. Both indices must lie within the list, as erase does not check them.
        nodes.erase(nodes.begin() + first, nodes.begin() + (last + 1));
        nodes.insert(nodes.begin() + first, points->begin(), points->end());
        replaced = true;
    }
    void SetClosed(bool) override {}
    void RebuildAll() override {}
    void RebuildLooks() override {}
};

// The preset of a stage's category by its name, or null.
TerrainParamSet* FindPreset(int32_t category, const std::string& name)
{
    rt::Array<TerrainParamSet*>* presets = TerrainParamPresets::GetPresets(category);
    for (int32_t i = 0; i < presets->Length(); ++i)
    {
        TerrainParamSet* preset = (*presets)[i];
        // Null entries and presets without a name are passed over; the name must match exactly,
        // case included.
        if (preset != nullptr && preset->m_name != nullptr && rt::StringToUtf8(preset->m_name) == name)
            return preset;
    }
    return nullptr;
}
} // namespace

std::string GenerateLevelFile(const std::string& text, GeneratedLevel& out)
{
    std::vector<std::string> fields;
    {
        size_t start = 0;
        // The last field has no '|' after it, so it is stored before the loop ends. Even empty
        // text gives one field, which is why fields[0] can be read below.
        for (;;)
        {
            const size_t end = text.find('|', start);
            fields.push_back(Trim(text.substr(start, end == std::string::npos ? end : end - start)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    out.path = fields[0];
    if (out.path.empty() || out.path.back() == '/')
        return "expected \"path | option | option ...\" (the resource path first)";
    float x0 = -20, x1 = 20, middle = 0, height = 1, step = 0.5f, bottom = -10;
    int32_t seed = 1, smoothing = 0;
    // A stage's index here is also its preset category and its place in the generator's weights,
    // so these names must stay in the generator's order.
    struct Stage
    {
        const char* name;
        std::string preset;
        float weight = 0;
    } stages[TerrainProfileGenerator::kGeneratorCount] = {
        {"noise", "", 0}, {"displacement", "", 0}, {"curve", "", 0}, {"walk", "", 0}};
    bool bottomGiven = false;
    // A repeated option overwrites the earlier one. An empty field has no words and counts as
    // unknown, so a trailing '|' is an error.
    for (size_t k = 1; k < fields.size(); ++k)
    {
        const std::vector<std::string> w = Words(fields[k]);
        const std::string name = w.empty() ? std::string() : w[0];
        float a = 0, b = 0;
        // Each test below covers the word count and the range as well as the name, so "seed 2.5"
        // ends in the same message as an unknown option. The limit of 1e6 keeps the cast to
        // int32_t in range.
        bool known = false;
        if (name == "span" && w.size() == 3 && Number(w[1], a) && Number(w[2], b) && a < b)
            x0 = a, x1 = b, known = true;
        else if (name == "line" && w.size() == 3 && Number(w[1], a) && Number(w[2], b) && b > 0)
            middle = a, height = b, known = true;
        else if (name == "step" && w.size() == 2 && Number(w[1], a) && a > 0)
            step = a, known = true;
        else if (name == "bottom" && w.size() == 2 && Number(w[1], a))
            bottom = a, bottomGiven = true, known = true;
        else if ((name == "seed" || name == "smoothing") && w.size() == 2 && Number(w[1], a) && a >= 0 &&
                 a == std::floor(a) && a < 1e6f)
            (name == "seed" ? seed : smoothing) = static_cast<int32_t>(a), known = true;
        else
            for (int32_t s = 0; s < TerrainProfileGenerator::kGeneratorCount; ++s)
                if (name == stages[s].name && w.size() == 3 && Number(w[2], b) && b >= 0)
                {
                    // Checked while parsing, because the later ApplyTo call uses the lookup's
                    // result without a null test.
                    if (FindPreset(s, w[1]) == nullptr)
                        return "no " + name + " preset \"" + w[1] + "\"";
                    stages[s].preset = w[1];
                    stages[s].weight = b;
                    known = true;
                }
        if (!known)
            return "\"" + fields[k] +
                   "\" is not one of \"span x0 x1\" (x0 below x1), \"line y h\" (h above 0), \"step S\" "
                   "(above "
                   "0), \"bottom B\", \"seed N\", \"smoothing N\" (whole numbers), \"noise | displacement | "
                   "curve | walk PRESET WEIGHT\" (a preset of the stage, a weight of 0 or more)";
    }
    if (bottomGiven && !(bottom < middle - height / 2))
        return "the bottom must lie below the line's rectangle";

    // The generator over the rectangle from x0 to x1 around the middle height, its stages from their
    // presets; its random numbers from the seed, so a build gives the same ground every time.
    TorvoEngine::Random::InitState(seed);
    auto* generator = rt::NewObject<TerrainProfileGenerator>();
    generator->m_replaceAll = true;
    generator->m_step = step;
    // The position is the centre of the rectangle: "span -24 40" gives x = 8 and a width of 64.
    generator->m_position = Vector2{(x0 + x1) / 2, middle};
    generator->m_size = Vector2{x1 - x0, height};
    generator->m_angle = 0;
    generator->m_smoothingPasses = smoothing;
    for (int32_t s = 0; s < TerrainProfileGenerator::kGeneratorCount; ++s)
    {
        (*generator->m_weights)[s] = stages[s].weight;
        // Only a stage named by an option has a preset; the others keep the new generator's own
        // settings at weight 0.
        if (!stages[s].preset.empty())
            FindPreset(s, stages[s].preset)->ApplyTo(generator);
    }
    GroundLine line;
    generator->Generate(line);
    if (!line.replaced)
        return "the terrain generator made no profile of these options";
    if (smoothing > 0)
        generator->Smooth(line);
    if (line.nodes.size() > 4096)
        return "the ground line has more points than a level file's mesh holds";

    std::vector<levelwriter::Vec2> points;
    // Both start from the first point, not from 0, so a line wholly above or below zero still
    // gives its true range.
    out.lowest = out.highest = line.nodes.front().y;
    for (const Vector2& p : line.nodes)
    {
        points.push_back(levelwriter::Vec2{p.x, p.y});
        out.lowest = std::min(out.lowest, p.y);
        out.highest = std::max(out.highest, p.y);
    }
    out.pointCount = static_cast<int32_t>(points.size());
    levelwriter::Object ground;
    ground.kind = levelwriter::Object::kPrefab;
    ground.name = "Ground";
    ground.prefabIndex = 0;
    ground.extraKind = 1;
    ground.terrain = levelwriter::GroundTerrain(points, bottomGiven ? bottom : middle - height / 2 - 10);
    ground.terrain.fillColor = 0x7A5C3AFFu; // the soil under the edge's grass
    out.bytes = levelwriter::Write({ground});
    return std::string();
}
