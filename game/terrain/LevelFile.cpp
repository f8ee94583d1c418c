/*
 * Parses the level's binary format in one forward pass and reports each record to a sink as soon
 * as it is complete. ReadObjects walks the top-level objects, and ReadObject branches into groups,
 * which recurse, or prefab instances, which may carry terrain or component data. Handles returned
 * by the sink link children and extra data to their objects. The small read methods share m_offset
 * and m_result: the first failure is kept, and each later read returns false. Before failing on a
 * bad value, code usually steps m_offset back so that the error points at that value.
 */
#include "game/terrain/LevelFile.h"

#include <cstring>

namespace levelfile
{
namespace
{
// PNG stores its numbers high byte first, unlike the level file itself: 00 00 01 00 is 256 here.
// The caller must make sure four bytes are there.
uint32_t BigEndian32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Walks the JPEG segments until a frame header gives the size. It starts at 2, behind the start
// marker that ProbeImageSize has checked.
bool ProbeJpeg(std::span<const uint8_t> d, int32_t& width, int32_t& height)
{
    size_t i = 2;
    while (i + 4 <= d.size())
    {
        if (d[i] != 0xFF)
            return false;
        const uint8_t marker = d[i + 1];
        // A marker may be preceded by extra FF fill bytes, so the walk moves on by one byte and
        // looks again.
        if (marker == 0xFF)
        {
            ++i;
            continue;
        }
        // These markers stand alone, with no length field behind them.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false; // end of image or scan data before any frame header
        // The length counts its own two bytes but not the marker, so less than 2 is invalid. A
        // segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
        const size_t length = (size_t(d[i + 2]) << 8) | d[i + 3];
        if (length < 2)
            return false;
        // C4, C8 and CC lie in the frame header range but are not frame headers; C4, for example,
        // defines Huffman tables.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame)
        {
            // Marker, length, sample precision, height and width take 2 + 2 + 1 + 2 + 2 = 9 bytes.
            // Height comes before width.
            if (i + 9 > d.size())
                return false;
            height = int32_t((d[i + 5] << 8) | d[i + 6]);
            width = int32_t((d[i + 7] << 8) | d[i + 8]);
            return true;
        }
        i += 2 + length;
    }
    return false;
}
} // namespace

// Reads just the header, without decoding the image. False means that no size was found, and width
// and height are then left unchanged.
bool ProbeImageSize(std::span<const uint8_t> d, int32_t& width, int32_t& height)
{
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (d.size() >= 24 && std::memcmp(d.data(), kPng, 8) == 0 && std::memcmp(d.data() + 12, "IHDR", 4) == 0)
    {
        const uint32_t w = BigEndian32(d.data() + 16), h = BigEndian32(d.data() + 20);
        // Clamped because a plain cast of a larger value would turn negative and slip under the
        // caller's maximum side.
        width = w > 0x7FFFFFFFu ? INT32_MAX : int32_t(w);
        height = h > 0x7FFFFFFFu ? INT32_MAX : int32_t(h);
        return true;
    }
    if (d.size() >= 4 && d[0] == 0xFF && d[1] == 0xD8)
        return ProbeJpeg(d, width, height);
    return false;
}

// Takes the components from the top byte down: 0x11223344 gives 0x11, 0x22, 0x33 and 0x44, each
// times kColorScale. In the little-endian file the last component's byte therefore comes first.
TorvoEngine::Color UnpackColor(uint32_t packed)
{
    return TorvoEngine::Color{float((packed >> 24) & 0xFF) * kColorScale,
                              float((packed >> 16) & 0xFF) * kColorScale,
                              float((packed >> 8) & 0xFF) * kColorScale, float(packed & 0xFF) * kColorScale};
}

// Keeps the first error only, so a failure reported further up cannot replace the one that caused
// it. It returns false so that callers can fail and return in one statement.
bool Reader::Fail(const char* what, ErrorKind kind)
{
    if (m_result.ok)
    {
        m_result.ok = false;
        m_result.errorOffset = m_offset;
        m_result.error = what;
        m_result.kind = kind;
    }
    return false;
}

bool Reader::Need(size_t n, const char* what)
{
    if (!m_result.ok)
        return false;
    // m_offset never passes the end, so the subtraction cannot wrap, while m_offset + n could for
    // a huge n.
    if (m_bytes.size() - m_offset < n)
        return Fail(what, ErrorKind::EndOfData);
    return true;
}

bool Reader::ReadInt16(int16_t& v)
{
    if (!Need(2, "unexpected end of file"))
        return false;
    v = int16_t(uint16_t(m_bytes[m_offset]) | uint16_t(m_bytes[m_offset + 1]) << 8);
    m_offset += 2;
    return true;
}

bool Reader::ReadUInt32(uint32_t& v)
{
    if (!Need(4, "unexpected end of file"))
        return false;
    const uint8_t* p = m_bytes.data() + m_offset;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    m_offset += 4;
    return true;
}

bool Reader::ReadInt32(int32_t& v)
{
    uint32_t u = 0;
    if (!ReadUInt32(u))
        return false;
    v = int32_t(u);
    return true;
}

bool Reader::ReadFloat(float& v)
{
    uint32_t u = 0;
    if (!ReadUInt32(u))
        return false;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&v, &u, 4);
    return true;
}

bool Reader::ReadByte(uint8_t& v)
{
    if (!Need(1, "unexpected end of file"))
        return false;
    v = m_bytes[m_offset++];
    return true;
}

bool Reader::ReadBool(bool& v)
{
    uint8_t b = 0;
    if (!ReadByte(b))
        return false;
    v = b != 0;
    return true;
}

// minBytes is the least space one element takes, so a damaged count is refused before anything is
// allocated for it. With 20 bytes left and minBytes 8, a count of 2 passes and 3 fails.
bool Reader::ReadCount(int32_t& count, size_t minBytes, const char* what)
{
    const size_t at = m_offset;
    if (!ReadInt32(count))
        return false;
    if (count < 0 || (minBytes > 0 && size_t(count) > (m_bytes.size() - m_offset) / minBytes))
    {
        m_offset = at;
        return Fail(what);
    }
    return true;
}

bool Reader::ReadString(std::string& s)
{
    const size_t at = m_offset;
    uint32_t length = 0;
    int shift = 0;
    // The length comes in groups of seven bits, lowest first, and a set top bit means another byte
    // follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
    for (int i = 0;; ++i)
    {
        if (i == 5)
        {
            m_offset = at;
            return Fail("string length longer than 5 bytes");
        }
        uint8_t b = 0;
        if (!ReadByte(b))
            return false;
        length |= uint32_t(b & 0x7F) << shift;
        shift += 7;
        if ((b & 0x80) == 0)
            break;
    }
    if (length > 0x7FFFFFFFu || length > m_bytes.size() - m_offset)
    {
        m_offset = at;
        return Fail("string longer than the bytes left", ErrorKind::EndOfData);
    }
    s.assign(reinterpret_cast<const char*>(m_bytes.data() + m_offset), length);
    m_offset += length;
    return true;
}

bool Reader::ReadVector2(TorvoEngine::Vector2& v)
{
    return ReadFloat(v.x) && ReadFloat(v.y);
}

bool Reader::ReadVector3(TorvoEngine::Vector3& v)
{
    return ReadFloat(v.x) && ReadFloat(v.y) && ReadFloat(v.z);
}

bool Reader::ReadColor(TorvoEngine::Color& c)
{
    uint32_t packed = 0;
    if (!ReadUInt32(packed))
        return false;
    c = UnpackColor(packed);
    return true;
}

// Must directly follow the ReadInt32 of the index, because it steps back four bytes to point the
// error at it.
bool Reader::CheckReference(int32_t index, const char* what)
{
    if (index < 0 || index >= m_limits.referenceCount)
    {
        m_offset -= 4;
        return Fail(what, ErrorKind::IndexOutOfRange);
    }
    return true;
}

Result Reader::ReadObjects()
{
    m_result = Result{};
    int32_t count = 0;
    if (!ReadCount(count, 2, "object count is negative or larger than the file"))
        return m_result;
    // Top-level objects have parent -1 and depth 0. The first failure ends the loop, and objects
    // the sink has already built are not undone.
    for (int32_t i = 0; i < count; ++i)
        if (!ReadObject(-1, 0))
            break;
    return m_result;
}

bool Reader::ReadObject(int32_t parent, int32_t depth)
{
    int16_t childCount = 0;
    if (!ReadInt16(childCount))
        return false;
    ++m_result.objects;
    // A child count of zero marks a prefab instance and any other value a group. A negative count
    // thus gives a group without children.
    if (childCount != 0)
        return ReadGroup(parent, childCount, depth);
    return ReadPrefabInstance(parent);
}

bool Reader::ReadGroup(int32_t parent, int16_t childCount, int32_t depth)
{
    // Bounds the recursion, so that deeply nested data cannot exhaust the stack.
    if (depth >= kMaxGroupDepth)
    {
        m_offset -= 2;
        return Fail("groups nested deeper than 256");
    }
    GroupRecord group;
    group.childCount = childCount;
    if (!ReadString(group.name) || !ReadVector3(group.position))
        return false;
    // Every child record takes at least its two-byte child count.
    if (childCount > 0 && size_t(childCount) > (m_bytes.size() - m_offset) / 2)
        return Fail("child count larger than the file");
    // The group is created before its children are read because they need its handle as their
    // parent.
    const int32_t handle = m_sink.Group(parent, group);
    if (handle < 0)
        return Fail("group could not be created");
    for (int32_t i = 0; i < childCount; ++i)
        if (!ReadObject(handle, depth + 1))
            return false;
    return true;
}

bool Reader::ReadPrefabInstance(int32_t parent)
{
    PrefabRecord prefab;
    if (!ReadString(prefab.name) || !ReadInt16(prefab.prefabIndex))
        return false;
    if (prefab.prefabIndex < 0 || prefab.prefabIndex >= m_limits.prefabCount)
    {
        m_offset -= 2;
        return Fail("prefab index out of range", ErrorKind::IndexOutOfRange);
    }
    if (!ReadVector3(prefab.position) || !ReadVector3(prefab.euler) || !ReadVector3(prefab.scale))
        return false;
    // The instance must exist before its extra data is read, since terrain and component data are
    // applied to it through the handle.
    const int32_t handle = m_sink.PrefabInstance(parent, prefab);
    if (handle < 0)
        return Fail("prefab could not be instantiated");
    return ReadExtraData(handle);
}

bool Reader::ReadExtraData(int32_t instance)
{
    uint8_t kind = 0;
    if (!ReadByte(kind))
        return false;
    if (kind == kExtraTerrain)
        return ReadTerrain(instance);
    if (kind == kExtraComponentData)
        return ReadComponentData(instance);
    // Any other kind byte counts as no extra data, and nothing more is read for the object.
    return true;
}

bool Reader::ReadMesh(MeshRecord& mesh)
{
    int32_t n = 0;
    if (!ReadCount(n, 8, "vertex count is negative or larger than the file"))
        return false;
    mesh.positions.resize(size_t(n));
    for (auto& p : mesh.positions)
        if (!ReadVector2(p))
            return false;
    int32_t m = 0;
    if (!ReadCount(m, 2, "index count is negative or larger than the file"))
        return false;
    mesh.indices.resize(size_t(m));
    for (auto& index : mesh.indices)
    {
        if (!ReadInt16(index))
            return false;
        // Valid indices run from 0 to n - 1, so a mesh without vertices accepts no index at all.
        // Later code can use the indices without checking them again.
        if (index < 0 || index >= n)
        {
            m_offset -= 2;
            return Fail("triangle index out of range", ErrorKind::IndexOutOfRange);
        }
    }
    return true;
}

bool Reader::ReadTerrain(int32_t instance)
{
    TerrainRecord terrain;
    if (!ReadVector2(terrain.fillOffset) || !ReadMesh(terrain.fill) || !ReadColor(terrain.fillColor))
        return false;
    if (!ReadInt32(terrain.fillTextureIndex) ||
        !CheckReference(terrain.fillTextureIndex, "fill texture index out of range"))
        return false;
    if (!ReadMesh(terrain.edge))
        return false;
    int32_t styles = 0;
    // One style takes 4 + 8 + 1 + 4 = 17 bytes: texture index, two floats, flag and one more
    // float.
    if (!ReadCount(styles, 17, "edge style count is negative or larger than the file"))
        return false;
    terrain.styles.resize(size_t(styles));
    for (auto& style : terrain.styles)
    {
        if (!ReadInt32(style.textureIndex) ||
            !CheckReference(style.textureIndex, "edge style texture index out of range"))
            return false;
        if (!ReadVector2(style.tileLengthAndWidth) || !ReadBool(style.flag) || !ReadFloat(style.extra))
            return false;
    }
    if (!ReadInt32(terrain.controlMarker))
        return false;
    if (terrain.controlMarker > 0)
    {
        int32_t length = 0;
        if (!ReadCount(length, 1, "control image length is negative or larger than the file"))
            return false;
        const std::span<const uint8_t> image = m_bytes.subspan(m_offset, size_t(length));
        int32_t width = 0, height = 0;
        // Refuses an oversized image before it is copied or decoded. An image whose size cannot be
        // read passes here and is left to the sink to accept or reject.
        if (ProbeImageSize(image, width, height) && (width > kMaxImageSide || height > kMaxImageSide))
            return Fail("control image larger than 16384 on a side");
        terrain.controlImage.assign(image.begin(), image.end());
        m_offset += size_t(length);
    }
    if (!ReadBool(terrain.hasCollider))
        return false;
    std::string error;
    // The sink is called once the whole record has been read, so a damaged record never leaves a
    // half-applied terrain. If the sink itself fails, the offset points behind the record.
    if (!m_sink.Terrain(instance, terrain, error))
        return Fail(error.c_str());
    return true;
}

bool Reader::ReadComponentData(int32_t instance)
{
    int32_t length = 0;
    if (!ReadCount(length, 1, "component data length is negative or larger than the file"))
        return false;
    // The span is a view into the file's bytes, not a copy, so the sink must not keep it beyond
    // the life of that buffer.
    const std::span<const uint8_t> text = m_bytes.subspan(m_offset, size_t(length));
    m_offset += size_t(length);
    std::string error;
    if (!m_sink.ComponentData(instance, text, error))
        return Fail(error.c_str());
    return true;
}
} // namespace levelfile
