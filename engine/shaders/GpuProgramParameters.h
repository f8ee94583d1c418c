#pragma once
// The parameters of one GPU program (value records, plain or inside constant buffers, texture and buffer
// bindings), the reader of the parameter blob stored with compiled programs, and the writer of the value
// stream a draw hands the device. The blob comes from files: every count and length in it is checked
// against the bytes that remain.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"

constexpr uint32_t kGpuProgramBlobMagic = 0xC02CD60u;

// A constant-buffer binding of the blob: the buffer's name and its bind point.
struct GpuProgramBlobBinding
{
    FastPropertyName name;
    int32_t index;
};

// What the blob tells about the program itself.
struct GpuProgramBlobProgram
{
    uint32_t programKind = 0;
    ShaderKeywordSet keywords;
    std::vector<uint8_t> code;
    // Pairs of (source, target) channel words.
    std::vector<uint32_t> channelBindings;
    // The source-channel mask or-ed in after the pairs.
    uint32_t flags = 0;
    std::vector<GpuProgramBlobBinding> constantBufferBindings;
};

// What a draw's property block answers when the value stream is built: the values of one property of
// a kind by name, or null when the block lacks it. Floats are one float per element, vectors four,
// matrices sixteen (column after column); a texture is one ShaderTextureValue, a buffer one 32-bit handle.
struct ShaderTextureValue
{
    uint32_t textureID;
    int32_t dimension;
};

class ShaderPropertyValueSource
{
public:
    virtual ~ShaderPropertyValueSource() = default;
    virtual const void* LookupProperty(ShaderPropertyKind kind, FastPropertyName name,
                                       int32_t& count) const = 0;
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        FastPropertyName name;
        int32_t type;
        int32_t arraySize; // 0 for a parameter that is not an array
        int32_t index;
        int32_t dimension;      // rows of a matrix, components of a vector (1: a scalar)
        int32_t constantBuffer; // the list the record belongs to: 0 the plain values, n the n-th buffer
        bool isMatrix;
    };
    // Parameters of one list by group, kept after MakeReady.
    struct ValueCounts
    {
        int32_t scalars = 0;
        int32_t vectors = 0;
        int32_t matrices = 0;
        int32_t Total() const { return scalars + vectors + matrices; }
    };
    struct ConstantBuffer
    {
        FastPropertyName name;
        int32_t size;
        // Set when the sub-program is registered: the bind point (-1 none) and whether it is one of the
        // engine's own buffers with its expected size.
        int32_t bindPoint = -1;
        bool isBuiltin = false;
        // The buffer's own value list: where it starts among the value parameters, and its counts.
        int32_t firstValue = 0;
        ValueCounts counts;
    };
    struct TextureParameter
    {
        FastPropertyName name;
        int32_t index;
        int32_t samplerIndex; // -1 for none
        int32_t dimension;
    };
    struct BindingParameter
    {
        FastPropertyName name;
        int32_t index;
    };
    // One of the six built-in matrix slots; nothing fills them yet.
    struct BuiltinSlot
    {
        int32_t index = -1;
        int32_t arraySize = 0;
        uint8_t flags = 0;
    };
    static constexpr int kBuiltinSlotCount = 6;

    // The list of property names a program reads; every Add below appends the parameter's name when it
    // is an ordinary property name or unknown, never a built-in one.
    using UsedNames = dynamic_array<FastPropertyName>;

    // Each answers false and adds nothing for a parameter the value stream could not describe: an array
    // size above 65,535 elements (or negative), a list that already holds 65,535 parameters (the header
    // keeps positions in 16 bits and 0xFFFF ends a list), or a list other than the plain values and the
    // buffers added so far.
    bool AddMatrixParam(FastPropertyName name, int32_t type, int32_t arraySize, int32_t index, int32_t rows,
                        int32_t constantBuffer, UsedNames* usedNames = nullptr);
    bool AddVectorParam(FastPropertyName name, int32_t type, int32_t arraySize, int32_t index,
                        int32_t dimension, int32_t constantBuffer, UsedNames* usedNames = nullptr);
    void AddConstantBuffer(FastPropertyName name, int32_t size);
    void AddTextureParam(FastPropertyName name, int32_t index, int32_t samplerIndex, int32_t dimension,
                         UsedNames* usedNames = nullptr);
    void AddBufferParam(FastPropertyName name, int32_t index, UsedNames* usedNames = nullptr);
    void AddImageParam(FastPropertyName name, int32_t index);
    void Clear();

    // Reads a parameter blob into this (emptied first) and `program`. Answers false, with this
    // emptied again, on a wrong magic, a truncation, a count larger than the bytes left or a value
    // record the value stream could not describe.
    bool ReadBlob(const uint8_t* data, size_t size, GpuProgramBlobProgram& program);

    // Readies the parameters for use: sorts each value list (the plain values and each buffer's) so
    // that scalars come first, then vectors, then matrices, each group in the order added; stores the
    // counts and the stream size. Adding a parameter afterwards needs another call.
    void MakeReady();
    bool IsReady() const { return m_Ready; }
    // The bytes WriteValueStream may write (an upper bound), known after MakeReady.
    size_t GetStreamSize() const { return m_StreamSize; }
    const ValueCounts& GetValueCounts() const { return m_ValueCounts; }

    // Writes the value stream (engine/gfx/programs/GpuProgramValueStream.h) for the properties the block
    // has; answers the bytes written, or 0 (nothing written) before MakeReady or when `capacity` is
    // below GetStreamSize(). `out` is 4-byte aligned.
    size_t WriteValueStream(const ShaderPropertyValueSource& block, uint8_t* out, size_t capacity) const;

    // The value parameters: after MakeReady the plain list first, then each buffer's list in order.
    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    dynamic_array<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<BindingParameter>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<BindingParameter>& GetImageParams() const { return m_ImageParams; }
    const BuiltinSlot& GetBuiltinSlot(int i) const { return m_BuiltinSlots[i]; }

private:
    bool AcceptValueParam(int32_t arraySize, int32_t constantBuffer);
    static void RecordUsedName(FastPropertyName name, UsedNames* usedNames);

    dynamic_array<ValueParameter> m_ValueParams;
    dynamic_array<ConstantBuffer> m_ConstantBuffers;
    dynamic_array<TextureParameter> m_TextureParams;
    dynamic_array<BindingParameter> m_BufferParams;
    dynamic_array<BindingParameter> m_ImageParams;
    // Parameters in each value list so far (index 0 the plain values, n the n-th buffer).
    dynamic_array<int32_t> m_ListSizes;
    BuiltinSlot m_BuiltinSlots[kBuiltinSlotCount];
    ValueCounts m_ValueCounts;
    size_t m_StreamSize = 0;
    bool m_Ready = false;
};
