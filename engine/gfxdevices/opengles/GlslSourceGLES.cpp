/*
 * Turns one program text into the stage texts meant for the driver and works out from the vertex
 * text which attribute names go to which locations. All of it is string work without a GL call, so
 * no context has to be current. The stage split comes first; the header scan then gives the point
 * where the fragment patches insert their lines, and the cache key is hashed over the split texts.
 * The attribute scan walks a fixed table in input order and places the tangent last, because its
 * slot depends on the inputs already recorded.
 */
#include "engine/gfxdevices/opengles/GlslSourceGLES.h"

#include "engine/core/utilities/Hash.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/programs/IfdefSections.h"
#include "engine/gfxdevices/opengles/GraphicsCapsGLES.h"

#include <cstdio>
#include <cstring>

namespace
{
struct AttributeRowGLES
{
    const char* handWritten;
    const char* translated;
    int32_t location;
    const char* channel;
};
// The row index is the vertex input number, so rows cannot be reordered. The row with location -1
// holds input 3 open, which puts the texture coordinates one location below their input:
// _glesMultiTexCoord0 is input 4 at location 3.
const AttributeRowGLES kAttributeRows[12] = {
    {"_glesVertex", "in_POSITION0", 0, "Vertex"},
    {"_glesColor", "in_COLOR0", 1, "Color"},
    {"_glesNormal", "in_NORMAL0", 2, "Normal"},
    {"_gles_unused__", "_gles_unused__", -1, nullptr},
    {"_glesMultiTexCoord0", "in_TEXCOORD0", 3, "TexCoord"},
    {"_glesMultiTexCoord1", "in_TEXCOORD1", 4, "TexCoord1"},
    {"_glesMultiTexCoord2", "in_TEXCOORD2", 5, "TexCoord2"},
    {"_glesMultiTexCoord3", "in_TEXCOORD3", 6, "TexCoord3"},
    {"_glesMultiTexCoord4", "in_TEXCOORD4", 7, "TexCoord4"},
    {"_glesMultiTexCoord5", "in_TEXCOORD5", 8, "TexCoord5"},
    {"_glesMultiTexCoord6", "in_TEXCOORD6", 9, "TexCoord6"},
    {"_glesMultiTexCoord7", "in_TEXCOORD7", 10, "TexCoord7"},
};

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \n\t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

size_t CountOf(const std::string& text, const char* part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

ChannelAssignsGLES::ChannelAssignsGLES()
{
    // Sets every byte to 0xFF, which int8_t reads as -1: no input has a channel yet.
    std::memset(channel, -1, sizeof(channel));
}

void ChannelAssignsGLES::Bind(int32_t input, int32_t shaderChannel)
{
    // Pairs out of range are dropped without a report, which also keeps both shifts below 32 bits.
    if (input < 0 || input >= kVertexInputCountGLES || shaderChannel < 0 || shaderChannel >= 8)
        return;
    channel[input] = static_cast<int8_t>(shaderChannel);
    inputMask |= 1u << input;
    channelMask |= 1u << shaderChannel;
}

int32_t ShaderChannelFromName(const char* name)
{
    // The position in this list is the channel number; the scan relies on it when it binds the
    // literal channels 0 and 7.
    static const char* const kChannels[] = {"Vertex",    "Normal",    "Color",     "TexCoord",
                                            "TexCoord1", "TexCoord2", "TexCoord3", "Tangent"};
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < 8; ++i)
        if (std::strcmp(name, kChannels[i]) == 0)
            return i;
    return -1;
}

GlslStageTextsGLES SplitGlslStages(std::string_view source)
{
    std::string rest(source);
    std::string sections[5];
    const char* const names[5] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
    // Each pass hands on what the previous one left, so `rest` is the text outside all five
    // sections only once the loop has ended. That shared text then goes in front of each stage.
    for (int32_t i = 0; i < 5; ++i)
    {
        std::string remainder;
        sections[i] = ExtractIfdefSections(names[i], rest, &remainder);
        rest = std::move(remainder);
    }
    GlslStageTextsGLES texts;
    texts.vertex = Trimmed(rest + sections[0]);
    texts.fragment = Trimmed(rest + sections[1]);
    // A section of at most two characters counts as absent and gives an empty text; otherwise the
    // shared text alone would pass for a stage. Vertex and fragment have no such test.
    auto optional = [&](const std::string& section)
    { return section.size() > 2 ? Trimmed(rest + section) : std::string(); };
    texts.geometry = optional(sections[2]);
    texts.domain = optional(sections[3]);
    texts.hull = optional(sections[4]);
    return texts;
}

size_t GlslHeaderLength(std::string_view text)
{
    size_t at = 0;
    for (;;)
    {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        // For "#version 300 es", a newline and "void main()" the result is 16, the index of
        // `void`. A comment or a #define ends the header, even if an #extension line follows it.
        if (text.substr(at, 4) == "#ext" || text.substr(at, 4) == "#ver")
        {
            while (at < text.size() && text[at] != '\n' && text[at] != '\r')
                ++at;
            continue;
        }
        return at;
    }
}

std::string InsertAdrenoDefineGLES(const std::string& text)
{
    const size_t header = GlslHeaderLength(text);
    return text.substr(0, header) + "#define TORVO_ADRENO_ES3 1\n" + text.substr(header);
}

std::string PrepareFragmentTextGLES(const std::string& text, int32_t level, bool highPrecision, bool adreno,
                                    bool retry, bool cubeLodWorkaround)
{
    std::string out = text;
    // ES fragment shaders have no default float precision. The test is a plain text search for
    // highp and mediump, so a lowp statement does not count and the new line goes ahead of it.
    if (IsLevelES(level) && out.find("precision highp float") == std::string::npos &&
        out.find("precision mediump float") == std::string::npos)
    {
        const size_t header = GlslHeaderLength(out);
        out = out.substr(0, header) + (highPrecision ? "precision highp float" : "precision mediump float") +
              ";\n" + out.substr(header);
    }
    // Inserts at the same header end as the step above, so the define lands before the precision
    // line.
    if (adreno)
        out = InsertAdrenoDefineGLES(out);
    if (retry && cubeLodWorkaround &&
        (out.find("textureCubeLodEXT") != std::string::npos ||
         out.find("textureCubeGradEXT") != std::string::npos))
    {
        LogConsolePrintf("textureCubeLodEXT or textureCubeGradEXT usage detected.\n");
        LogConsolePrintf("GL_EXT_shader_texture_lod extension is buggy on PowerVR drivers.\n");
        LogConsolePrintf(
            "replacing textureCubeLodEXT->textureCubeLod and textureCubeGradEXT->textureCubeGradARB as "
            "a workaround.\n");
        for (size_t at = out.find("textureCube"); at != std::string::npos;
             at = out.find("textureCube", at + 1))
        {
            // "textureCube" has 11 characters. Both replacements keep the length (LodEXT gets
            // three blanks for its suffix, GradEXT becomes GradARB), so no other text moves while
            // the search goes on.
            const size_t after = at + 11;
            if (out.compare(after, 6, "LodEXT") == 0)
                out.replace(after + 3, 3, "   ");
            else if (out.compare(after, 7, "GradEXT") == 0)
                out.replace(after + 4, 3, "ARB");
        }
    }
    return out;
}

std::string ProgramBinaryKeyGLES(const GlslStageTextsGLES& texts)
{
    std::string all;
    for (const std::string* t : {&texts.vertex, &texts.fragment, &texts.geometry, &texts.hull, &texts.domain})
    {
        // Each text with its length, so that moving text from one stage to the next changes the key.
        const uint64_t length = t->size();
        all.append(reinterpret_cast<const char*>(&length), sizeof(length));
        all += *t;
    }
    uint64_t h1 = 0, h2 = 0;
    SpookyHash128(all.data(), all.size(), &h1, &h2);
    char key[33];
    // Leading zeros keep each 64-bit half at 16 digits, so the name has 32 characters for any
    // hash, plus the terminator.
    std::snprintf(key, sizeof(key), "%016llx%016llx", (unsigned long long)h1, (unsigned long long)h2);
    return key;
}

bool ScanVertexAttributesGLES(const std::string& vertex, int32_t maxAttribs, ChannelAssignsGLES& inputs,
                              std::vector<AttributeBindingGLES>& bindings)
{
    bool ok = true;
    for (int32_t input = 0; input < 12 && ok; ++input)
    {
        const AttributeRowGLES& row = kAttributeRows[input];
        if (row.location < 0)
            continue;
        for (const char* attribute : {row.handWritten, row.translated})
        {
            if (vertex.find(attribute) == std::string::npos)
                continue;
            // With maxAttribs 8, a text naming _glesMultiTexCoord5 (location 8) ends the scan
            // here, before the tangent is looked at.
            if (row.location >= maxAttribs)
            {
                ReportLogEntry("Shader uses too many vertex attributes for this platform", __LINE__,
                               kLogModeError);
                ok = false;
                break;
            }
            bindings.push_back(AttributeBindingGLES{row.location, attribute});
            // TexCoord4 to TexCoord7 have no shader channel: their names are bound, but `inputs`
            // does not record them.
            const int32_t channel = ShaderChannelFromName(row.channel);
            if (channel >= 0)
                inputs.Bind(input, channel);
        }
    }
    // Past the platform's attribute count nothing more is bound; the link still follows.
    if (!ok)
        return false;
    if (CountOf(vertex, "INTERNALTESSPOS") >= 2)
    {
        inputs.Bind(0, 0);
        bindings.push_back(AttributeBindingGLES{0, vertex.find("in_INTERNALTESSPOS0") != std::string::npos
                                                       ? "in_INTERNALTESSPOS0"
                                                       : "_glesInternalTessPos"});
    }
    if (CountOf(vertex, "TANGENT") >= 2)
    {
        // Takes the first input from 6 up without a channel, at the location one below it. If
        // TexCoord2 holds input 6, the tangent gets input 7 and location 6.
        for (int32_t input = 6; input <= 26; ++input)
        {
            if (inputs.IsAssigned(input))
                continue;
            inputs.Bind(input, 7);
            bindings.push_back(AttributeBindingGLES{
                input - 1, vertex.find("in_TANGENT0") != std::string::npos ? "in_TANGENT0" : "_glesTANGENT"});
            break;
        }
    }
    return ok;
}
