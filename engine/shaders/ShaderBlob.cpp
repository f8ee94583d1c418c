/*
 * Covers both directions of a shader's compiled programs: unpacking and indexing a stored blob,
 * and building blobs and whole shader records byte by byte. On the way in, DecompressShaderBlob
 * fills a buffer and FindShaderBlobRecord returns views into it. On the way out, program records
 * are joined behind an offset table, compressed and wrapped in an object record whose field order
 * has to match Shader::Transfer. The Bake functions run that whole chain, and the position of each
 * record in the blob is the index by which it is later looked up.
 */
#include "engine/shaders/ShaderBlob.h"

#include <algorithm>

#include <cctype>
#include <cstring>
#include <strings.h>

#include "engine/files/archive/Compression.h"
#include "engine/gfx/GfxDeviceTypes.h"

bool DecompressShaderBlob(const uint8_t* compressed, size_t compressedSize, uint32_t decompressedSize,
                          std::vector<uint8_t>& out)
{
    out.clear();
    if (compressed == nullptr || compressedSize == 0 || decompressedSize == 0)
        return false;
    // Checked before the resize, so a damaged size costs no allocation. For 100 compressed bytes
    // the ratio admits at most 25500; the product is taken in 64 bits so that it cannot wrap.
    if (decompressedSize > kMaxShaderBlobSize ||
        decompressedSize > kMaxShaderBlobRatio * (uint64_t)compressedSize)
        return false;
    IDecompressor* decompressor = CreateDecompressor(3, kMemShader);
    if (decompressor == nullptr)
        return false;
    out.resize(decompressedSize);
    uint64_t inSize = compressedSize;
    uint64_t outSize = decompressedSize;
    const bool ok = decompressor->Decompress(compressed, &inSize, out.data(), &outSize);
    // Destroyed before the result is examined, so the failure path below needs no cleanup of its
    // own.
    DestroyDecompressor(decompressor, kMemShader);
    // The decoder reports the produced length through outSize. A short result is refused too,
    // since the rest of the buffer would be mere zero fill.
    if (!ok || outSize != decompressedSize)
    {
        out.clear();
        out.shrink_to_fit();
        return false;
    }
    return true;
}

bool FindShaderBlobRecord(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t*& outData,
                          size_t& outSize)
{
    outData = nullptr;
    outSize = 0;
    if (blob == nullptr || blobSize < 4)
        return false;
    uint32_t count;
    // Copied with memcpy because the blob pointer carries no alignment guarantee.
    std::memcpy(&count, blob, 4);
    // With a count of 2 the table ends at byte 20, so a blob of 19 bytes is refused. In 32 bits a
    // count of 536870912 would make 8 * count wrap to 0 and pass.
    if (index >= count || 4 + 8 * (uint64_t)count > blobSize)
        return false;
    uint32_t offset, size;
    std::memcpy(&offset, blob + 4 + 8 * (size_t)index, 4);
    std::memcpy(&size, blob + 8 + 8 * (size_t)index, 4);
    if ((uint64_t)offset + size > blobSize)
        return false;
    // A view into the caller's blob, valid only as long as that buffer is; offsets count from the
    // start of the blob.
    outData = blob + offset;
    outSize = size;
    return true;
}

namespace shader_bake
{
namespace
{
struct Writer
{
    std::vector<uint8_t> bytes;
    Writer& U32(uint32_t v)
    {
        // Lowest byte first whatever the host: 0x0102 becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(v >> (8 * i)));
        return *this;
    }
    Writer& U64(uint64_t v)
    {
        U32((uint32_t)v);
        return U32((uint32_t)(v >> 32));
    }
    Writer& Pad(size_t start)
    {
        // Pads relative to start, not to the buffer. With start 6 and a size of 11, 5 bytes were
        // written and three zeros follow.
        while ((bytes.size() - start) % 4)
            bytes.push_back(0);
        return *this;
    }
    Writer& Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return *this;
    }
    // A string padded from its own start (blob records).
    Writer& Str(const std::string& s)
    {
        // The stored length excludes the padding, so a reader has to skip the padding itself.
        U32((uint32_t)s.size());
        const size_t start = bytes.size();
        Raw(s.data(), s.size());
        return Pad(start);
    }
    // A string padded to the record's 4-byte grid (object records).
    Writer& AlignedStr(const std::string& s)
    {
        U32((uint32_t)s.size());
        Raw(s.data(), s.size());
        return Pad(0);
    }
};
} // namespace

std::vector<uint8_t> MakeProgramRecord(uint32_t type, const std::vector<std::string>& keywords,
                                       const std::string& code, uint32_t sourceMask)
{
    // Each field is a 4-byte word or a padded string, so the record's length is a multiple of 4
    // and the records joined in a blob stay aligned.
    Writer w;
    w.U32(201510240u).U32(type).U32(0).U32(0).U32(0);
    w.U32((uint32_t)keywords.size());
    for (const std::string& k : keywords)
        w.Str(k);
    w.Str(code);
    w.U32(sourceMask).U32(0);       // source mask, no bindings
    w.U32(1).Str("").U32(0).U32(0); // block 0: no parameters
    w.U32(0);                       // no resources
    return w.bytes;
}

std::vector<uint8_t> MakeSubProgramBlob(const std::vector<std::vector<uint8_t>>& records)
{
    Writer w;
    w.U32((uint32_t)records.size());
    // The first record starts right behind the table. Two records of 60 and 80 bytes get the
    // offsets 20 and 80, and the blob ends at 160. The second loop has to append them in the same
    // order.
    uint32_t offset = 4 + 8 * (uint32_t)records.size();
    for (const auto& r : records)
    {
        w.U32(offset).U32((uint32_t)r.size());
        offset += (uint32_t)r.size();
    }
    for (const auto& r : records)
        w.Raw(r.data(), r.size());
    return w.bytes;
}

std::vector<uint8_t> CompressBlob(const std::vector<uint8_t>& blob)
{
    ICompressor* compressor = CreateCompressor(2, kMemTempAlloc);
    if (compressor == nullptr || blob.empty())
        return {};
    // Sized for the worst case, then cut down to the length that the compressor reports back in
    // size.
    std::vector<uint8_t> out((size_t)compressor->GetMaxCompressedSize(blob.size()));
    uint64_t size = out.size();
    const bool ok = compressor->Compress(blob.data(), blob.size(), out.data(), &size, 0);
    DestroyCompressor(compressor, kMemTempAlloc);
    if (!ok)
        return {};
    out.resize((size_t)size);
    return out;
}

std::vector<uint8_t> WriteShaderRecordRaw(const std::string& name, const std::string& source,
                                          uint32_t decompressedSize, const std::vector<uint8_t>& compressed,
                                          const std::vector<DependencyRef>& dependencies, bool baked)
{
    Writer w;
    w.AlignedStr(name).AlignedStr(source).AlignedStr("");
    w.U32(decompressedSize);
    // The blob can have any length, so padding to the record's grid follows it; the dependency
    // count would otherwise be read from the wrong place.
    w.U32((uint32_t)compressed.size()).Raw(compressed.data(), compressed.size()).Pad(0);
    w.U32((uint32_t)dependencies.size());
    // Each reference takes 12 bytes, with no padding between the 4-byte file ID and the 8-byte
    // path ID.
    for (const DependencyRef& d : dependencies)
        w.U32((uint32_t)d.fileID).U64((uint64_t)d.pathID);
    w.bytes.push_back(baked ? 1 : 0);
    w.Pad(0);
    return w.bytes;
}

std::vector<uint8_t> WriteShaderRecord(const std::string& name, const std::string& source,
                                       const std::vector<uint8_t>& blob,
                                       const std::vector<DependencyRef>& dependencies, bool baked)
{
    const std::vector<uint8_t> compressed = CompressBlob(blob);
    // When compression yields nothing the size is stored as 0 as well, which Shader::Transfer
    // reads as a record without a blob.
    return WriteShaderRecordRaw(name, source, compressed.empty() ? 0 : (uint32_t)blob.size(), compressed,
                                dependencies, baked);
}

std::vector<uint8_t> BakeShader(const std::string& name, const std::string& source, const std::string& es3,
                                const std::string& es2, uint32_t sourceMask)
{
    std::vector<std::vector<uint8_t>> records = {MakeProgramRecord(4, {}, es3, sourceMask),
                                                 MakeProgramRecord(4, {}, es3, sourceMask)};
    // Without the second program the blob simply ends after two records. BakeShaderWithDefines
    // instead writes empty ones, as its indices depend on a fixed stride.
    if (!es2.empty())
    {
        records.push_back(MakeProgramRecord(5, {}, es2, sourceMask));
        records.push_back(MakeProgramRecord(5, {}, es2, sourceMask));
    }
    return WriteShaderRecord(name, source, MakeSubProgramBlob(records), {}, true);
}

namespace
{
// The names of a define entry: "NAME", or several joined by '+'.
std::vector<std::string> DefineNames(const std::string& define)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= define.size())
    {
        // A missing '+' gives npos, which is clamped to the end of the text; start then passes the
        // end and the loop stops. Empty pieces are skipped, so "A++B" yields A and B, and an empty
        // entry yields no names.
        const size_t end = std::min(define.find('+', start), define.size());
        if (end > start)
            names.push_back(define.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The program with a "#define NAME" line for each name of the entry after its "#version" line (at the
// start when it has none).
std::string WithDefine(const std::string& code, const std::string& define)
{
    std::string line;
    for (const std::string& name : DefineNames(define))
        line += "#define " + name + "\n";
    // GLSL wants the version directive ahead of other code, so the defines go after that line. If
    // the line has no newline, one is added first.
    if (code.compare(0, 8, "#version") != 0)
        return line + code;
    const size_t end = code.find('\n');
    return end == std::string::npos ? code + "\n" + line : code.substr(0, end + 1) + line + code.substr(end + 1);
}
} // namespace

uint32_t DefineSourceMask(uint32_t sourceMask, const std::vector<std::string>& defineNames)
{
    // Matches whole names only. Bits are added to the given mask and never cleared.
    const auto named = [&](const char* name)
    { return std::find(defineNames.begin(), defineNames.end(), name) != defineNames.end(); };
    if (named("LIGHTMAP_ON"))
        sourceMask |= 1u << kShaderChannelTexCoord1;
    if (named("META"))
        sourceMask |= (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTexCoord2);
    return sourceMask;
}

std::vector<uint8_t> BakeShaderWithDefines(const std::string& name, const std::string& source,
                                           const std::string& es3, const std::string& es2, uint32_t sourceMask,
                                           const std::vector<std::string>& defines,
                                           const std::vector<std::string>& keywordDefines)
{
    std::vector<std::vector<uint8_t>> records;
    // Adds exactly four records per call, even when the second program is empty. With two defines
    // there are 12 records, and those of the second start at index 8.
    auto add = [&](const std::string& define)
    {
        const std::string three = define.empty() ? es3 : WithDefine(es3, define);
        // An empty program stays empty rather than turning into a text of define lines alone.
        const std::string two = define.empty() || es2.empty() ? es2 : WithDefine(es2, define);
        std::vector<std::string> keywords;
        // For "FORWARD_ADD+SHADOWS_DEPTH" with only SHADOWS_DEPTH listed, both names are defined
        // in the code but the record carries just the second as a keyword.
        for (const std::string& name : DefineNames(define))
            if (std::find(keywordDefines.begin(), keywordDefines.end(), name) != keywordDefines.end())
                keywords.push_back(name);
        const uint32_t mask = DefineSourceMask(sourceMask, DefineNames(define));
        records.push_back(MakeProgramRecord(4, keywords, three, mask));
        records.push_back(MakeProgramRecord(4, keywords, three, mask));
        records.push_back(MakeProgramRecord(5, keywords, two, mask));
        records.push_back(MakeProgramRecord(5, keywords, two, mask));
    };
    // The plain programs go first, so they keep indices 0 to 3 however many defines follow.
    add(std::string());
    for (const std::string& define : defines)
        add(define);
    return WriteShaderRecord(name, source, MakeSubProgramBlob(records), {}, true);
}
std::string MarkSkyboxSphere(const std::string& source)
{
    const std::string tag = std::string(" Tags { \"") + kSkyboxFacesTag + "\"=\"" + kSkyboxFacesOff + "\" }";
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    auto isWordChar = [](char c) { return std::isalnum((unsigned char)c) != 0 || c == '_'; };
    std::string out;
    out.reserve(source.size() + tag.size() * 2);
    size_t i = 0;
    while (i < source.size())
    {
        // The keyword "SubShader" (any letter case) as a whole word, then its opening brace.
        if ((i == 0 || !isWordChar(source[i - 1])) && source.size() - i >= 9 &&
            strncasecmp(source.c_str() + i, "SubShader", 9) == 0 &&
            (i + 9 == source.size() || !isWordChar(source[i + 9])))
        {
            // Whitespace, line breaks included, may separate the keyword from its brace. If
            // something else follows, the text is copied on unchanged.
            size_t brace = i + 9;
            while (brace < source.size() && std::isspace((unsigned char)source[brace]) != 0)
                ++brace;
            if (brace < source.size() && source[brace] == '{')
            {
                // Copies from the keyword through the brace, appends the tag and resumes behind
                // it, so "SubShader { Pass" becomes "SubShader { Tags { ... } Pass".
                out.append(source, i, brace + 1 - i);
                out += tag;
                i = brace + 1;
                continue;
            }
        }
        out += source[i++];
    }
    return out;
}
} // namespace shader_bake
