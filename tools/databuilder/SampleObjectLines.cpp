/*
 * Turns text lines of a sample into filled structs, flag values and raw bytes, and builds a light
 * probe grid from its parsed settings. Object lines are cut at their bars into trimmed fields,
 * whose numbers are then read as floats separated by whitespace. The record parsers write into the
 * caller's struct as they go, so its contents count only when the returned error text is empty.
 * The grid's settings must pass their parser before the builder runs, because the builder relies
 * on the ranges checked there. Relative asset files are looked up below s_SampleFolder.
 */
#include "tools/databuilder/SampleObjectLines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/stat.h>

#include "engine/core/math/Matrix3x3.h"
#include "engine/core/utilities/Format.h"
#include "engine/physics/Rigidbody.h"
#include "tools/databuilder/SampleKeys.h"
#include "tools/databuilder/BundleFiles.h"
#include "tools/atlasmaker/SvgSource.h"
#include "tools/imagediff/ImageDiff.h"

// Each strtof call starts where the last one stopped and skips leading whitespace itself. With
// count 3, "1 2" fails because the third call consumes nothing, and "1 2 3 4" fails because " 4"
// is left over. On failure the floats read so far stay in out.
bool ParseFloats(const std::string& text, float* out, int count)
{
    const char* at = text.c_str();
    for (int i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(at, &end);
        if (end == at)
            return false;
        at = end;
    }
    return Trim(at).empty();
}

// Empty fields are kept so that positions stay fixed: "a | | b" gives "a", "" and "b". Empty text
// gives one empty field, so the result has at least one element.
std::vector<std::string> SplitFields(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(separator, start);
        fields.push_back(
            Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

// Options are peeled off the end until the nine fixed fields remain, so they may come in any
// order. The values in out double as the record of which options were seen, so out has to arrive
// with its defaults.
std::string ParseSampleObject(const std::string& text, SampleObject& out)
{
    std::vector<std::string> f = SplitFields(text, '|');
    // Options after the nine fields: "texture name", "probes", "volume", "reflect r g b", "lightmap I" and "gi"
    // (a surface of the scene's realtime GI system).
    while (f.size() > 9)
    {
        int32_t slot = -1;
        std::string rest;
        std::istringstream words(f.back());
        std::string word;
        words >> word;
        // Handled ahead of the other options so that a bad slot gets its own message: "lightmap 3"
        // is taken, while "lightmap 4" and "lightmap 1 2" are refused. A second lightmap option
        // fails this test and ends the loop below as unrecognised.
        if (word == "lightmap" && out.lightmap < 0)
        {
            if (!(words >> slot) || (words >> rest) || slot < 0 || slot >= kLightmapCount)
                return "expected \"lightmap I\" with a slot from 0 to " + std::to_string(kLightmapCount - 1) +
                       ", got \"" + f.back() + "\"";
            out.lightmap = slot;
            f.pop_back();
            continue;
        }
        // compare comes first because a field shorter than the prefix fails it, which keeps
        // substr(8) from being called past the end of the string. The prefix includes its blank,
        // so "textures" does not match.
        if (f.back().compare(0, 8, "texture ") == 0 && !Trim(f.back().substr(8)).empty() &&
            out.texture.empty())
            out.texture = Trim(f.back().substr(8));
        else if (f.back().compare(0, 11, "procedural ") == 0 && !Trim(f.back().substr(11)).empty() &&
                 out.procedural.empty())
            out.procedural = Trim(f.back().substr(11));
        else if (f.back() == "probes" && !out.probes)
            out.probes = true;
        else if (f.back() == "volume" && !out.volume)
            out.volume = true;
        else if (f.back() == "gi" && !out.gi)
            out.gi = true;
        else if (f.back().compare(0, 8, "reflect ") == 0 && !out.reflects &&
                 ParseFloats(f.back().substr(8), out.reflect, 3))
            out.reflects = true;
        else
            break;
        f.pop_back();
    }
    // Reached with too few fields, or with more than nine when an unknown, malformed or repeated
    // option stopped the loop.
    if (f.size() != 9)
        return "expected \"name | mesh | shader | r g b a | x y z | yaw | sx sy sz | sorting layer | order\" "
               "and \"texture name\", \"procedural name\", \"probes\", \"volume\", \"reflect r g b\", "
               "\"lightmap I\" and \"gi\" if wanted";
    out.name = f[0];
    out.mesh = f[1];
    out.shader = f[2];
    out.sortingLayer = f[7];
    char* end = nullptr;
    // strtol reports no error by itself. An end still at the start means no digits were found, and
    // a character left at end means trailing text, as in "12a"; the condition below tests both.
    out.sortingOrder = (int32_t)std::strtol(f[8].c_str(), &end, 10);
    if (out.name.empty() || !ParseFloats(f[3], out.colour, 4) || !ParseFloats(f[4], out.position, 3) ||
        !ParseFloats(f[5], &out.yaw, 1) || !ParseFloats(f[6], out.scale, 3) || end == f[8].c_str() ||
        *end != 0)
        return "a field is empty or not a number";
    return std::string();
}

std::string ParseLightProbeGrid(const std::string& grid, const std::string& colours, LightProbeGrid& out)
{
    float g[7];
    float c[6];
    if (!ParseFloats(grid, g, 7) || !ParseFloats(colours, c, 6))
        return "expected \"x0 y0 z0 x1 y1 z1 n\" and lightprobes.colours \"r0 g0 b0 r1 g1 b1\"";
    // The builder divides by n - 1, so fewer than 2 probes a side cannot work. A value such as 2.5
    // fails because it differs from its truncated 2.
    if (g[6] != (float)(int32_t)g[6] || g[6] < 2 || g[6] > 8)
        return "the probes per side are a whole number from 2 to 8";
    for (int i = 0; i < 3; ++i)
    {
        // Written as a negated comparison so that a NaN is refused too. Equal corners would make
        // flat cells, whose offset matrix has no inverse.
        if (!(g[3 + i] > g[i]))
            return "the last corner lies beyond the first on every axis";
        out.first[i] = g[i];
        out.last[i] = g[3 + i];
        out.firstColour[i] = c[i];
        out.lastColour[i] = c[3 + i];
    }
    out.n = (int32_t)g[6];
    return std::string();
}

// Appends one entry per probe to each parallel array, then links the cells between them. Cell
// corners are numbered from 0, so probes must be empty on entry. With n = 2 this gives 8 probes
// and 6 cells, with n = 8 it gives 512 probes and 343 * 6 = 2058 cells.
void BuildLightProbeGrid(const LightProbeGrid& g, LightProbes& probes)
{
    LightProbeData& data = probes.GetData();
    const int32_t n = g.n;
    // Must match the push order of the loops below, with x running fastest. For n = 3, probe (1,
    // 2, 0) has index (0 * 3 + 2) * 3 + 1 = 7.
    auto index = [n](int32_t x, int32_t y, int32_t z) { return (z * n + y) * n + x; };
    for (int32_t z = 0; z < n; ++z)
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
            {
                const int32_t cell[3] = {x, y, z};
                float p[3];
                for (int i = 0; i < 3; ++i)
                    p[i] = g.first[i] + (g.last[i] - g.first[i]) * (float)cell[i] / (float)(n - 1);
                data.positions.push_back(Vector3f(p[0], p[1], p[2]));
                data.hullRays.push_back(Vector3f(0, 0, 0));
                // Runs from 0 at the first corner to 1 at the last. For n = 3, probe (1, 2, 0)
                // lies at 3 / 6 = 0.5 and gets the colour halfway between the two.
                const float along = (float)(x + y + z) / (float)(3 * (n - 1));
                SphericalHarmonicsL2 sh;
                sh.SetZero();
                // Each channel owns nine consecutive coefficients, so the constant terms sit at 0,
                // 9 and 18. The rest stay zero, which makes the light equal from all directions.
                for (int channel = 0; channel < 3; ++channel)
                    sh.sh[channel * 9] =
                        g.firstColour[channel] + (g.lastColour[channel] - g.firstColour[channel]) * along;
                probes.GetBakedCoefficients().push_back(sh);
                probes.GetBakedLightOcclusion().push_back(LightProbeOcclusion());
            }
    // The six orders in which the three axes can be stepped, one tetrahedron each. For n = 2, the
    // order {1, 0, 2} visits (0,0,0), (0,1,0), (1,1,0) and (1,1,1), which are probes 0, 2, 3 and
    // 7.
    const int32_t orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::map<std::array<int32_t, 3>, std::pair<int32_t, int32_t>> faces; // sorted corners: (cell, corner)
    for (int32_t z = 0; z + 1 < n; ++z)
        for (int32_t y = 0; y + 1 < n; ++y)
            for (int32_t x = 0; x + 1 < n; ++x)
                for (const auto& order : orders)
                {
                    // A path along the three axes from the cube's first corner to its last.
                    int32_t at[3] = {x, y, z};
                    int32_t corners[4];
                    corners[0] = index(at[0], at[1], at[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++at[order[step]];
                        corners[step + 1] = index(at[0], at[1], at[2]);
                    }
                    Tetrahedron tet;
                    for (int i = 0; i < 4; ++i)
                        tet.indices[i] = corners[i];
                    // Columns: corner i minus corner 3; its inverse turns an offset from corner 3 into the
                    // weights of corners 0..2.
                    const Vector3f p3 = data.positions[(size_t)corners[3]];
                    Matrix3x3f m;
                    for (int column = 0; column < 3; ++column)
                    {
                        const Vector3f d = data.positions[(size_t)corners[column]] - p3;
                        m.Get(0, column) = d.x;
                        m.Get(1, column) = d.y;
                        m.Get(2, column) = d.z;
                    }
                    // The inverse exists because the three offsets run along different axis
                    // combinations and the parser demands a positive extent on each axis.
                    m.Invert();
                    // Stored column by column: row 1 of column 2 goes to element 2 * 3 + 1 = 7.
                    for (int row = 0; row < 3; ++row)
                        for (int column = 0; column < 3; ++column)
                            tet.matrix[column * 3 + row] = m.Get(row, column);
                    // The index this cell will have once it is pushed at the end of the loop body.
                    // Nothing else may be pushed in between, or the neighbour links would point at
                    // the wrong cell.
                    const int32_t self = (int32_t)data.tetrahedra.size();
                    for (int opposite = 0; opposite < 4; ++opposite)
                    {
                        // The face opposite a corner is made of the other three, so neighbour slot
                        // i lies across from corner i.
                        std::array<int32_t, 3> face;
                        for (int i = 0, k = 0; i < 4; ++i)
                            if (i != opposite)
                                face[(size_t)k++] = corners[i];
                        // Sorting makes the key depend on the corner set alone, so both cells at a
                        // face look up the same entry.
                        std::sort(face.begin(), face.end());
                        const auto found = faces.find(face);
                        // The first cell to reach a face records itself, and the second links both
                        // directions. Faces on the grid's boundary are met once, so their
                        // neighbour slots keep the value a new Tetrahedron starts with.
                        if (found == faces.end())
                            faces[face] = {self, opposite};
                        else
                        {
                            tet.neighbors[opposite] = found->second.first;
                            data.tetrahedra[(size_t)found->second.first].neighbors[found->second.second] =
                                self;
                        }
                    }
                    data.tetrahedra.push_back(tet);
                }
}

// The text field may be empty but cannot contain a bar, since that would change the field count.
std::string ParseTextObject(const std::string& text, TextObject& out)
{
    const std::vector<std::string> f = SplitFields(text, '|');
    if (f.size() != 6)
        return "expected \"name | text | x y z | character size | anchor | r g b a\"";
    out.name = f[0];
    out.text = f[1];
    if (out.name.empty() || !ParseFloats(f[2], out.position, 3) ||
        !ParseFloats(f[3], &out.characterSize, 1) || !ParseFloats(f[4], &out.anchor, 1) ||
        !ParseFloats(f[5], out.colour, 4))
        return "a field is empty or not a number";
    // The anchor is read and kept as a float, so fractions have to be ruled out here.
    if (out.anchor < 0 || out.anchor > 8 || out.anchor != (float)(int32_t)out.anchor)
        return "the anchor is a whole number from 0 to 8";
    return std::string();
}

std::string ParseScriptedObject(const std::string& text, ScriptedObject& out)
{
    const std::vector<std::string> f = SplitFields(text, '|');
    if (f.size() != 2 || f[0].empty())
        return "expected \"name | Class Class ...\"";
    out.name = f[0];
    // "none": a game object without script components, for the engine components of its own lines.
    if (f[1] == "none")
        return std::string();
    std::istringstream words(f[1]);
    for (std::string word; words >> word;)
    {
        const size_t dot = word.find_last_of('.');
        // Splits at the last dot, so "A.B.C" becomes namespace "A.B" and class "C". Without a dot,
        // npos + 1 wraps to 0, which cannot equal the size of a word that was read, so the plain
        // name passes.
        if (dot == 0 || dot + 1 == word.size())
            return "a class name \"" + word + "\" without its class";
        out.classes.emplace_back(dot == std::string::npos ? std::string() : word.substr(0, dot),
                                 dot == std::string::npos ? word : word.substr(dot + 1));
    }
    if (out.classes.empty())
        return "no script class";
    return std::string();
}

// Cuts at the first two bars and leaves the rest whole, so the contents of a text asset may
// themselves contain bars.
std::string ParseTextAsset(const std::string& text, TextAssetSource& out)
{
    const size_t first = text.find('|');
    const size_t second = first == std::string::npos ? first : text.find('|', first + 1);
    if (second == std::string::npos)
        return "expected \"path | text | contents\", \"path | file | name\" or \"path | drawing | file.svg W H\"";
    out.path = Trim(text.substr(0, first));
    const std::string kind = Trim(text.substr(first + 1, second - first - 1));
    const std::string rest = Trim(text.substr(second + 1));
    if (out.path.empty() || out.path.back() == '/')
        return "the resource path names no asset";
    if (kind == "text")
    {
        out.bytes.clear();
        for (size_t i = 0; i < rest.size(); ++i)
        {
            char c = rest[i];
            // An escaped pair is consumed together, so a doubled backslash followed by n yields a
            // backslash and an n rather than a line break. A backslash before any other character
            // is kept as it stands. Since the field was trimmed, a closing line break has to be
            // written as an escape.
            if (c == '\\' && i + 1 < rest.size())
            {
                const char next = rest[i + 1];
                if (next == 'n' || next == 't' || next == '\\')
                {
                    c = next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                    ++i;
                }
            }
            out.bytes.push_back(c);
        }
        return std::string();
    }
    if (kind == "drawing")
    {
        // "drawing.svg W H": the drawing rasterised to W x H pixels, kept as the bytes of a PNG file (for
        // a script that decodes an image from a text asset, as a downloaded creative is decoded).
        std::istringstream words(rest);
        std::string name, extra;
        int32_t width = 0, height = 0;
        // Reading by words means a drawing's file name cannot contain blanks, unlike the "file"
        // kind, which takes the whole field. The extra word catches anything after the height.
        if (!(words >> name >> width >> height) || (words >> extra) || width < 1 || height < 1 || width > 4096 ||
            height > 4096)
            return "expected \"drawing FILE.svg W H\" with 1 to 4096 whole pixels a side";
        const std::string file = name[0] == '/' ? name : s_SampleFolder + "/" + name;
        imagediff::Image picture;
        std::string error;
        if (!atlasmaker::RasteriseSvg(file, width, height, atlasmaker::DefaultCacheFolder(), picture, &error))
            return error;
        std::vector<uint8_t> png;
        if (!imagediff::EncodePng(picture, png, &error))
            return Format("cannot encode %s: %s", file.c_str(), error.c_str());
        out.bytes.assign(png.begin(), png.end());
        return std::string();
    }
    if (kind != "file")
        return "the second field is \"text\", \"file\" or \"drawing\", got \"" + kind + "\"";
    if (rest.empty())
        return "no file named";
    const std::string file = rest[0] == '/' ? rest : s_SampleFolder + "/" + rest;
    // Checked before opening, because a path may exist and still be a folder or a pipe, which
    // should give a clear message rather than a failed or blocking read.
    struct stat st;
    if (::stat(file.c_str(), &st) != 0)
        return Format("cannot read %s: %s", file.c_str(), std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Format("cannot read %s: not a regular file", file.c_str());
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Format("cannot read %s: %s", file.c_str(), std::strerror(errno));
    out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return Format("cannot read %s: %s", file.c_str(), std::strerror(errno));
    return std::string();
}

// Changes A to Z alone, independent of the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

std::string ParseLayerMask(TagManager& tags, const std::string& names, uint32_t* mask)
{
    *mask = 0;
    // Names are split at whitespace, so a layer whose name contains a blank cannot be given here.
    // Empty text yields mask 0 without an error, and layers 5 and 8 give 32 + 256 = 288.
    std::istringstream words(names);
    for (std::string layerName; words >> layerName;)
    {
        const int32_t layer = tags.StringToLayer(layerName);
        if (layer < 0)
            return "no layer \"" + layerName + "\" (a built-in or \"layers\" name)";
        *mask |= 1u << layer;
    }
    return std::string();
}

// "axis 0 0 1" gives "axis" and "0 0 1", and "trigger" gives "trigger" and an empty rest. The
// field should be trimmed already, since a leading blank would produce an empty name.
std::pair<std::string, std::string> SplitOption(const std::string& field)
{
    const size_t blank = field.find_first_of(" \t");
    if (blank == std::string::npos)
        return {field, std::string()};
    return {field.substr(0, blank), Trim(field.substr(blank + 1))};
}

int32_t ParseConstraints(const std::string& text)
{
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    // A lone number is taken as the flags themselves. Bits 1 to 6 add up to 126 and bit 0 is not
    // accepted, so 0 and 126 pass while 3 and 128 give -1.
    if (end != text.c_str() && Trim(end).empty())
        return number >= 0 && number <= 126 && (number & 1) == 0 ? (int32_t)number : -1;
    static const std::pair<const char*, int32_t> kNames[] = {
        {"positionX", Rigidbody::kFreezePositionX}, {"positionY", Rigidbody::kFreezePositionY},
        {"positionZ", Rigidbody::kFreezePositionZ}, {"rotationX", Rigidbody::kFreezeRotationX},
        {"rotationY", Rigidbody::kFreezeRotationY}, {"rotationZ", Rigidbody::kFreezeRotationZ},
        {"position", Rigidbody::kFreezePosition},   {"rotation", Rigidbody::kFreezeRotation}};
    int32_t flags = 0;
    std::istringstream words(text);
    int count = 0;
    for (std::string word; words >> word; ++count)
    {
        int32_t flag = -1;
        for (const auto& [name, value] : kNames)
            if (word == name)
                flag = value;
        if (flag < 0)
            return -1;
        // Combining with OR makes repeated or overlapping names harmless, such as "position
        // positionX".
        flags |= flag;
    }
    // Empty text names no axis and is refused, whereas an explicit 0 above is a valid empty set.
    return count > 0 ? flags : -1;
}

int32_t ParseCombineMode(const std::string& text)
{
    // The position in this list is the returned value, so the order must not change: "multiply"
    // gives 2. The match is exact, including case.
    const char* const kModes[] = {"average", "minimum", "multiply", "maximum"};
    for (int32_t i = 0; i < 4; ++i)
        if (text == kModes[i])
            return i;
    return -1;
}
