/*
 * Turns one row of the shader tables into the bytes of its stored record. The Tintwork text and
 * its two GLSL programs are read from s_ShaderFolder, which has to be set before the first call,
 * then baked with the row's channels and define lists. An empty result means failure, reported on
 * stderr.
 */
#include "tools/databuilder/BuiltinShaders.h"

#include <cstdio>
#include <sstream>

#include "tools/shaderbake/MetalLibrarySource.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/Shader.h"
#include "tools/databuilder/BundleFiles.h"

namespace
{
// The name a shader source declares (the text between the quotes after "Shader").
std::string DeclaredShaderName(const std::string& text)
{
    const size_t at = text.find("Shader");
    // A failed search passes npos on to the next step, so a text without the word or the closing
    // quote gives an empty name; Shader "UI/Default" gives UI/Default.
    const size_t open = at == std::string::npos ? at : text.find('"', at);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}
} // namespace

std::vector<uint8_t> BakeShaderRecord(const BakedShaderSource& source, std::string* declaredName)
{
    const std::string text = ReadTextFile(s_ShaderFolder + "/" + source.source);
    const std::string es3 = ReadTextFile(s_ShaderFolder + "/" + source.glsl + ".glsl");
    const std::string es2 = ReadTextFile(s_ShaderFolder + "/" + source.glsl + ".es2.glsl");
    // ReadTextFile gives an empty string for an unreadable file and for an empty one, so both end
    // here, before declaredName is touched.
    if (text.empty() || es3.empty() || es2.empty())
    {
        std::fprintf(stderr, "torvo_databuilder: the shader sources of %s are missing in %s\n", source.name,
                     s_ShaderFolder.c_str());
        return {};
    }
    if (declaredName != nullptr)
        *declaredName = DeclaredShaderName(text);
    // The source mask names the vertex channels the draw binds.
    const auto words = [](const char* list)
    {
        // Only whitespace separates: "META A+B" gives two words, the combination A+B staying
        // whole, and a null list gives none.
        std::vector<std::string> out;
        std::istringstream stream(list != nullptr ? list : "");
        for (std::string word; stream >> word;)
            out.push_back(word);
        return out;
    };
    // The Metal device's programs come with the GLSL ones.
    std::string reason;
    std::vector<uint8_t> record =
        shader_bake::BakeShaderWithMetal(source.name, text, es3, es2, source.channels, words(source.variantDefine),
                                         words(source.keywordDefines), reason);
    if (record.empty())
        std::fprintf(stderr, "torvo_databuilder: the programs of %s do not translate for Metal: %s\n", source.name,
                     reason.c_str());
    return record;
}
