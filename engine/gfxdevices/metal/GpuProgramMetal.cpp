/*
 * Turns Metal library source into one usable shader function and a description of the constant
 * blocks and textures it reads. Compiling comes first: it sets the stage, builds the library and
 * looks up the entry point. The layout reader then uses that stage to choose which sections of the
 * same source to parse, and the parameter filler lists what it stored in m_Layout. Programs built
 * through CreateFromSource only compile here, so their layout stays empty until ReadLayout is
 * called with their entry name.
 */
#include "engine/gfxdevices/metal/GpuProgramMetal.h"

#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/shaders/GpuProgramParameters.h"

GpuProgramMetal::~GpuProgramMetal() = default;

// The && chain runs each step only after the one before succeeded, so parameters stay untouched
// when compiling or reading the layout fails. The new object is returned either way and belongs to
// the caller.
GpuProgramMetal* CreateGpuProgramMetal(mtl::Device* device, int32_t programType, const char* source,
                                       size_t length, GpuProgramParameters* parameters)
{
    GpuProgramMetal* program = new GpuProgramMetal(device);
    if (program->CreateFromTintworkSource(programType, source, length) &&
        program->ReadLayout(source, length) && parameters != nullptr)
        program->FillParameters(*parameters);
    return program;
}

bool GpuProgramMetal::ReadLayout(const char* source, size_t length, const char* entryName)
{
    // Starting from an empty layout keeps a repeated read from adding to the blocks of the
    // previous one.
    m_Layout = MetalProgramLayout();
    std::vector<mtl::LibrarySection> sections;
    std::string reason;
    if (source == nullptr || !mtl::SplitLibrarySource(std::string(source, length), sections, reason))
        return false;
    // This program's own function first, so that its stage's block is the first constant buffer.
    for (int32_t pass = 0; pass < 2; ++pass)
        for (const mtl::LibrarySection& s : sections)
        {
            // Name and type must both match, because a vertex and a fragment section may share the
            // entry name.
            const bool own = s.name == entryName && int32_t(s.type) == m_Stage;
            const bool fragmentOfVertex = m_Stage == 1 && !own && s.type == 2;
            // Pass 0 takes only the program's own function. Pass 1 takes only fragment sections,
            // and only for a vertex program, so a fragment program reads nothing in it.
            if ((pass == 0 && !own) || (pass == 1 && !fragmentOfVertex))
                continue;
            // The first fragment function that yields a block for stage 2 wins, and later ones are
            // skipped. One that added no block leaves the way open for the next.
            if (m_Layout.BlockOfStage(int32_t(s.type)) != nullptr && pass == 1)
                continue;
            if (!ReadMetalFunctionLayout(s.source, int32_t(s.type), m_Layout, reason))
            {
                LogConsolePrintf("Metal: %s\n", reason.c_str());
                // A partly read layout is dropped, so block sizes and stages are then reported as
                // 0.
                m_Layout = MetalProgramLayout();
                m_NotSupported = true;
                return false;
            }
        }
    return true;
}

void GpuProgramMetal::FillParameters(GpuProgramParameters& parameters) const
{
    for (size_t b = 0; b < m_Layout.blocks.size(); ++b)
    {
        const MetalLayoutBlock& block = m_Layout.blocks[b];
        // Lists count from 1, matching StageOfConstantBuffer, where 0 means no stage. With a
        // vertex and a fragment block, these become lists 1 and 2.
        const int32_t list = int32_t(b) + 1;
        parameters.AddConstantBuffer(FastPropertyName(block.name.c_str()), block.size);
        for (const MetalLayoutValue& v : block.values)
        {
            const FastPropertyName name(v.name.c_str());
            if (v.matrix)
                parameters.AddMatrixParam(name, v.type, v.arraySize, v.offset, v.dimension, list);
            else
                parameters.AddVectorParam(name, v.type, v.arraySize, v.offset, v.dimension, list);
        }
    }
    // A vertex texture on unit 3 is listed as 35, a fragment texture on unit 3 as 3.
    for (const MetalLayoutTexture& t : m_Layout.textures)
        parameters.AddTextureParam(FastPropertyName(t.name.c_str()),
                                   t.stage == 1 ? t.unit + kMetalVertexTextureUnitBase : t.unit, -1,
                                   t.dimension);
}

bool GpuProgramMetal::CreateFromTintworkSource(int32_t programType, const char* source, size_t length)
{
    m_Stage = programType == kProgramTypeVertex ? 1 : 2;
    m_ProgramType = m_Stage;
    m_StageType = m_Stage;
    if (!CompileAndLookUp(source, length, "xlatMtlMain"))
    {
        // Only this path marks the program as not supported; CreateFromSource just returns false.
        m_NotSupported = true;
        return false;
    }
    return true;
}

bool GpuProgramMetal::CreateFromSource(int32_t stage, const char* source, size_t length,
                                       const char* entryName)
{
    m_Stage = stage;
    m_ProgramType = stage == 1 ? 1 : 2;
    m_StageType = m_Stage;
    return CompileAndLookUp(source, length, entryName);
}

bool GpuProgramMetal::CompileAndLookUp(const char* source, size_t length, const char* entryName)
{
    // The pool takes the temporary strings and error objects of the compile. The library and
    // function outlive it because they are held by owning references.
    mtl::AutoreleasePoolPush();
    mtl::Ref<mtl::Library> library = mtl::Ref<mtl::Library>::Adopt(CompileMetalLibrary(source, length));
    // The library is tested first because GetEntryPoint calls through it without a check.
    const bool found = library && GetEntryPoint(library.Get(), entryName);
    mtl::AutoreleasePoolPop();
    return found && m_Function;
}

mtl::Library* GpuProgramMetal::CompileMetalLibrary(const char* source, size_t length)
{
    if (m_Device == nullptr || source == nullptr)
        return nullptr;
    // Compile options from the class table when it has them.
    mtl::Ref<mtl::CompileOptions> options;
    // Without the class, options stays empty and a null pointer is passed to the compiler call.
    if (const mtl::Class* c = GetMetalClasses().compileOptions)
        options = mtl::Ref<mtl::CompileOptions>::Adopt(static_cast<mtl::CompileOptions*>(c->newObject()));
    if (options)
        options->setFastMathEnabled(true);
    const std::string text(source, length);
    mtl::Error* error = nullptr;
    mtl::Library* library =
        m_Device->newLibraryWithSource(mtl::String::stringWithUTF8(text), options.Get(), &error);
    // The error is checked apart from the library, since a compile with warnings can deliver both.
    if (error != nullptr)
    {
        mtl::String* description = error->localizedDescription();
        mtl::String* reason = error->localizedFailureReason();
        LogConsolePrintf("%s\n%s\n\n",
                         description != nullptr ? description->UTF8String().c_str() : "<unknown>",
                         reason != nullptr ? reason->UTF8String().c_str() : "");
        size_t start = 0;
        // For "a\nb\n" this prints "a" and "b" and stops with start at 4, so a closing newline
        // adds no empty line.
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            LogConsolePrintf("%s\n", text.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
    return library;
}

bool GpuProgramMetal::GetEntryPoint(mtl::Library* library, const char* entryName)
{
    // The old function is replaced even when the lookup finds nothing, so m_Function is empty
    // after a failure.
    m_Function =
        mtl::Ref<mtl::Function>::Adopt(library->newFunctionWithName(mtl::String::stringWithUTF8(entryName)));
    if (!m_Function)
    {
        LogConsolePrintf("Metal: Failed to get shader entry point '%s'\n", entryName);
        return false;
    }
    return true;
}
