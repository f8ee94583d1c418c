/*
 * Keeps the installed parser and source builder in atomic function pointers, so they can be
 * swapped while other threads read them, and wraps each parser run.
 */
#include "engine/shaders/ShaderParser.h"

#include <atomic>

#include "engine/shaders/ShaderErrors.h"

namespace
{
std::atomic<ShaderTextParserFunc> g_Parser{nullptr};
std::atomic<ShaderSourceBuilderFunc> g_Builder{nullptr};
} // namespace

void SetShaderSourceBuilder(ShaderSourceBuilderFunc builder)
{
    g_Builder.store(builder, std::memory_order_release);
}

ShaderSourceBuilderFunc GetShaderSourceBuilder()
{
    return g_Builder.load(std::memory_order_acquire);
}

void SetShaderTextParser(ShaderTextParserFunc parser)
{
    g_Parser.store(parser, std::memory_order_release);
}

ShaderTextParserFunc GetShaderTextParser()
{
    return g_Parser.load(std::memory_order_acquire);
}

Tintwork::ParserShader* ParseShaderText(const char* text, size_t length, int32_t rendererKind,
                                        ShaderErrors& errors)
{
    // The length test comes first, so a shorter text is not read past its end.
    if (length >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    // With a set of its own the parser sees only this text's messages, not errors the caller
    // collected earlier.
    ShaderErrors parseErrors;
    Tintwork::ParserShader* result = nullptr;
    if (ShaderTextParserFunc parser = g_Parser.load(std::memory_order_acquire))
        result = parser(text, length, rendererKind, parseErrors);
    else
        parseErrors.AddShaderError("No shader parser is installed", 0, false);
    errors.MergeFrom(parseErrors);
    return result;
}
