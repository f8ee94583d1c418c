// The binary level file: a little-endian tree of groups and prefab instances, where an instance may
// carry a terrain record (fill and edge meshes, colours, texture indices, edge styles, an encoded
// control image, the collider switch) or a block of component-data text. The reader checks every
// count, length and index that comes from the file against the bytes left and the lists it will
// address, limits group nesting, and refuses oversized images before anyone decodes them; it hands
// each record to a sink as soon as it is read, so a damaged file leaves what was built before the
// damage and an error with its byte offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"

namespace levelfile
{
inline constexpr int32_t kMaxGroupDepth = 256;
inline constexpr int32_t kMaxImageSide = 16384;
inline constexpr float kColorScale = 0.003921569f;

enum ExtraKind : uint8_t
{
    kExtraNone = 0,
    kExtraTerrain = 1,
    kExtraComponentData = 2,
};

struct MeshRecord
{
    std::vector<TorvoEngine::Vector2> positions;
    std::vector<int16_t> indices;
};

struct EdgeStyleRecord
{
    int32_t textureIndex = 0;
    TorvoEngine::Vector2 tileLengthAndWidth{1.0f, 1.0f};
    bool flag = false;
    float extra = 0.3f;
};

struct TerrainRecord
{
    TorvoEngine::Vector2 fillOffset{0.0f, 0.0f};
    MeshRecord fill;
    TorvoEngine::Color fillColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t fillTextureIndex = 0;
    MeshRecord edge;
    std::vector<EdgeStyleRecord> styles;
    int32_t controlMarker = 0; // > 0: controlImage holds an encoded image
    std::vector<uint8_t> controlImage;
    bool hasCollider = false;
};

struct GroupRecord
{
    std::string name;
    TorvoEngine::Vector3 position{0.0f, 0.0f, 0.0f};
    int16_t childCount = 0;
};

struct PrefabRecord
{
    std::string name;
    int16_t prefabIndex = 0;
    TorvoEngine::Vector3 position{0.0f, 0.0f, 0.0f};
    TorvoEngine::Vector3 euler{0.0f, 0.0f, 0.0f};
    TorvoEngine::Vector3 scale{1.0f, 1.0f, 1.0f};
};

// Receives the records in file order. Handles are the sink's own; -1 is "no parent" as an argument
// and a failure as an answer. A sink that fails stops the read.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual int32_t Group(int32_t parent, const GroupRecord& group) = 0;
    virtual int32_t PrefabInstance(int32_t parent, const PrefabRecord& prefab) = 0;
    virtual bool Terrain(int32_t instance, const TerrainRecord& terrain, std::string& error) = 0;
    virtual bool ComponentData(int32_t instance, std::span<const uint8_t> text, std::string& error) = 0;
};

// What the reader may address: the loader's prefab and reference list sizes.
struct Limits
{
    int32_t prefabCount = 0;
    int32_t referenceCount = 0;
};

// What kind of error stopped a read: the data ended early, an index named no entry of its list, or
// the data was otherwise unusable.
enum class ErrorKind
{
    None,
    EndOfData,
    IndexOutOfRange,
    Other,
};

struct Result
{
    bool ok = true;
    size_t errorOffset = 0;
    std::string error;
    ErrorKind kind = ErrorKind::None;
    int32_t objects = 0; // object records read completely or begun
};

// The pixel size of a PNG or JPEG from its header, without decoding; false for other data.
bool ProbeImageSize(std::span<const uint8_t> data, int32_t& width, int32_t& height);

class Reader
{
public:
    Reader(std::span<const uint8_t> bytes, Limits limits, Sink& sink)
        : m_bytes(bytes), m_limits(limits), m_sink(sink)
    {
    }

    Result ReadObjects();

    // The steps, each reading one element at the current offset; false once an error is set.
    bool ReadObject(int32_t parent, int32_t depth);
    bool ReadGroup(int32_t parent, int16_t childCount, int32_t depth);
    bool ReadPrefabInstance(int32_t parent);
    bool ReadExtraData(int32_t instance);
    bool ReadTerrain(int32_t instance);
    bool ReadComponentData(int32_t instance);
    bool ReadMesh(MeshRecord& mesh);
    bool ReadVector2(TorvoEngine::Vector2& v);
    bool ReadVector3(TorvoEngine::Vector3& v);
    bool ReadColor(TorvoEngine::Color& c);
    bool ReadString(std::string& s);

    size_t get_Offset() const { return m_offset; }

private:
    bool Fail(const char* what, ErrorKind kind = ErrorKind::Other);
    bool Need(size_t n, const char* what);
    // A count of elements of at least minBytes each: negative or more than the bytes left is an error.
    bool ReadCount(int32_t& count, size_t minBytes, const char* what);
    bool ReadInt16(int16_t& v);
    bool ReadInt32(int32_t& v);
    bool ReadUInt32(uint32_t& v);
    bool ReadFloat(float& v);
    bool ReadByte(uint8_t& v);
    bool ReadBool(bool& v);
    bool CheckReference(int32_t index, const char* what);

    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
    Limits m_limits;
    Sink& m_sink;
    Result m_result;
};

// Colour from its packed form: R in bits 31-24 down to A in bits 7-0, each byte times 1/255.
TorvoEngine::Color UnpackColor(uint32_t packed);
} // namespace levelfile
