// Feeds program texts to the GLSL stage split and the source patches of the OpenGL ES programs. Checked each
// time: no stage text is longer than the source plus its patches, the header never runs past the text, a
// patched text still ends with the original body, and the cube-lod workaround keeps the length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfxdevices/opengles/GlslSourceGLES.h"
#include "fuzz/QuietLog.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void CheckPatches(const std::string& text)
{
    const size_t header = GlslHeaderLength(text);
    if (header > text.size())
        __builtin_trap();
    const std::string body = text.substr(header);
    for (int32_t level : {1, 2, 9})
        for (bool adreno : {false, true})
        {
            const std::string patched =
                PrepareFragmentTextGLES(text, level, level != 1, adreno, false, false);
            if (patched.size() < text.size() ||
                patched.compare(patched.size() - body.size(), body.size(), body) != 0)
                __builtin_trap();
        }
    if (PrepareFragmentTextGLES(text, 9, true, false, true, true).size() != text.size())
        __builtin_trap();
    const std::string adreno = InsertAdrenoDefineGLES(text);
    if (adreno.size() != text.size() + 27)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    static const bool quiet = (fuzz::QuietEngineLog(), true);
    (void)quiet;
    const std::string source(reinterpret_cast<const char*>(data), size);
    const GlslStageTextsGLES texts = SplitGlslStages(source);
    for (const std::string* t : {&texts.vertex, &texts.fragment, &texts.geometry, &texts.hull, &texts.domain})
    {
        if (t->size() > source.size() * 2 + 1)
            __builtin_trap();
        CheckPatches(*t);
    }
    ChannelAssignsGLES inputs;
    std::vector<AttributeBindingGLES> bindings;
    ScanVertexAttributesGLES(texts.vertex, 11, inputs, bindings);
    for (const AttributeBindingGLES& binding : bindings)
        if (binding.location < 0 || binding.location >= 26 || binding.name == nullptr)
            __builtin_trap();
    if (ProgramBinaryKeyGLES(texts).size() != 32)
        __builtin_trap();
    return 0;
}
