/*
 * Keeps the list of parameters a GPU program expects and packs the values found for them into one
 * byte stream. The Add calls fill the list, either directly or through ReadBlob, filing each value
 * under list 0 or under the list of a constant buffer. MakeReady has to follow: it sorts the
 * values into one run per list, counts them and works out how large the stream can get.
 * WriteValueStream returns 0 until that is done, then walks the same runs, so a change to grouping
 * or record sizes must be made in both.
 */
#include "engine/shaders/GpuProgramParameters.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/gfx/programs/GpuProgramValueStream.h"
#include "engine/shaders/ShaderPropertyLookup.h"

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
        // Copied bytewise because the cursor may stand at an address that is not a multiple of 4.
        std::memcpy(&out, m_Data, 4);
        Skip(4);
        return true;
    }

    // Bytes padded to a multiple of 4; the padding must be present too.
    bool ReadPadded(uint32_t length, const uint8_t*& out)
    {
        // A length of 5 takes 8 bytes. The sum is done in 64 bits because 0xFFFFFFFF would wrap
        // round to 0 in 32 bits and pass the check below.
        const uint64_t padded = ((uint64_t)length + 3u) & ~(uint64_t)3u;
        if (padded > m_Left)
            return false;
        // Points into the blob itself, so it is valid only as long as the caller's data.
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
        // The property name registry must be running by now: before that, Init queues pointers to
        // `out` and to this local text instead of resolving the name.
        out.Init(text.c_str());
        return true;
    }

    // A count of records each at least `minRecordSize` bytes long: larger than the bytes left allow
    // means a damaged blob, caught before anything is sized from it.
    bool ReadCount(uint32_t minRecordSize, uint32_t& out)
    {
        if (!ReadU32(out))
            return false;
        // With 28-byte records and 100 bytes left, a count of 3 passes (84) and 4 fails (112). The
        // 64-bit product cannot wrap.
        return (uint64_t)out * minRecordSize <= m_Left;
    }

private:
    // Does no check of its own; m_Left is unsigned and would wrap, so callers compare with it
    // first.
    void Skip(size_t n)
    {
        m_Data += n;
        m_Left -= n;
    }

    const uint8_t* m_Data;
    size_t m_Left;
};
} // namespace

namespace
{
// The values set the sort order within a list and also index the two tables below, so all three
// must change together.
enum ValueGroup
{
    kValueScalar = 0,
    kValueVector = 1,
    kValueMatrix = 2,
};

ValueGroup GroupOf(const GpuProgramParameters::ValueParameter& p)
{
    // Tested first because a matrix keeps its row count in `dimension`; a matrix with one row
    // would otherwise count as a scalar.
    if (p.isMatrix)
        return kValueMatrix;
    return p.dimension <= 1 ? kValueScalar : kValueVector;
}

// Floats per element in the stream, and the property kind the block is asked for.
constexpr uint32_t kFloatsPerElement[] = {1, 4, 16};
constexpr ShaderPropertyKind kGroupKind[] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};

size_t ElementCount(const GpuProgramParameters::ValueParameter& p)
{
    // An array size of 0 marks a plain value, which still takes up one element.
    return p.arraySize > 0 ? (size_t)p.arraySize : 1u;
}

// Does not check the room left; it relies on WriteValueStream having compared the capacity with
// the full stream size at the start.
void WriteWord(uint8_t* out, size_t& at, uint32_t word)
{
    std::memcpy(out + at, &word, 4);
    at += 4;
}
} // namespace

// Built-in names are left out, a null list means the caller does not want them, and a name used
// twice is recorded twice.
void GpuProgramParameters::RecordUsedName(FastPropertyName name, UsedNames* usedNames)
{
    if (usedNames && !name.IsBuiltin())
        usedNames->push_back(name);
}

// Checks a value and counts it in its list. After true the caller must add exactly one record,
// since the count has already gone up; after false nothing has been counted.
bool GpuProgramParameters::AcceptValueParam(int32_t arraySize, int32_t constantBuffer)
{
    if (arraySize < 0 || (uint32_t)arraySize > kValueStreamMaxElements)
        return false;
    if (m_ListSizes.empty())
        m_ListSizes.push_back(0);
    // Buffer k, counted from 0, owns list k + 1, so a constant buffer has to be added before its
    // values.
    if (constantBuffer < 0 || (size_t)constantBuffer >= m_ListSizes.size())
        return false;
    // The position within the list goes into the record header, so it has to stay below the word
    // that marks the end of a list.
    if ((uint32_t)m_ListSizes[constantBuffer] >= kValueStreamListEnd)
        return false;
    ++m_ListSizes[constantBuffer];
    m_Ready = false;
    return true;
}

bool GpuProgramParameters::AddMatrixParam(FastPropertyName name, int32_t type, int32_t arraySize,
                                          int32_t index, int32_t rows, int32_t constantBuffer,
                                          UsedNames* usedNames)
{
    if (!AcceptValueParam(arraySize, constantBuffer))
        return false;
    m_ValueParams.push_back(ValueParameter{name, type, arraySize, index, rows, constantBuffer, true});
    RecordUsedName(name, usedNames);
    return true;
}

bool GpuProgramParameters::AddVectorParam(FastPropertyName name, int32_t type, int32_t arraySize,
                                          int32_t index, int32_t dimension, int32_t constantBuffer,
                                          UsedNames* usedNames)
{
    if (!AcceptValueParam(arraySize, constantBuffer))
        return false;
    m_ValueParams.push_back(ValueParameter{name, type, arraySize, index, dimension, constantBuffer, false});
    RecordUsedName(name, usedNames);
    return true;
}

void GpuProgramParameters::AddConstantBuffer(FastPropertyName name, int32_t size)
{
    // List 0, for values outside any constant buffer, has to exist first; otherwise the first
    // buffer would take its number.
    if (m_ListSizes.empty())
        m_ListSizes.push_back(0);
    // The -1 stands until MakeReady knows where this buffer's run of values starts.
    m_ConstantBuffers.push_back(ConstantBuffer{name, size, -1, false, 0, ValueCounts()});
    m_ListSizes.push_back(0);
    m_Ready = false;
}

void GpuProgramParameters::AddTextureParam(FastPropertyName name, int32_t index, int32_t samplerIndex,
                                           int32_t dimension, UsedNames* usedNames)
{
    m_TextureParams.push_back(TextureParameter{name, index, samplerIndex, dimension});
    RecordUsedName(name, usedNames);
    m_Ready = false;
}

void GpuProgramParameters::AddBufferParam(FastPropertyName name, int32_t index, UsedNames* usedNames)
{
    m_BufferParams.push_back(BindingParameter{name, index});
    RecordUsedName(name, usedNames);
    m_Ready = false;
}

void GpuProgramParameters::AddImageParam(FastPropertyName name, int32_t index)
{
    // Images take no part in the value stream, so the ready state and the computed size still
    // hold.
    m_ImageParams.push_back(BindingParameter{name, index});
}

void GpuProgramParameters::Clear()
{
    m_ValueParams.clear();
    m_ConstantBuffers.clear();
    m_TextureParams.clear();
    m_BufferParams.clear();
    m_ImageParams.clear();
    m_ListSizes.clear();
    for (BuiltinSlot& slot : m_BuiltinSlots)
        slot = BuiltinSlot();
    m_ValueCounts = ValueCounts();
    m_StreamSize = 0;
    m_Ready = false;
}

void GpuProgramParameters::MakeReady()
{
    // Every record lies in a known list (AcceptValueParam), so after the sort each list is one run.
    std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(),
                     [](const ValueParameter& a, const ValueParameter& b)
                     {
                         if (a.constantBuffer != b.constantBuffer)
                             return a.constantBuffer < b.constantBuffer;
                         // Scalars come first, then vectors, then matrices. The stable sort keeps
                         // the order of the Add calls among equals, which makes each record's
                         // position repeatable.
                         return GroupOf(a) < GroupOf(b);
                     });

    const size_t listCount = m_ConstantBuffers.size() + 1;
    size_t stream = 0;
    size_t at = 0;
    for (size_t list = 0; list < listCount; ++list)
    {
        ValueCounts counts;
        const size_t first = at;
        for (; at < m_ValueParams.size() && (size_t)m_ValueParams[at].constantBuffer == list; ++at)
        {
            const ValueParameter& p = m_ValueParams[at];
            const ValueGroup group = GroupOf(p);
            (group == kValueScalar   ? counts.scalars
             : group == kValueVector ? counts.vectors
                                     : counts.matrices)++;
            // One header word plus the floats: an array of 3 vectors takes 4 + 4 * 4 * 3 = 52
            // bytes, a single matrix 4 + 64 = 68.
            stream += 4 + 4 * kFloatsPerElement[group] * ElementCount(p);
        }
        stream += 4; // the list's end header
        if (list == 0)
        {
            m_ValueCounts = counts;
        }
        else
        {
            m_ConstantBuffers[list - 1].firstValue = (int32_t)first;
            m_ConstantBuffers[list - 1].counts = counts;
        }
    }
    // An upper bound, since parameters without a value are left out and a buffer is written as 8
    // bytes, not 20. The 12 must not be less than the size of a texture record. The last 8 bytes
    // are the texture count and the end word.
    stream += 12 * m_TextureParams.size() + 20 * m_BufferParams.size() + 8;
    m_StreamSize = stream;
    m_Ready = true;
}

size_t GpuProgramParameters::WriteValueStream(const ShaderPropertyValueSource& block, uint8_t* out,
                                              size_t capacity) const
{
    // 0 cannot be mistaken for a short stream: even without parameters, the list end, the texture
    // count and the end word take 12 bytes.
    if (!m_Ready || capacity < m_StreamSize)
        return 0;

    size_t at = 0;
    const size_t listCount = m_ConstantBuffers.size() + 1;
    for (size_t list = 0; list < listCount; ++list)
    {
        const size_t first = list == 0 ? 0 : (size_t)m_ConstantBuffers[list - 1].firstValue;
        const size_t count =
            (size_t)(list == 0 ? m_ValueCounts.Total() : m_ConstantBuffers[list - 1].counts.Total());
        for (size_t position = 0; position < count; ++position)
        {
            const ValueParameter& p = m_ValueParams[first + position];
            const ValueGroup group = GroupOf(p);
            int32_t have = 0;
            const void* values = block.LookupProperty(kGroupKind[group], p.name, have);
            // A value the source lacks leaves no record. The positions in the headers then have
            // gaps, and they are what ties a record to its parameter.
            if (!values)
                continue;
            const size_t elements = ElementCount(p);
            const size_t elementBytes = 4 * kFloatsPerElement[group];
            // With 4 elements expected and 2 supplied, 2 are copied and the other 2 are filled
            // with zeros. Surplus elements are cut off.
            const size_t copied = have <= 0 ? 0 : std::min(elements, (size_t)have);
            WriteWord(out, at, MakeValueRecordHeader((uint32_t)elements, (uint32_t)position));
            std::memcpy(out + at, values, copied * elementBytes);
            std::memset(out + at + copied * elementBytes, 0, (elements - copied) * elementBytes);
            at += elements * elementBytes;
        }
        WriteWord(out, at, kValueStreamListEnd);
    }

    // The number of textures is known only after the loop, so a 0 holds the place and is
    // overwritten afterwards.
    const size_t countAt = at;
    WriteWord(out, at, 0);
    uint32_t textures = 0;
    for (const TextureParameter& t : m_TextureParams)
    {
        int32_t have = 0;
        const auto* value =
            static_cast<const ShaderTextureValue*>(block.LookupProperty(kShaderPropTexture, t.name, have));
        if (!value)
            continue;
        const GpuProgramTextureRecord record = Tintwork::MakeTextureBinding(*value, t.index, t.samplerIndex);
        std::memcpy(out + at, &record, sizeof(record));
        at += sizeof(record);
        ++textures;
    }
    std::memcpy(out + countAt, &textures, 4);

    for (size_t b = 0; b < m_BufferParams.size(); ++b)
    {
        int32_t have = 0;
        const void* handle = block.LookupProperty(kShaderPropBuffer, m_BufferParams[b].name, have);
        if (!handle)
            continue;
        uint32_t word;
        std::memcpy(&word, handle, 4);
        // Identifies the buffer by its position in m_BufferParams, not by its binding index, so
        // whoever reads the stream needs the same list in the same order.
        WriteWord(out, at, (uint32_t)b);
        WriteWord(out, at, word);
    }
    WriteWord(out, at, (uint32_t)kValueStreamEnd);
    return at;
}

// Replaces both this object and `program` with what the blob holds. Each failure goes through
// `fail`, which empties both, so no half-read program is left; names registered on the way stay
// registered.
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
        // A keyword that has no index is passed over and does not make the blob fail.
        const int32_t bit = ShaderKeywords::GetKeywordIndex(keyword);
        if (bit >= 0)
            program.keywords.Enable(bit);
    }

    uint32_t codeSize;
    const uint8_t* code;
    if (!in.ReadU32(codeSize) || !in.ReadPadded(codeSize, code))
        return fail();
    // The code is copied, so the program does not depend on the blob's memory afterwards.
    program.code.assign(code, code + codeSize);

    uint32_t flags, channelCount;
    if (!in.ReadU32(flags) || !in.ReadCount(8, channelCount))
        return fail();
    program.channelBindings.resize((size_t)channelCount * 2);
    for (uint32_t i = 0; i < channelCount * 2; ++i)
        in.ReadU32(program.channelBindings[i]); // the count check above guarantees the bytes
    // Added to whatever flags a fresh GpuProgramBlobProgram starts with.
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
        // The first entry stands for list 0: its name and size are read to move the cursor on, but
        // no buffer is created. That way `b` is also the list number for the values that follow.
        if (b > 0)
            AddConstantBuffer(bufferName, (int32_t)bufferSize);
        // The least a value can take: 4 bytes of name length and six words of 4 bytes.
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
            // The words: type, rows, columns, matrix flag, array size, index. A record the value stream
            // could not describe makes the blob unusable.
            const bool added = w[3] != 0 ? AddMatrixParam(name, (int32_t)w[0], (int32_t)w[4], (int32_t)w[5],
                                                          (int32_t)w[1], (int32_t)b)
                                         : AddVectorParam(name, (int32_t)w[0], (int32_t)w[4], (int32_t)w[5],
                                                          (int32_t)w[2], (int32_t)b);
            if (!added)
                return fail();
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
            // The low byte is the dimension and the upper 24 bits are the sampler index, with all
            // ones meaning none: 0x302 gives sampler 3 and dimension 2, 0xFFFFFF02 gives sampler
            // -1 and dimension 2.
            AddTextureParam(name, (int32_t)index, extra >= 0xFFFFFF00u ? -1 : (int32_t)(extra >> 8),
                            (int32_t)(extra & 0xFFu));
            break;
        case 1:
            // Kept in `program` and not in this object, because the value stream makes no use of
            // it.
            program.constantBufferBindings.push_back(GpuProgramBlobBinding{name, (int32_t)index});
            break;
        case 2:
            AddBufferParam(name, (int32_t)index);
            break;
        // An unknown kind is ignored. Its words have already been read, so the cursor stands at
        // the next binding.
        default:
            break;
        }
    }
    // The object is filled but not ready: MakeReady must still run before values can be written.
    return true;
}
