#pragma once
// GLSL programs of the OpenGL ES device: one linked GL program made from one GLSL text that carries every
// stage in "#ifdef VERTEX" / "#ifdef FRAGMENT" / ... blocks. The text is split into stages, patched for the
// driver (precision and Adreno lines), compiled and linked with the vertex inputs at fixed locations; the
// uniforms are read back into GpuProgramParameters. ApplyParameters uploads a value stream, skipping
// uniforms whose values did not change; members of uniform blocks are written into the device's block
// buffers at the offsets and strides the driver reports. The program-binary cache can stand in for
// compiling.
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/GlslSourceGLES.h"
#include "engine/shaders/GpuProgramParameters.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ConstantBufferSetGLES;
class FunctionTableGLES;
class GfxDevice;

// The process-wide cache folder prefix (carrying its own separator) and the switch; both off by default.
void SetProgramBinaryCacheGLES(bool enabled, const std::string& prefix);
// The user's folder for the program binaries of one driver: $XDG_CACHE_HOME (an absolute path), else
// $HOME/.cache, then "torvo/gles-programs/" and a digest of the driver's vendor, renderer and version
// strings, with a trailing separator. Binaries of one driver never meet another driver's, and no folder
// is shared between users. Empty when neither variable gives an absolute folder.
std::string ProgramBinaryCacheFolderGLES(const char* vendor, const char* renderer, const char* version);
// Turns the cache on in that folder (made, private to the user) for the driver of `table`'s context;
// false, with the cache off, when the folder cannot be made.
bool UseUserProgramBinaryCacheGLES(const FunctionTableGLES& table);

// The built-in per-object matrices a program may read, uploaded by the device before each draw.
enum BuiltinMatrixSlotGLES : int32_t
{
    kBuiltinMVP = 0,
    kBuiltinModelView = 1,
    kBuiltinObjectToWorld = 2,
    kBuiltinWorldToObject = 3,
    kBuiltinTransposeModelView = 4,
    kBuiltinInverseTransposeModelView = 5,
    kBuiltinSlotCountGLES = 6,
};
struct BuiltinMatrixUniformGLES
{
    int32_t location = -1;      // negative: the program does not read it; inside a block: the byte offset
    int32_t constantBuffer = 0; // 0: a plain uniform; n: a member of the program's n-th uniform block
    int32_t columnStride = 16;  // inside a block: bytes from one column (or vector) to the next
    uint8_t vectorForm = 0;     // declared as four vectors (hlslcc form)
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    static constexpr int32_t kProgramKindLinked = 6;

    // Builds the program on the thread that owns the context; `name` is used in messages.
    GlslGpuProgramGLES(FunctionTableGLES& table, int32_t programType, std::string_view source,
                       GpuProgramParameters& parameters, const char* name = nullptr);
    ~GlslGpuProgramGLES() override;

    int32_t Kind() const { return kProgramKindLinked; }
    uint32_t Program() const { return m_Program; }
    bool HasStage(int32_t stage) const { return stage >= 1 && stage <= 5 && m_HasStage[stage] != 0; }
    const ChannelAssignsGLES& Channels() const { return m_Channels; }
    const BuiltinMatrixUniformGLES& Builtin(int32_t slot) const { return m_Builtins[slot]; }
    int32_t GeometryInputTopology() const { return m_GeometryInputTopology; }
    // Whether the last creation read the program from the binary cache instead of compiling.
    bool LoadedFromCache() const { return m_FromCache; }

    // Makes the program current and uploads the value stream (null: values unchanged). Textures of the
    // stream go to the device's SetTextures for the fragment stage. With `buffers`, the program's uniform
    // blocks are bound there at their binding points (only those: every other binding is unset first) and
    // the stream's block members are written into them; a block the set does not know yet is declared.
    void ApplyParameters(const GpuProgramParameters& parameters, const uint8_t* stream, GfxDevice* device,
                         ConstantBufferSetGLES* buffers = nullptr);

    // Uniform uploads the cache let through since creation (tests).
    int32_t UploadCount() const { return m_Uploads; }

private:
    bool Build(const GlslStageTextsGLES& texts);
    bool BindAttributes(uint32_t program, const std::string& vertex);
    void ReadParameters(GpuProgramParameters& parameters);
    void LayoutValueCache(const GpuProgramParameters& parameters);
    bool ReadBinary(const std::string& path, const std::string& vertex);
    bool WriteBinary(const std::string& path);

    // One value parameter's upload: a plain uniform through glUniform*, a block member into its block.
    void SetValues(const GpuProgramParameters& parameters, int32_t parameterIndex, uint32_t count,
                   const float* values, ConstantBufferSetGLES* buffers, int32_t bufferEntry);
    void WriteMember(const GpuProgramParameters::ValueParameter& p, size_t parameterIndex, uint32_t count,
                     const float* values, ConstantBufferSetGLES& buffers, int32_t bufferEntry);

    // Where a block member's elements and columns lie, as the driver reports them (0: not reported).
    struct MemberStridesGLES
    {
        int32_t list = 0;
        int32_t offset = 0;
        int32_t arrayStride = 0;
        int32_t matrixStride = 0;
        bool vectorForm = false;
    };

    FunctionTableGLES& m_Table;
    std::vector<uint32_t> m_ValueOffsets;
    std::vector<float> m_ValueCache;
    std::vector<uint8_t> m_VectorForm; // per value parameter: the hlslcc flag
    std::vector<int32_t> m_VectorFormLocations;
    std::vector<MemberStridesGLES> m_MemberStrides;  // block members as read back
    std::vector<MemberStridesGLES> m_ValueStrides;   // per value parameter (block members only)
    std::vector<int32_t> m_BufferEntries;            // per uniform block: its entry in the last set applied
    uint32_t m_Shaders[6] = {};
    uint8_t m_HasStage[6] = {};
    uint32_t m_Program = 0;
    int32_t m_GeometryInputTopology = 0;
    int32_t m_TessOutputVertexCount = 0;
    ChannelAssignsGLES m_Channels;
    BuiltinMatrixUniformGLES m_Builtins[kBuiltinSlotCountGLES];
    std::string m_Name;
    bool m_FromCache = false;
    int32_t m_Uploads = 0;
};
