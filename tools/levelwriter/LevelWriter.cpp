/*
 * Turns a tree of objects into the bytes of a level file and builds a sample tree to feed it.
 * Write puts the object count first, then walks the roots through one Out, whose record methods
 * call each other down to single bytes; groups recurse into their children. Damage acts at three
 * points: nesting changes the tree, the count and first name change while being written, and
 * truncation cuts the finished bytes. GroundTerrain calls EncodePng for its control image, and
 * SampleLevel uses that terrain.
 */
#include "tools/levelwriter/LevelWriter.h"

#include <png.h>

#include <cstring>

namespace levelwriter
{
namespace
{
// Every number goes through U8 with its low byte first, whatever the byte order of the machine.
// The order of calls is the file format, so moving one changes the layout.
struct Out
{
    std::vector<uint8_t> bytes;
    bool overlongNext = false;

    void U8(uint8_t v) { bytes.push_back(v); }
    void I16(int16_t v)
    {
        // Shifting the unsigned copy keeps the bit pattern of negative values: -1 becomes FF FF.
        const uint16_t u = uint16_t(v);
        U8(uint8_t(u));
        U8(uint8_t(u >> 8));
    }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            U8(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f)
    {
        // Copies the float's bits without converting its value: 1.0f is written as 00 00 80 3F.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        U32(u);
    }
    void V2(Vec2 v)
    {
        F32(v.x);
        F32(v.y);
    }
    void V3(Vec3 v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    // The length goes first, seven bits to a byte from the low end, with the high bit set while
    // more follow: 300 gives AC 02. An empty string still writes one zero byte.
    void Str(const std::string& s)
    {
        uint32_t n = uint32_t(s.size());
        if (overlongNext)
        {
            // Six bytes of length: five continuation bytes and a last one.
            overlongNext = false;
            // Only the low seven bits of the length are kept, so the stated length is right for
            // names under 128 bytes: 7 gives 87 80 80 80 80 00.
            for (int i = 0; i < 5; ++i)
                U8(uint8_t(0x80 | (i == 0 ? (n & 0x7F) : 0)));
            U8(0);
        }
        else
        {
            do
            {
                uint8_t b = n & 0x7F;
                n >>= 7;
                U8(n != 0 ? uint8_t(b | 0x80) : b);
            } while (n != 0);
        }
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void MeshRecord(const Mesh& m)
    {
        // Both counts are of elements, not bytes or triangles: one triangle has an index count of
        // 3.
        I32(int32_t(m.positions.size()));
        for (const Vec2& p : m.positions)
            V2(p);
        I32(int32_t(m.indices.size()));
        for (int16_t i : m.indices)
            I16(i);
    }
    void TerrainRecord(const Terrain& t)
    {
        V2(t.fillOffset);
        MeshRecord(t.fill);
        U32(t.fillColor);
        I32(t.fillTextureIndex);
        MeshRecord(t.edge);
        I32(int32_t(t.styles.size()));
        for (const EdgeStyle& s : t.styles)
        {
            I32(s.textureIndex);
            V2(Vec2{s.tileLength, s.width});
            U8(s.flag ? 1 : 0);
            F32(s.extra);
        }
        // The length and the image bytes follow only a marker of 1; after a 0 the collider byte
        // comes at once.
        I32(t.controlImage.empty() ? 0 : 1);
        if (!t.controlImage.empty())
        {
            I32(int32_t(t.controlImage.size()));
            bytes.insert(bytes.end(), t.controlImage.begin(), t.controlImage.end());
        }
        U8(t.hasCollider ? 1 : 0);
    }
    void ObjectRecord(const Object& o)
    {
        if (o.kind == Object::kGroup)
        {
            // A leading 0 marks a prefab instance, so an empty group must write -1 instead. An
            // override changes the stated count, but the loop stops at the children that exist: a
            // count of 5 over two children writes two records.
            const int16_t count = o.overrideChildCount ? o.childCount : int16_t(o.children.size());
            I16(count == 0 ? int16_t(-1) : count);
            Str(o.name);
            V3(o.position);
            for (int32_t i = 0; i < count && i < int32_t(o.children.size()); ++i)
                ObjectRecord(o.children[i]);
            return;
        }
        I16(0);
        Str(o.name);
        I16(o.prefabIndex);
        V3(o.position);
        V3(o.euler);
        V3(o.scale);
        U8(o.extraKind);
        // The extraKind byte tells what follows it; for values other than 1 and 2 the record ends
        // there.
        if (o.extraKind == 1)
            TerrainRecord(o.terrain);
        else if (o.extraKind == 2)
        {
            I32(int32_t(o.componentText.size()));
            bytes.insert(bytes.end(), o.componentText.begin(), o.componentText.end());
        }
    }
};

void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    // The io pointer is the result vector that EncodePng hands to png_set_write_fn.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A vector has nothing to flush, but with a null callback libpng would use its default, which
// treats the io pointer as a FILE.
void PngFlush(png_structp) {}
} // namespace

std::vector<uint8_t> Write(const std::vector<Object>& objects, const Damage& damage)
{
    Out out;
    std::vector<Object> roots = objects;
    // Each pass moves the whole list into one new group, so after the first pass there is a single
    // root and the count written below is 1.
    for (int32_t i = 0; i < damage.nestGroups; ++i)
    {
        Object group;
        group.kind = Object::kGroup;
        group.name = "g";
        group.children = std::move(roots);
        if (group.children.empty())
        {
            group.overrideChildCount = true;
            group.childCount = -1;
        }
        roots = {std::move(group)};
    }
    // The huge count wins when both flags are set. The real objects still follow a false count.
    out.I32(damage.hugeObjectCount ? 0x7FFFFFFF : damage.negativeObjectCount ? -5 : int32_t(roots.size()));
    out.overlongNext = damage.overlongFirstName;
    for (const Object& o : roots)
        out.ObjectRecord(o);
    // The cut may fall inside a record or a number; the default limit removes nothing.
    if (damage.truncateAt < out.bytes.size())
        out.bytes.resize(damage.truncateAt);
    return out.bytes;
}

std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const std::vector<uint8_t>& rgba)
{
    std::vector<uint8_t> result;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so one cleanup serves failed
    // creation and failed writing, and the caller gets an empty vector. The null tests must come
    // first, as png_jmpbuf reads through png.
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &result, &PngWrite, &PngFlush);
    png_set_IHDR(png, info, uint32_t(width), uint32_t(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are read straight from rgba, which must hold width * height * 4 bytes, top row first.
    for (int32_t y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + size_t(y) * size_t(width) * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return result;
}

Terrain GroundTerrain(const std::vector<Vec2>& line, float bottom)
{
    Terrain t;
    // Fill: the line from left to right, then the box's bottom right and left corners; fanned from
    // the bottom left corner, which sees every line point of a line over the box.
    const int16_t n = int16_t(line.size());
    // The line must have at least one point, since front and back are read for the corners.
    t.fill.positions = line;
    t.fill.positions.push_back(Vec2{line.back().x, bottom});
    t.fill.positions.push_back(Vec2{line.front().x, bottom});
    // Index n is the bottom right corner and n + 1 the bottom left. Five points give corners 5 and
    // 6 and the triangles 6 1 0, 6 2 1, 6 3 2, 6 4 3 and, closing the right side, 6 5 4.
    const int16_t corner = int16_t(n + 1);
    for (int16_t i = 0; i + 1 < n; ++i)
    {
        t.fill.indices.push_back(corner);
        t.fill.indices.push_back(int16_t(i + 1));
        t.fill.indices.push_back(i);
    }
    t.fill.indices.push_back(corner);
    t.fill.indices.push_back(n);
    t.fill.indices.push_back(int16_t(n - 1));
    // Edge: each node and a point one unit below it.
    for (const Vec2& p : line)
    {
        t.edge.positions.push_back(p);
        t.edge.positions.push_back(Vec2{p.x, p.y - 1.0f});
    }
    // Node k owns vertices 2k and 2k + 1, so the segment ending at node 1 gives the triangles 0 2
    // 1 and 1 2 3.
    for (int16_t b = 1; b < n; ++b)
    {
        const int16_t i = int16_t(2 * b - 2);
        const int16_t tri[6] = {
            i, int16_t(i + 2), int16_t(i + 1), int16_t(i + 1), int16_t(i + 2), int16_t(i + 3)};
        t.edge.indices.insert(t.edge.indices.end(), tri, tri + 6);
    }
    t.styles.push_back(EdgeStyle{0, 2.0f, 1.0f, true, 0.5f});
    std::vector<uint8_t> rgba(4 * 4, 0);
    for (int32_t i = 0; i < 4; ++i)
    {
        rgba[size_t(i) * 4] = 255;
        rgba[size_t(i) * 4 + 3] = 255;
    }
    t.controlImage = EncodePng(4, 1, rgba);
    // U32 writes the low byte first, so this colour stands in the file as FF FF C0 80, alpha
    // before red.
    t.fillColor = 0x80C0FFFFu;
    t.fillOffset = Vec2{1.0f, 2.0f};
    t.hasCollider = true;
    return t;
}

std::vector<Object> SampleLevel()
{
    Object ground;
    ground.name = "Ground";
    ground.prefabIndex = 0;
    ground.position = Vec3{0.0f, 0.0f, 0.0f};
    ground.extraKind = 1;
    ground.terrain =
        GroundTerrain({{-20.0f, 0.0f}, {-5.0f, 0.0f}, {0.0f, 0.5f}, {5.0f, 0.0f}, {20.0f, 0.0f}}, -10.0f);

    Object prop;
    prop.name = "Crate";
    prop.prefabIndex = 1;
    prop.position = Vec3{3.0f, 4.0f, 0.0f};
    prop.euler = Vec3{0.0f, 0.0f, 90.0f};
    prop.scale = Vec3{2.0f, 2.0f, 1.0f};

    // The copy keeps prefab index 1; rotation and scale are reset because they would come along
    // too.
    Object configured = prop;
    configured.name = "Sign";
    configured.position = Vec3{-3.0f, 1.0f, 0.0f};
    configured.euler = Vec3{};
    configured.scale = Vec3{1.0f, 1.0f, 1.0f};
    configured.extraKind = 2;
    // A text value keeps no spaces; the line after it belongs to it.
    configured.componentText =
        "object Sign\n\tcomponent LevelDataObject\n\t\tstring m_levelName = \"Level-7\"\n\t\t\t\n";

    Object inner;
    inner.kind = Object::kGroup;
    inner.name = "Props";
    inner.position = Vec3{10.0f, 0.0f, 0.0f};
    inner.children = {prop};

    Object scenery;
    scenery.kind = Object::kGroup;
    scenery.name = "Scenery";
    scenery.position = Vec3{0.0f, 1.0f, 0.0f};
    scenery.children = {configured, inner};
    // The order matters: an over-long first name falls on the group "Scenery", and the bad-index
    // damage in LevelWriterMain.cpp expects the ground at index 1.
    return {scenery, ground};
}
} // namespace levelwriter
