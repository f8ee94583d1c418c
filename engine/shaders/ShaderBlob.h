#pragma once
// The compiled sub-programs of a shader as they travel in its record: one blob holding a count, an
// offset table and the program records, LZ4-compressed in the stored record. These helpers decompress
// a stored blob with its sizes checked, find one record in it, and build blobs and baked Shader records
// for the data builder and the bake tool (the engine's own stream writer stores no blob).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest decompressed blob accepted: 64 MiB, and at most 255 times the compressed length (LZ4's
// own ceiling), so a damaged size cannot drive a huge allocation.
constexpr uint64_t kMaxShaderBlobSize = 64ull << 20;
constexpr uint64_t kMaxShaderBlobRatio = 255;

// Decompresses `compressed` into `out` when the stored size passes the caps and the decoder produces
// exactly that many bytes; otherwise `out` stays empty and false is answered.
bool DecompressShaderBlob(const uint8_t* compressed, size_t compressedSize, uint32_t decompressedSize,
                          std::vector<uint8_t>& out);

// Record `index` of a decompressed blob. The table is checked in 64 bits: the header (4 + 8N bytes) must
// lie inside the blob, and so must the record's range; a bad entry counts as missing.
bool FindShaderBlobRecord(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t*& outData,
                          size_t& outSize);

// Building blobs and records (little-endian words, strings padded to 4 from their own start).
namespace shader_bake
{
// A GLSL program record with no parameters: version tag 201510240, the program type, three unread words,
// the keywords, the code, the source mask, no bindings, block 0 with no parameters, no resources.
std::vector<uint8_t> MakeProgramRecord(uint32_t type, const std::vector<std::string>& keywords,
                                       const std::string& code, uint32_t sourceMask = 0);
// The blob: the count, the (offset, size) table, then the records.
std::vector<uint8_t> MakeSubProgramBlob(const std::vector<std::vector<uint8_t>>& records);
// LZ4 block compression of a blob; empty on failure.
std::vector<uint8_t> CompressBlob(const std::vector<uint8_t>& blob);
// The stream form of a Shader record: name, source text, path name, the decompressed size, the
// compressed blob, the dependency references (file ID, path ID) and the baked flag, each field padded
// as the engine's reader expects.
struct DependencyRef
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};
std::vector<uint8_t> WriteShaderRecord(const std::string& name, const std::string& source,
                                       const std::vector<uint8_t>& blob,
                                       const std::vector<DependencyRef>& dependencies, bool baked = true);
// The same with the stored size and compressed bytes given as they are (for damaged-record tests).
std::vector<uint8_t> WriteShaderRecordRaw(const std::string& name, const std::string& source,
                                          uint32_t decompressedSize, const std::vector<uint8_t>& compressed,
                                          const std::vector<DependencyRef>& dependencies, bool baked);
// A shader baked from its Tintwork text and GLSL programs, each program the whole file (the device
// compiles the stage's #ifdef VERTEX or #ifdef FRAGMENT block): records 0 and 1 the GLSL ES 3.00 program
// (vertex, fragment), then records 2 and 3 the GLSL ES 2 one when it is given. `sourceMask` names the
// vertex channels the programs read (bit 0 position, bit 3 first UV), which the draw binds.
std::vector<uint8_t> BakeShader(const std::string& name, const std::string& source, const std::string& es3,
                                const std::string& es2 = std::string(), uint32_t sourceMask = 0);
// The same with one more set of records per define, the programs compiled with "#define NAME" after
// their version line: for define k, records 4 + 4k and 5 + 4k (GLSL ES 3.00) and 6 + 4k and 7 + 4k
// (GLSL ES 2). A define may join several names with '+' ("FORWARD_ADD+SHADOWS_DEPTH"), each defined. A
// shader's passes pick their variant by program index (a lit shader's additive pass); the records of a
// define whose names include some listed in `keywordDefines` also carry those as their keywords, so that a
// pass listing them beside its plain programs picks them when the keywords are on (a lit shader's shadow
// receivers).
// The vertex channels a define's programs read: the shader's own, the second UV for a lightmapped
// variant (one of the names "LIGHTMAP_ON"), and the second and third UV for a meta pass ("META"), which
// lays the surface out by its lightmap UVs.
uint32_t DefineSourceMask(uint32_t sourceMask, const std::vector<std::string>& defineNames);
std::vector<uint8_t> BakeShaderWithDefines(const std::string& name, const std::string& source,
                                           const std::string& es3, const std::string& es2, uint32_t sourceMask,
                                           const std::vector<std::string>& defines,
                                           const std::vector<std::string>& keywordDefines = {});
// The mark of a sky shader whose passes are not the six faces of a box, whatever their count: the sub-shader
// tag "SkyboxFaces" = "Off". The sky then draws as a sphere with every eligible pass.
constexpr const char* kSkyboxFacesTag = "SkyboxFaces";
constexpr const char* kSkyboxFacesOff = "Off";
// The source with that tag added at the start of every sub-shader.
std::string MarkSkyboxSphere(const std::string& source);
} // namespace shader_bake
