#include "engine/shaders/GpuProgramParameters.h"

#include <cstring>
#include <string>

namespace
{
// A cursor over the blob; every read fails once the bytes run out, and stays failed.
class BlobCursor
{
public:
    BlobCursor(const uint8_t* data, size_t size) : m_Data(data), m_Left(size) {}

    size_t Left() const { return m_Left; }

    bool ReadU32(uint32_t& out)
    {
        if (m_Left < 4)
            return false;
        std::memcpy(&out, m_Data, 4);
        Skip(4);
        return true;
    }

    // Bytes padded to a multiple of 4; the padding must be present too.
    bool ReadPadded(uint32_t length, const uint8_t*& out)
    {
        const uint64_t padded = ((uint64_t)length + 3u) & ~(uint64_t)3u;
        if (padded > m_Left)
            return false;
        out = m_Data;
        Skip((size_t)padded);
        return true;
    }

    bool ReadName(std::string& out)
    {
        uint32_t length;
        const uint8_t* bytes;
        if (!ReadU32(length) || !ReadPadded(length, bytes))
            return false;
        out.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

    bool ReadName(FastPropertyName& out)
    {
        std::string text;
        if (!ReadName(text))
            return false;
        out.Init(text.c_str());
        return true;
    }

    // A count of records each at least `minRecordSize` bytes long: larger than the bytes left allow
    // means a damaged blob, caught before anything is sized from it.
    bool ReadCount(uint32_t minRecordSize, uint32_t& out)
    {
        if (!ReadU32(out))
            return false;
        return (uint64_t)out * minRecordSize <= m_Left;
    }

private:
    void Skip(size_t n)
    {
        m_Data += n;
        m_Left -= n;
    }

    const uint8_t* m_Data;
    size_t m_Left;
};
} // namespace

void GpuProgramParameters::AddMatrixParam(FastPropertyName name, int32_t type, int32_t arraySize,
                                          int32_t index, int32_t rows, int32_t constantBuffer)
{
    m_ValueParams.push_back(ValueParameter{name, type, arraySize, index, rows, constantBuffer, true});
}

void GpuProgramParameters::AddVectorParam(FastPropertyName name, int32_t type, int32_t arraySize,
                                          int32_t index, int32_t dimension, int32_t constantBuffer)
{
    m_ValueParams.push_back(ValueParameter{name, type, arraySize, index, dimension, constantBuffer, false});
}

void GpuProgramParameters::AddConstantBuffer(FastPropertyName name, int32_t size)
{
    m_ConstantBuffers.push_back(ConstantBuffer{name, size});
}

void GpuProgramParameters::AddTextureParam(FastPropertyName name, int32_t index, int32_t samplerIndex,
                                           int32_t dimension)
{
    m_TextureParams.push_back(TextureParameter{name, index, samplerIndex, dimension});
}

void GpuProgramParameters::AddBufferParam(FastPropertyName name, int32_t index)
{
    m_BufferParams.push_back(BindingParameter{name, index});
}

void GpuProgramParameters::AddImageParam(FastPropertyName name, int32_t index)
{
    m_ImageParams.push_back(BindingParameter{name, index});
}

void GpuProgramParameters::Clear()
{
    m_ValueParams.clear();
    m_ConstantBuffers.clear();
    m_TextureParams.clear();
    m_BufferParams.clear();
    m_ImageParams.clear();
}

bool GpuProgramParameters::ReadBlob(const uint8_t* data, size_t size, GpuProgramBlobProgram& program)
{
    Clear();
    program = GpuProgramBlobProgram();
    BlobCursor in(data, size);

    const auto fail = [&]()
    {
        Clear();
        program = GpuProgramBlobProgram();
        return false;
    };

    uint32_t magic, skipped;
    if (!in.ReadU32(magic) || magic != kGpuProgramBlobMagic)
        return fail();
    if (!in.ReadU32(program.programKind))
        return fail();
    for (int i = 0; i < 3; ++i)
    {
        if (!in.ReadU32(skipped))
            return fail();
    }

    // Keywords: each at least its 4-byte length.
    uint32_t keywordCount;
    if (!in.ReadCount(4, keywordCount))
        return fail();
    for (uint32_t i = 0; i < keywordCount; ++i)
    {
        std::string keyword;
        if (!in.ReadName(keyword))
            return fail();
        const int32_t bit = ShaderKeywords::GetKeywordIndex(keyword);
        if (bit >= 0)
            program.keywords.Enable(bit);
    }

    uint32_t codeSize;
    const uint8_t* code;
    if (!in.ReadU32(codeSize) || !in.ReadPadded(codeSize, code))
        return fail();
    program.code.assign(code, code + codeSize);

    uint32_t flags, channelCount;
    if (!in.ReadU32(flags) || !in.ReadCount(8, channelCount))
        return fail();
    program.channelBindings.resize((size_t)channelCount * 2);
    for (uint32_t i = 0; i < channelCount * 2; ++i)
        in.ReadU32(program.channelBindings[i]); // the count check above guarantees the bytes
    program.flags |= flags;

    // Constant buffers: a name (4+ bytes), a size and a value count at the least.
    uint32_t bufferCount;
    if (!in.ReadCount(12, bufferCount))
        return fail();
    for (uint32_t b = 0; b < bufferCount; ++b)
    {
        FastPropertyName bufferName;
        uint32_t bufferSize, valueCount;
        if (!in.ReadName(bufferName) || !in.ReadU32(bufferSize))
            return fail();
        if (b > 0)
            AddConstantBuffer(bufferName, (int32_t)bufferSize);
        if (!in.ReadCount(4 + 24, valueCount))
            return fail();
        for (uint32_t v = 0; v < valueCount; ++v)
        {
            FastPropertyName name;
            uint32_t w[6];
            if (!in.ReadName(name))
                return fail();
            for (uint32_t& word : w)
            {
                if (!in.ReadU32(word))
                    return fail();
            }
            if (w[3] != 0)
                AddMatrixParam(name, (int32_t)w[5], (int32_t)w[4], (int32_t)w[0], (int32_t)w[1], (int32_t)b);
            else
                AddVectorParam(name, (int32_t)w[5], (int32_t)w[4], (int32_t)w[0], (int32_t)w[2], (int32_t)b);
        }
    }

    uint32_t bindingCount;
    if (!in.ReadCount(4 + 12, bindingCount))
        return fail();
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        FastPropertyName name;
        uint32_t kind, index, extra;
        if (!in.ReadName(name) || !in.ReadU32(kind) || !in.ReadU32(index) || !in.ReadU32(extra))
            return fail();
        switch (kind)
        {
        case 0:
            AddTextureParam(name, (int32_t)index, extra >= 0xFFFFFF00u ? -1 : (int32_t)(extra >> 8),
                            (int32_t)(extra & 0xFFu));
            break;
        case 1:
            AddBufferParam(name, (int32_t)index);
            break;
        case 2:
            AddImageParam(name, (int32_t)index);
            break;
        default:
            break;
        }
    }
    return true;
}
