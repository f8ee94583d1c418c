/*
 * Recovers a shader's parameter layout from its GLSL text, without a full parser. The source is
 * cut into tokens, then one pass looks for layout(...) declarations and sorts them into vertex
 * inputs, textures and the stage's constant block. Block members get offsets computed here by the
 * std140 rules, so these must agree with what the shader compiler assigns. Results are appended to
 * the caller's layout, which lets the vertex and fragment functions of a program be read in turn.
 */
#include "engine/gfxdevices/metal/MetalProgramLayout.h"

#include <cctype>
#include <cstdlib>

namespace
{
// The source as words and single punctuation characters, comments and preprocessor lines left out.
std::vector<std::string> Tokenize(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t p = 0;
    bool lineStart = true;
    while (p < text.size())
    {
        const char c = text[p];
        if (c == '\n')
        {
            lineStart = true;
            ++p;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++p;
            continue;
        }
        // Leading blanks leave lineStart set, so an indented directive is skipped too. The newline
        // itself is left for the main loop, which sets lineStart again.
        if (lineStart && c == '#')
        {
            while (p < text.size() && text[p] != '\n')
                ++p;
            continue;
        }
        lineStart = false;
        if (c == '/' && p + 1 < text.size() && text[p + 1] == '/')
        {
            while (p < text.size() && text[p] != '\n')
                ++p;
            continue;
        }
        if (c == '/' && p + 1 < text.size() && text[p + 1] == '*')
        {
            const size_t end = text.find("*/", p + 2);
            // An unclosed block comment swallows the rest of the text.
            p = end == std::string::npos ? text.size() : end + 2;
            continue;
        }
        // Numbers come out as words as well, so "binding = 16" yields three tokens, the last one
        // "16".
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
        {
            const size_t start = p;
            while (p < text.size() && (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '_'))
                ++p;
            tokens.push_back(text.substr(start, p - start));
            continue;
        }
        tokens.emplace_back(1, c);
        ++p;
    }
    return tokens;
}

bool IsPrecisionOrQualifier(const std::string& w)
{
    return w == "lowp" || w == "mediump" || w == "highp" || w == "flat" || w == "smooth" || w == "centroid";
}

// std140 placement of a member type: base alignment, size of one element, array stride, and what the
// value writer needs.
struct TypeFacts
{
    int32_t align, size, type, dimension;
    bool matrix;
};
// Fills f and answers true for the types it can place; for another type f is left untouched.
bool FactsOf(const std::string& t, TypeFacts& f)
{
    auto vector = [&](int32_t type, int32_t n)
    {
        // A vec3 aligns to 16 but occupies only 12 bytes, so a float after it lands in the
        // remaining 4.
        f = TypeFacts{n == 1 ? 4 : n == 2 ? 8 : 16, 4 * n, type, n, false};
        return true;
    };
    if (t == "float")
        return vector(0, 1);
    if (t == "int" || t == "uint")
        return vector(1, 1);
    if (t == "bool")
        return vector(2, 1);
    if (t.size() == 4 && t.compare(0, 3, "vec") == 0 && t[3] >= '2' && t[3] <= '4')
        return vector(0, t[3] - '0');
    // Signed and unsigned vectors share type 1, and boolean vectors take type 2.
    if (t.size() == 5 && (t[0] == 'i' || t[0] == 'u' || t[0] == 'b') && t.compare(1, 3, "vec") == 0 &&
        t[4] >= '2' && t[4] <= '4')
        return vector(t[0] == 'b' ? 2 : 1, t[4] - '0');
    if (t == "mat4" || t == "mat4x4")
    {
        f = TypeFacts{16, 64, 0, 4, true};
        return true;
    }
    if (t == "mat3" || t == "mat3x3")
    {
        // Each of the three columns is padded to 16 bytes, hence 48 rather than 36.
        f = TypeFacts{16, 48, 0, 3, true};
        return true;
    }
    return false;
}

// Answers 0 for a type that is not a sampler, which is how the reader tells a texture from a
// constant block. Kinds not named here, such as a shadow 2D sampler, count as 2D.
int32_t TextureDimension(const std::string& t)
{
    if (t.find("sampler") == std::string::npos)
        return 0;
    if (t.find("Cube") != std::string::npos)
        return 4;
    if (t.find("2DArray") != std::string::npos)
        return 5;
    if (t.find("3D") != std::string::npos)
        return 3;
    return 2;
}

int32_t AlignUp(int32_t v, int32_t a)
{
    // Rounds up by integer division, for v of 0 or more and positive a: 20 aligned to 16 is 35 /
    // 16 * 16 = 32.
    return (v + a - 1) / a * a;
}

// The value of "name = N" inside a layout qualifier's tokens, or -1.
int32_t QualifierValue(const std::vector<std::string>& q, const char* name)
{
    // Needs a literal number after the equals sign; a named constant gives -1 just as a missing
    // qualifier does.
    for (size_t i = 0; i + 2 < q.size(); ++i)
        if (q[i] == name && q[i + 1] == "=" && std::isdigit(static_cast<unsigned char>(q[i + 2][0])))
            return std::atoi(q[i + 2].c_str());
    return -1;
}
} // namespace

int32_t MetalBuiltinMatrixSlot(const std::string& name)
{
    return ObjectMatrixSlotOfName(name);
}

// The pointer refers into the blocks vector, so adding a block may invalidate it.
const MetalLayoutBlock* MetalProgramLayout::BlockOfStage(int32_t stage) const
{
    for (const MetalLayoutBlock& b : blocks)
        if (b.stage == stage)
            return &b;
    return nullptr;
}

// On failure the block being read is not added, but inputs, textures and blocks found earlier stay
// in layout.
bool ReadMetalFunctionLayout(const std::string& source, int32_t stage, MetalProgramLayout& layout,
                             std::string& reason)
{
    const std::vector<std::string> t = Tokenize(source);
    // Fragment bindings start at 16 so that both stages can share one numbering; subtracting the
    // base gives the stage's own index.
    const int32_t blockBinding = stage == 1 ? 0 : 16;
    const int32_t textureBase = stage == 1 ? 0 : 16;
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (t[i] != "layout" || i + 1 >= t.size() || t[i + 1] != "(")
            continue;
        size_t close = i + 2;
        while (close < t.size() && t[close] != ")")
            ++close;
        if (close >= t.size())
            break;
        const std::vector<std::string> qualifier(t.begin() + long(i + 2), t.begin() + long(close));
        size_t p = close + 1;
        while (p < t.size() && IsPrecisionOrQualifier(t[p]))
            ++p;
        if (p >= t.size())
            break;
        if (t[p] == "in" && stage == 1)
        {
            const int32_t location = QualifierValue(qualifier, "location");
            // Location 3 sets bit 3, adding 8 to the mask. Locations outside 0 to 15, including
            // the -1 of a missing qualifier, are ignored.
            if (location >= 0 && location < 16)
                layout.attributeMask |= 1u << location;
            i = p;
            continue;
        }
        if (t[p] != "uniform")
            continue;
        ++p;
        while (p < t.size() && IsPrecisionOrQualifier(t[p]))
            ++p;
        if (p + 1 >= t.size())
            break;
        const int32_t binding = QualifierValue(qualifier, "binding");
        if (const int32_t dimension = TextureDimension(t[p]); dimension != 0)
        {
            // In a fragment function binding 18 becomes unit 2. A sampler without a binding, or
            // with one from the other stage's range, is passed over.
            if (binding >= textureBase && binding < textureBase + 16)
                layout.textures.push_back(
                    MetalLayoutTexture{stage, t[p + 1], binding - textureBase, dimension});
            i = p + 1;
            continue;
        }
        // Passes over plain uniforms, which have no brace after the type, and blocks at other
        // bindings.
        if (t[p + 1] != "{" || binding != blockBinding)
            continue;
        MetalLayoutBlock block;
        block.stage = stage;
        block.name = t[p];
        int32_t offset = 0;
        size_t m = p + 2;
        while (m < t.size() && t[m] != "}")
        {
            while (m < t.size() && IsPrecisionOrQualifier(t[m]))
                ++m;
            if (m + 2 >= t.size())
                break;
            TypeFacts facts{};
            if (!FactsOf(t[m], facts))
            {
                // An unknown type ends the reading because its size is needed to place every
                // member after it.
                reason = block.name + ": a member of type " + t[m] + " cannot be placed";
                return false;
            }
            MetalLayoutValue value;
            value.name = t[m + 1];
            value.type = facts.type;
            value.dimension = facts.dimension;
            value.matrix = facts.matrix;
            size_t n = m + 2;
            int32_t count = 1;
            if (t[n] == "[" && n + 2 < t.size())
            {
                // The length must be a literal: atoi turns a constant's name into 0, which the
                // check below rejects.
                count = std::atoi(t[n + 1].c_str());
                value.arraySize = count;
                n += 3;
            }
            // One name per declaration is accepted, so "float a, b;" fails here at the comma.
            if (n >= t.size() || t[n] != ";" || count <= 0)
            {
                reason = block.name + ": the member " + value.name + " does not parse";
                return false;
            }
            const bool array = value.arraySize > 0;
            // std140 rounds an array's alignment and stride up to 16, so float c[2] spends 32
            // bytes. An array of length 1 follows the same rule.
            const int32_t align = array ? AlignUp(facts.align, 16) : facts.align;
            value.stride = array ? AlignUp(facts.size, 16) : facts.size;
            // For mat4 m; vec3 a; float b; float c[2]; the offsets are 0, 64, 76 and 80, and the
            // end is 112.
            offset = AlignUp(offset, align);
            value.offset = offset;
            offset += array ? value.stride * count : facts.size;
            // A per-object matrix is recorded by slot and kept out of the ordinary values. That
            // holds only for a single 4x4 matrix; an array or another type under the same name
            // stays an ordinary value. Either way it has already taken its space in the block.
            const int32_t slot = array ? -1 : MetalBuiltinMatrixSlot(value.name);
            if (slot >= 0 && value.matrix && value.dimension == 4)
                block.builtinOffsets[slot] = value.offset;
            else
                block.values.push_back(value);
            m = n + 1;
        }
        block.size = AlignUp(offset, 16);
        layout.blocks.push_back(block);
        // Resumes at the closing brace, so members are not scanned again as declarations.
        i = m;
    }
    return true;
}
