/*
 * Compiles Metal shader source at run time and keeps the one entry-point function found in it. The
 * factory makes the object before it compiles anything, so a failed compile still yields a program
 * object and not null. Both creation paths set the stage fields and then meet in CompileAndLookUp,
 * which takes a library from CompileMetalLibrary, looks the function up in it and lets the library
 * go.
 */
#include "engine/gfx/metal/GpuProgramMetal.h"

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/metal/MetalCaps.h"

GpuProgramMetal::~GpuProgramMetal() = default;

// Drops the bool of the creation call: a caller tells failure by the not-supported mark or by a
// null GetFunction.
GpuProgramMetal* CreateGpuProgramMetal(mtl::Device* device, int32_t programType, const char* source,
                                       size_t length)
{
    GpuProgramMetal* program = new GpuProgramMetal(device);
    program->CreateFromTintworkSource(programType, source, length);
    return program;
}

bool GpuProgramMetal::CreateFromTintworkSource(int32_t programType, const char* source, size_t length)
{
    m_Stage = programType == kProgramTypeVertex ? 1 : 2;
    m_ProgramType = m_Stage;
    m_StageType = m_Stage;
    if (!CompileAndLookUp(source, length, "xlatMtlMain"))
    {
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

// The pool bounds the temporaries made on the way, such as the converted strings. The library is
// adopted, so its reference ends with this call; m_Function holds a reference of its own and
// outlives it.
bool GpuProgramMetal::CompileAndLookUp(const char* source, size_t length, const char* entryName)
{
    mtl::AutoreleasePoolPush();
    mtl::Ref<mtl::Library> library = mtl::Ref<mtl::Library>::Adopt(CompileMetalLibrary(source, length));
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
    if (const mtl::Class* c = GetMetalClasses().compileOptions)
        options = mtl::Ref<mtl::CompileOptions>::Adopt(static_cast<mtl::CompileOptions*>(c->newObject()));
    if (options)
        options->setFastMathEnabled(true);
    // Copied by length, so the source need not end in a zero byte.
    const std::string text(source, length);
    mtl::Error* error = nullptr;
    mtl::Library* library =
        m_Device->newLibraryWithSource(mtl::String::stringWithUTF8(text), options.Get(), &error);
    if (error != nullptr)
    {
        mtl::String* description = error->localizedDescription();
        mtl::String* reason = error->localizedFailureReason();
        LogConsolePrintf("%s\n%s\n\n",
                         description != nullptr ? description->UTF8String().c_str() : "<unknown>",
                         reason != nullptr ? reason->UTF8String().c_str() : "");
        // Prints piece by piece: "a\nb" gives [0,1) and [2,3), and stepping past the end stops the
        // loop.
        size_t start = 0;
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
    // A failed lookup leaves m_Function empty, even if it held an earlier function.
    m_Function =
        mtl::Ref<mtl::Function>::Adopt(library->newFunctionWithName(mtl::String::stringWithUTF8(entryName)));
    if (!m_Function)
    {
        LogConsolePrintf("Metal: Failed to get shader entry point '%s'\n", entryName);
        return false;
    }
    return true;
}
