#include "engine/gi/GIFixtureWriter.h"

#include <cstdint>
#include <cstring>

#include "platform/gikit/DataBlocks.h"
#include "platform/gikit/MemoryStream.h"

namespace gi
{
namespace
{
// A container object whose blocks hold the given floats, each block typed by its index + 1.
// The header's first byte starts the object's GUID: 0x42 for the system, 0x43 for the probe set.
std::vector<uint8_t> WriteContainer(const Enlighten::DataObjectKind& kind, const std::vector<std::vector<float>>& blocks,
                                    uint8_t guidByte = 0x42)
{
    Enlighten::DataObject object;
    object.kind = &kind;
    object.header[0] = guidByte;
    for (int i = 0; i < kind.blockCount; ++i)
    {
        Enlighten::DataBlock& block = object.blocks[i];
        block.type = uint16_t(i + 1);
        if (size_t(i) < blocks.size() && !blocks[size_t(i)].empty())
        {
            block.length = int32_t(blocks[size_t(i)].size() * sizeof(float));
            block.data = const_cast<float*>(blocks[size_t(i)].data());
        }
    }
    Geo::MemoryGeoStream stream;
    Enlighten::WriteDataObject(stream, object);
    return stream.GetBytes();
}

template <class T>
void Put(std::vector<uint8_t>& bytes, T value)
{
    const auto* p = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}
} // namespace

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
} // namespace gi
