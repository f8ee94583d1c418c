#pragma once
// The parameters of one GPU program (value records inside constant buffers, texture and buffer
// bindings) and the reader of the parameter blob stored with compiled programs. The blob comes from
// files: every count and length in it is checked against the bytes that remain.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"

constexpr uint32_t kGpuProgramBlobMagic = 0xC02CD60u;

// What the blob tells about the program itself.
struct GpuProgramBlobProgram
{
    uint32_t programKind = 0;
    ShaderKeywordSet keywords;
    std::vector<uint8_t> code;
    // Pairs of (source, target) channel words.
    std::vector<uint32_t> channelBindings;
    uint32_t flags = 0;
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        FastPropertyName name;
        int32_t type;
        int32_t arraySize;
        int32_t index;
        int32_t dimension;      // rows of a matrix, components of a vector
        int32_t constantBuffer; // the buffer the record was listed in (0 the default one)
        bool isMatrix;
    };
    struct ConstantBuffer
    {
        FastPropertyName name;
        int32_t size;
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

    void AddMatrixParam(FastPropertyName name, int32_t type, int32_t arraySize, int32_t index, int32_t rows,
                        int32_t constantBuffer);
    void AddVectorParam(FastPropertyName name, int32_t type, int32_t arraySize, int32_t index,
                        int32_t dimension, int32_t constantBuffer);
    void AddConstantBuffer(FastPropertyName name, int32_t size);
    void AddTextureParam(FastPropertyName name, int32_t index, int32_t samplerIndex, int32_t dimension);
    void AddBufferParam(FastPropertyName name, int32_t index);
    void AddImageParam(FastPropertyName name, int32_t index);
    void Clear();

    // Reads a parameter blob into this (emptied first) and `program`. Answers false, with this
    // emptied again, on a wrong magic, a truncation or a count larger than the bytes left.
    bool ReadBlob(const uint8_t* data, size_t size, GpuProgramBlobProgram& program);

    const std::vector<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BindingParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<BindingParameter>& GetImageParams() const { return m_ImageParams; }

private:
    std::vector<ValueParameter> m_ValueParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BindingParameter> m_BufferParams;
    std::vector<BindingParameter> m_ImageParams;
};
