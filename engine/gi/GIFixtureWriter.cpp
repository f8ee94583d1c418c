/*
 * Builds GI data files as (extension, bytes) pairs in memory. Block-structured kinds go through
 * WriteContainer, which hands a data object to the kit's own writer, while the flat kinds are
 * appended value by value with Put. WriteGISystemFiles numbers its points surface by surface, then
 * row by row, and the form factors, albedo values and texel gathers rely on that numbering, so a
 * change of order has to reach them all. WriteGIFixtureFiles uses fixed numbers, and
 * WriteGIProbeSetFiles derives everything from a position list and one weight.
 */
#include "engine/gi/GIFixtureWriter.h"

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gikit/DataBlocks.h"
#include "platform/gikit/MemoryStream.h"

namespace gi
{
namespace
{
// A container object whose blocks hold the given floats, each block typed by its index + 1.
// The header's first 16 bytes are the object's GUID: for the fixture 0x42 and zeros for the system, 0x43
// for the probe set.
std::vector<uint8_t> WriteContainer(const Enlighten::DataObjectKind& kind, const std::vector<std::vector<float>>& blocks,
                                    uint8_t guidByte = 0x42, const uint8_t* guid = nullptr)
{
    Enlighten::DataObject object;
    object.kind = &kind;
    object.header[0] = guidByte;
    // A full GUID overwrites all 16 bytes, including the one just set from guidByte, so guidByte
    // counts only when no GUID is passed.
    if (guid)
        std::memcpy(object.header, guid, 16);
    // The kind decides how many blocks there are: a missing or empty entry still gets its type
    // number but no data, and entries past blockCount are ignored.
    for (int i = 0; i < kind.blockCount; ++i)
    {
        Enlighten::DataBlock& block = object.blocks[i];
        block.type = uint16_t(i + 1);
        if (size_t(i) < blocks.size() && !blocks[size_t(i)].empty())
        {
            block.length = int32_t(blocks[size_t(i)].size() * sizeof(float));
            // The block points straight at the caller's floats, so `blocks` has to stay alive and
            // unchanged until WriteDataObject has returned.
            block.data = const_cast<float*>(blocks[size_t(i)].data());
        }
    }
    Geo::MemoryGeoStream stream;
    Enlighten::WriteDataObject(stream, object);
    return stream.GetBytes();
}

// Appends the value's bytes exactly as they lie in memory, so the byte order is the host's. T
// fixes how many bytes are written, which is why callers cast sizes and counts to a 32-bit type
// first: a bare size_t would take 8 bytes on a 64-bit build and shift the rest of the file.
template <class T>
void Put(std::vector<uint8_t>& bytes, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// The albedo texture's chunked form: "FORM", a version chunk, then the body (width, height, two zero
// words, the texels).
std::vector<uint8_t> WriteRGBX(int32_t width, int32_t height, const std::vector<uint32_t>& texels)
{
    std::vector<uint8_t> rgb;
    rgb.insert(rgb.end(), {'F', 'O', 'R', 'M'});
    // Counts everything after this field: 4 for "RTEX", 12 for the version chunk, 8 for the BODY
    // tag and size, 16 for the four words, then 4 per texel. Two texels give 48.
    Put(rgb, uint32_t(4 + 12 + 8 + 16 + texels.size() * 4));
    rgb.insert(rgb.end(), {'R', 'T', 'E', 'X', 'V', 'E', 'R', 'S'});
    Put(rgb, uint32_t(4));
    Put(rgb, uint32_t(1));
    rgb.insert(rgb.end(), {'B', 'O', 'D', 'Y'});
    Put(rgb, uint32_t(16 + texels.size() * 4));
    Put(rgb, width);
    Put(rgb, height);
    Put(rgb, uint32_t(0));
    Put(rgb, uint32_t(0));
    for (uint32_t texel : texels)
        Put(rgb, texel);
    return rgb;
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
} // namespace

// No surfaces, or n below 1, returns no files and a 0 x 0 size. The pair loop grows with the
// square of the point count: two surfaces at n = 4 have 32 points, and each pairs with the 16 of
// the other surface, 512 pairs in all.
GISystemFiles WriteGISystemFiles(const std::vector<GISurface>& surfaces, int32_t n, const uint8_t (&guid)[16])
{
    GISystemFiles out;
    const size_t count = surfaces.size();
    if (count == 0 || n < 1)
        return out;
    out.width = int32_t(count) * n;
    out.height = n;
    const size_t perSurface = size_t(n) * size_t(n);
    std::vector<float> points, albedo;
    std::vector<float> areas;
    for (size_t s = 0; s < count; ++s)
    {
        const GISurface& surface = surfaces[s];
        const float cross[3] = {surface.edgeU[1] * surface.edgeV[2] - surface.edgeU[2] * surface.edgeV[1],
                                surface.edgeU[2] * surface.edgeV[0] - surface.edgeU[0] * surface.edgeV[2],
                                surface.edgeU[0] * surface.edgeV[1] - surface.edgeU[1] * surface.edgeV[0]};
        // The cross product's length is the area of the rectangle, shared equally by its points.
        // Unit edges at n = 2 give 1 / 4 = 0.25. Its direction is not used; facing comes from
        // surface.normal.
        areas.push_back(std::sqrt(Dot3(cross, cross)) / float(perSurface));
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i)
            {
                const float u = (float(i) + 0.5f) / float(n), v = (float(j) + 0.5f) / float(n);
                for (int c = 0; c < 3; ++c)
                    points.push_back(surface.corner[c] + surface.edgeU[c] * u + surface.edgeV[c] * v);
                points.insert(points.end(), surface.normal, surface.normal + 3);
                // The UV is the centre of the point's own output texel. With two surfaces and n =
                // 2, surface 1 at i = 0, j = 1 is point 6, with UV (2.5 / 4, 1.5 / 2) = (0.625,
                // 0.75).
                points.push_back((float(s * size_t(n) + size_t(i)) + 0.5f) / float(out.width));
                points.push_back((float(j) + 0.5f) / float(out.height));
                albedo.push_back((surface.albedo[0] + surface.albedo[1] + surface.albedo[2]) / 3.0f);
            }
    }
    const size_t total = count * perSurface;
    // Form factors: every point sees every point of the other surfaces (the same count for all points).
    std::vector<uint8_t> vis;
    std::vector<float> pairs;
    for (size_t p = 0; p < total; ++p)
    {
        const float* a = &points[p * 8];
        for (size_t q = 0; q < total; ++q)
        {
            // Dividing by perSurface recovers a point's surface. Each point keeps total -
            // perSurface pairs, and pairs with factor 0 are written too, because the file holds a
            // single byte count and nothing that marks where one point's pairs end.
            if (q / perSurface == p / perSurface)
                continue;
            const float* b = &points[q * 8];
            const float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float r2 = Dot3(d, d);
            const float r = std::sqrt(r2);
            float f = 0.0f;
            if (r > 0.0f)
            {
                // d runs from a to b, hence the minus for b. Both cosines are positive only when
                // the points face each other; two that face squarely at distance 1 with area 0.25
                // give 0.25 / (3.1416 + 0.25), about 0.074. The area in the divisor keeps f from
                // growing past 1 as r shrinks.
                const float cosA = Dot3(a + 3, d) / r, cosB = -Dot3(b + 3, d) / r;
                const float area = areas[q / perSurface];
                if (cosA > 0.0f && cosB > 0.0f)
                    f = cosA * cosB * area / (3.14159265f * r2 + area);
            }
            pairs.push_back(float(q));
            pairs.push_back(f);
        }
    }
    Put(vis, int32_t(pairs.size() * sizeof(float)));
    for (float v : pairs)
        Put(vis, v);
    std::vector<float> gathers, directions;
    std::vector<uint32_t> charts, texels;
    for (int32_t y = 0; y < out.height; ++y)
        for (int32_t x = 0; x < out.width; ++x)
        {
            const size_t s = size_t(x / n);
            // The inverse of the point numbering above: with n = 2, texel (3, 1) lies on surface 1
            // and gathers point 4 + 2 + 1 = 7.
            const size_t point = s * perSurface + size_t(y) * size_t(n) + size_t(x % n);
            gathers.push_back(float(point));
            gathers.push_back(1.0f);
            directions.insert(directions.end(), surfaces[s].normal, surfaces[s].normal + 3);
            directions.push_back(0.0f);
            charts.push_back(uint32_t(s + 1));
            // Alpha is 255 in the top byte, and red, green and blue fill the bytes from the lowest
            // up. Adding 0.5 rounds to nearest, so an albedo of 0.5 becomes 128 and a grey texel
            // 0xff808080.
            uint32_t texel = 0xff000000u;
            for (int c = 0; c < 3; ++c)
                texel |= uint32_t(std::clamp(surfaces[s].albedo[c], 0.0f, 1.0f) * 255.0f + 0.5f) << (8 * c);
            texels.push_back(texel);
        }
    out.files.emplace_back("iws.neo", WriteContainer(Enlighten::kInputWorkspaceKind,
                                                     {points, {float(total)}, {}, {}}, 0, guid));
    out.files.emplace_back("vis", vis);
    out.files.emplace_back("caw", WriteContainer(Enlighten::kClusterAlbedoKind, {albedo, albedo}, 0, guid));
    out.files.emplace_back("rsc.neo", WriteContainer(Enlighten::kRadSystemCoreKind,
                                                     {{float(out.width), float(out.height)}, gathers, directions},
                                                     0, guid));
    std::vector<uint8_t> ecm;
    Put(ecm, out.width);
    Put(ecm, out.height);
    for (uint32_t id : charts)
        Put(ecm, id);
    out.files.emplace_back("ecm", ecm);
    out.files.emplace_back("rgb", WriteRGBX(out.width, out.height, texels));
    return out;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGIFixtureFiles()
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // Input points: position, normal, albedo UV, for the two points (both facing up).
    files.emplace_back("iws.neo", WriteContainer(Enlighten::kInputWorkspaceKind,
                                                 {{0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 1, 0, 0, 0, 1, 0, 0.75f, 0.5f},
                                                  {2},
                                                  {},
                                                  {}}));
    // Sparse form factors as (source point, F) pairs, one per point: each point sees the other with 0.5.
    std::vector<uint8_t> vis;
    Put(vis, int32_t(4 * sizeof(float)));
    for (float v : {1.0f, 0.5f, 0.0f, 0.5f})
        Put(vis, v);
    files.emplace_back("vis", vis);
    files.emplace_back("caw", WriteContainer(Enlighten::kClusterAlbedoKind, {{0.5f, 0.5f}, {0.5f, 0.5f}}));
    // The output size, then per texel two (point, weight) gathers: texel 0 sees point 0, texel 1 point 1.
    // No dominant directions: the solver takes (0, 0, 1).
    files.emplace_back("rsc.neo", WriteContainer(Enlighten::kRadSystemCoreKind,
                                                 {{2, 1}, {0, 1, 1, 0, 1, 1, 0, 0}, {}}));
    std::vector<uint8_t> ecm;
    Put(ecm, int32_t(2));
    Put(ecm, int32_t(1));
    Put(ecm, uint32_t(1));
    Put(ecm, uint32_t(1));
    files.emplace_back("ecm", ecm);
    // One probe's 27 weights (9 coefficients x 3 channels) on the points' mean bounce.
    std::vector<float> sh(27, 0.0f);
    sh[0] = sh[9] = sh[18] = 0.5f;
    files.emplace_back("rpc.neo", WriteContainer(Enlighten::kRadProbeSetCoreKind, {{1}, sh, {}, {}, {}}, 0x43));
    std::vector<uint8_t> pos;
    Put(pos, uint32_t(1));
    for (float v : {0.5f, 0.5f, 0.5f, 1.0f})
        Put(pos, v);
    files.emplace_back("pos", pos);
    // The albedo texture of the two texels, with one chunk the reader skips.
    std::vector<uint8_t> rgb;
    rgb.insert(rgb.end(), {'F', 'O', 'R', 'M'});
    // 60 bytes: 4 for "RTEX", 12 for the version chunk, 12 for NOTE, 24 for the BODY tag, size and
    // four words, and 8 for two texels. Adding or resizing a chunk means changing this sum.
    Put(rgb, uint32_t(4 + 12 + 12 + 24 + 8));
    rgb.insert(rgb.end(), {'R', 'T', 'E', 'X', 'V', 'E', 'R', 'S'});
    Put(rgb, uint32_t(4));
    Put(rgb, uint32_t(1));
    rgb.insert(rgb.end(), {'N', 'O', 'T', 'E'});
    Put(rgb, uint32_t(4));
    Put(rgb, uint32_t(0));
    rgb.insert(rgb.end(), {'B', 'O', 'D', 'Y'});
    Put(rgb, uint32_t(16 + 8));
    Put(rgb, int32_t(2));
    Put(rgb, int32_t(1));
    Put(rgb, uint32_t(0));
    Put(rgb, uint32_t(0));
    Put(rgb, uint32_t(0xff808080u));
    Put(rgb, uint32_t(0xff808080u));
    files.emplace_back("rgb", rgb);
    return files;
}
// Leftover floats that do not make a full x, y, z triple are ignored. With no positions both files
// are still returned, "pos" holding just a zero count.
std::vector<std::pair<std::string, std::vector<uint8_t>>> WriteGIProbeSetFiles(const std::vector<float>& positions,
                                                                               float ambientWeight,
                                                                               const uint8_t (&guid)[16])
{
    const size_t count = positions.size() / 3;
    // 27 floats per probe, nine per channel, so the constant term of probe 1, channel 2 sits at 27
    // + 18 = 45.
    std::vector<float> weights(count * 27, 0.0f);
    for (size_t p = 0; p < count; ++p)
        for (int channel = 0; channel < 3; ++channel)
            weights[p * 27 + size_t(channel) * 9] = ambientWeight;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.emplace_back("rpc.neo",
                       WriteContainer(Enlighten::kRadProbeSetCoreKind, {{float(count)}, weights, {}, {}, {}}, 0, guid));
    std::vector<uint8_t> pos;
    Put(pos, uint32_t(count));
    for (size_t p = 0; p < count; ++p)
    {
        for (int c = 0; c < 3; ++c)
            Put(pos, positions[p * 3 + size_t(c)]);
        Put(pos, 1.0f);
    }
    files.emplace_back("pos", pos);
    return files;
}
} // namespace gi
