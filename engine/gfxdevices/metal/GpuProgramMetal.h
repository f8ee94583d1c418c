#pragma once
// One shader stage of the Metal device, compiled at run time from the library source that shader data
// carries (entry point "xlatMtlMain"), or from a built-in source with a named entry point. Compile errors and
// warnings print the compiler's description and failure reason followed by the source, line by line; a
// missing entry point prints its name. A program from shader data that fails is marked not supported.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/metal/MetalProgramLayout.h"
#include "platform/metal/Metal.h"

class GpuProgramParameters;

// Vertex-function textures are listed with this added to their unit (fragment ones with the unit alone),
// so that a draw's texture records say which stage they bind to.
constexpr int32_t kMetalVertexTextureUnitBase = 32;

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

    // Reads the parameter layout from the library source: this program's function (`entryName`, for shader
    // data xlatMtlMain) for its stage and, for a vertex program, the library's fragment functions for stage
    // 2. False, with one log line, for a block it cannot place.
    bool ReadLayout(const char* source, size_t length, const char* entryName = "xlatMtlMain");
    const MetalProgramLayout& Layout() const { return m_Layout; }
    // Lists the layout's blocks (constant buffers 1, 2, ... in block order), their values (by offset) and
    // textures in the engine's parameters.
    void FillParameters(GpuProgramParameters& parameters) const;
    // The stage a constant-buffer list (1-based) of the parameters feeds, or 0.
    int32_t StageOfConstantBuffer(int32_t list) const
    {
        return list >= 1 && size_t(list) <= m_Layout.blocks.size() ? m_Layout.blocks[size_t(list) - 1].stage
                                                                   : 0;
    }
    // The std140 size of a stage's block (0 without one).
    int32_t StageBlockSize(int32_t stage) const
    {
        const MetalLayoutBlock* b = m_Layout.BlockOfStage(stage);
        return b != nullptr ? b->size : 0;
    }

private:
    mtl::Device* m_Device;
    std::string m_Name;
    mtl::Ref<mtl::Function> m_Function;
    int32_t m_Stage = 0;
    MetalProgramLayout m_Layout;
};

// A program of type 23 or 24 created from shader data (marked not supported when it fails), its layout read
// and, when given, listed in the parameters.
GpuProgramMetal* CreateGpuProgramMetal(mtl::Device* device, int32_t programType, const char* source,
                                       size_t length, GpuProgramParameters* parameters = nullptr);
