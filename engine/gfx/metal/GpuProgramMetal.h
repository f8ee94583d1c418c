#pragma once
// One shader stage of the Metal device, compiled at run time from the library source that shader data
// carries (entry point "xlatMtlMain"), or from a built-in source with a named entry point. Compile errors and
// warnings print the compiler's description and failure reason followed by the source, line by line; a
// missing entry point prints its name. A program from shader data that fails is marked not supported.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/gfx/programs/GpuProgram.h"
#include "platform/metal/Metal.h"

class GpuProgramMetal : public GpuProgram
{
public:
    // Program types 23 (Metal vertex) and 24 (Metal fragment).
    static constexpr int32_t kProgramTypeVertex = 23;
    static constexpr int32_t kProgramTypeFragment = 24;

    explicit GpuProgramMetal(mtl::Device* device) : m_Device(device) {}
    ~GpuProgramMetal() override;

    // Shader data: stage 1 for type 23, else 2; the entry point "xlatMtlMain".
    bool CreateFromTintworkSource(int32_t programType, const char* source, size_t length);
    // Built-in programs: the given stage and entry point.
    bool CreateFromSource(int32_t stage, const char* source, size_t length, const char* entryName);
    bool CompileAndLookUp(const char* source, size_t length, const char* entryName);
    // The library, or null; reports every error object that comes back (also for warnings).
    mtl::Library* CompileMetalLibrary(const char* source, size_t length);
    bool GetEntryPoint(mtl::Library* library, const char* entryName);

    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    mtl::Function* GetFunction() const { return m_Function.Get(); }
    int32_t GetStage() const { return m_Stage; }

private:
    mtl::Device* m_Device;
    std::string m_Name;
    mtl::Ref<mtl::Function> m_Function;
    int32_t m_Stage = 0;
};

// A program of type 23 or 24 created from shader data (marked not supported when it fails).
GpuProgramMetal* CreateGpuProgramMetal(mtl::Device* device, int32_t programType, const char* source,
                                       size_t length);
