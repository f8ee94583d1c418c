/*
 * Turns a channel layout plus a requested channel mask into a vertex declaration from the device.
 * The manager keeps the layout records in a map. A request to a record narrows the mask, looks in
 * two caches, and only on a miss builds a layout and asks the device. Both caches are dropped when
 * the declaration caches' destroy generation moves. Static requests enter themselves in a list as
 * they are constructed and receive their record when ResolveStaticVertexFormats walks it.
 */
#include "engine/meshes/MeshVertexFormat.h"

#include <algorithm>
#include <map>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/VertexDeclaration.h"
#include "engine/meshes/VertexData.h"

namespace
{
constexpr uint32_t kTexCoordBits = 0x78; // UV0 to UV3: a missing set can always be aliased

bool IsTexCoord(int channel)
{
    return channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTexCoord3;
}

// Being function-local, the list is built by the first constructor that asks for it, so
// StaticVertexFormat globals in any source file can register whatever the initialisation order.
std::vector<StaticVertexFormat*>& StaticRequests()
{
    static std::vector<StaticVertexFormat*> requests;
    return requests;
}
} // namespace

MeshVertexFormat::MeshVertexFormat(uint32_t identifier, const VertexChannelsLayout& layout, bool realDevice)
    : m_Identifier(identifier), m_Layout(layout), m_RealDevice(realDevice)
{
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (layout.channels[channel].dimension != 0)
            m_AvailableChannels |= ChannelBit(channel);
}

uint32_t MeshVertexFormat::GetStreamCount() const
{
    uint32_t count = 1;
    for (const ChannelInfo& channel : m_Layout.channels)
        if (channel.dimension != 0)
            count = std::max<uint32_t>(count, channel.stream + 1u);
    return count;
}

VertexChannelsLayout MeshVertexFormat::BuildDeclarationLayout(uint32_t mask,
                                                              const MeshVertexFormat* extra) const
{
    const uint32_t required = GetGraphicsCaps().defaultChannelMask;
    VertexChannelsLayout out;
    uint32_t streamCount = GetStreamCount();
    VertexChannelsLayout extraChannels;
    if (extra != nullptr)
    {
        extraChannels = extra->m_Layout;
        // The extra format's streams are numbered after this layout's own: with two own streams,
        // extra stream 0 becomes stream 2.
        for (ChannelInfo& channel : extraChannels.channels)
            if (channel.dimension != 0)
                channel.stream = static_cast<uint8_t>(channel.stream + streamCount);
        streamCount += extra->GetStreamCount();
    }
    // Stream numbers of the default streams, -1 until a missing channel needs one. Index 1 serves
    // normal and tangent, index 0 the others.
    int32_t groupStream[2] = {-1, -1};
    const ChannelInfo* lastTexCoord = nullptr;
    // Walks channels below the highest requested one, including unrequested ones, because they may
    // supply the texture coordinates to alias.
    for (int channel = 0; channel < kShaderChannelCount && (mask >> channel) != 0; ++channel)
    {
        const ChannelInfo* info = &m_Layout.channels[channel];
        // A channel present in both formats is read from the extra one.
        if (extra != nullptr && extraChannels.channels[channel].dimension != 0)
            info = &extraChannels.channels[channel];
        const bool present = info->dimension != 0;
        // Recorded before the mask test, so an unrequested UV0 can still stand in for a requested
        // UV1 that the layout lacks.
        if (present && IsTexCoord(channel))
            lastTexCoord = info;
        if ((mask & ChannelBit(channel)) == 0)
            continue;
        if (present)
            out.channels[channel] = *info;
        else if (IsTexCoord(channel) && lastTexCoord != nullptr)
            out.channels[channel] = *lastTexCoord;
        else if ((required & ChannelBit(channel)) != 0)
        {
            // Default streams are numbered in the order they are first needed, after all real
            // streams. With one real stream, a missing normal takes stream 1 and a missing colour
            // stream 2; if the normal is present, the colour takes stream 1.
            const int group = channel == kShaderChannelNormal || channel == kShaderChannelTangent ? 1 : 0;
            if (groupStream[group] < 0)
                groupStream[group] = static_cast<int32_t>(streamCount++);
            ChannelInfo& d = out.channels[channel];
            d.stream = static_cast<uint8_t>(groupStream[group]);
            d.offset = channel == kShaderChannelNormal || channel == kShaderChannelColor ? 0 : 4;
            d.format = kChannelFormatColor;
            d.dimension = 4;
        }
    }
    return out;
}

VertexDeclaration* MeshVertexFormat::GetVertexDeclaration(uint32_t mask, const MeshVertexFormat* extra) const
{
    // Drops bits that cannot change the result, so masks that differ only in those share one cache
    // entry.
    mask &= m_AvailableChannels | GetGraphicsCaps().defaultChannelMask | kTexCoordBits |
            (extra != nullptr ? extra->m_AvailableChannels : 0u);
    const int64_t key =
        static_cast<int64_t>(static_cast<uint64_t>(mask) |
                             (static_cast<uint64_t>(extra != nullptr ? extra->m_Identifier : 0u) << 32));
    const uint32_t generation = VertexDeclarationCache::GetDestroyGeneration();
    // Has to come before either lookup, since entries of an older generation point at destroyed
    // declarations.
    if (generation != m_CacheGeneration)
    {
        m_Cache.clear();
        m_ByMask.clear();
        m_CacheGeneration = generation;
    }
    // Channel masks have eight bits.
    if (extra == nullptr && !m_ByMask.empty())
        if (VertexDeclaration* cached = m_ByMask[mask & 0xFFu])
            return cached;
    // The position found here is also the insertion point below, so m_Cache must not change in
    // between.
    auto it = std::lower_bound(m_Cache.begin(), m_Cache.end(), key,
                               [](const std::pair<int64_t, VertexDeclaration*>& e, int64_t k)
                               { return e.first < k; });
    if (it != m_Cache.end() && it->first == key)
        return it->second;
    const VertexChannelsLayout layout = BuildDeclarationLayout(mask, extra);
    GfxDevice& device = m_RealDevice ? GetRealGfxDevice() : GetGfxDevice();
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    // A device without declarations (null) is not cached: a later device may answer.
    if (declaration != nullptr)
    {
        m_Cache.insert(it, {key, declaration});
        if (extra == nullptr)
        {
            // Only has an effect while the table is empty, on first use or after a generation
            // change; otherwise the entries stay as they are.
            m_ByMask.resize(256, nullptr);
            m_ByMask[mask & 0xFFu] = declaration;
        }
    }
    return declaration;
}

struct MeshVertexFormatManager::Impl
{
    // Map nodes do not move when others are added, so record pointers already handed out remain
    // valid.
    std::map<VertexChannelsLayout, MeshVertexFormat> formats;
    // Incremented before use, so managed records start at 1 and 0 is left for records outside the
    // manager and for keys without an extra format.
    uint32_t counter = 0;
};

MeshVertexFormatManager::Impl& MeshVertexFormatManager::GetImpl()
{
    if (m_Impl == nullptr)
        m_Impl = new Impl();
    return *m_Impl;
}

MeshVertexFormat* MeshVertexFormatManager::GetMeshVertexFormat(const VertexChannelsLayout& layout)
{
    Impl& impl = GetImpl();
    auto it = impl.formats.find(layout);
    if (it == impl.formats.end())
        it = impl.formats.emplace(layout, MeshVertexFormat(++impl.counter, layout, false)).first;
    return &it->second;
}

MeshVertexFormat*
MeshVertexFormatManager::GetMeshVertexFormat(const ChannelInfo channels[kShaderChannelCount])
{
    VertexChannelsLayout layout;
    std::copy(channels, channels + kShaderChannelCount, layout.channels);
    return GetMeshVertexFormat(layout);
}

size_t MeshVertexFormatManager::GetFormatCount() const
{
    return m_Impl != nullptr ? m_Impl->formats.size() : 0;
}

MeshVertexFormatManager& GetMeshVertexFormatManager()
{
    // Lives to process exit: records are pointed at by meshes and static requests.
    static MeshVertexFormatManager* manager = new MeshVertexFormatManager();
    return *manager;
}

StaticVertexFormat::StaticVertexFormat(uint32_t mask) : m_Mask(mask)
{
    // Keeps the address, so the request must stay in place until it has been resolved.
    StaticRequests().push_back(this);
}

void ResolveStaticVertexFormats()
{
    for (StaticVertexFormat* request : StaticRequests())
    {
        VertexChannelsLayout layout;
        BuildSingleStreamChannels(request->m_Mask, kDefaultChannelFormats, layout.channels);
        // Requests with equal masks build equal layouts and so share one record.
        request->m_Format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
    }
}

StaticVertexFormat kNormalOnlyVertexFormat(0x02);
// 0x0D sets bits 0, 2 and 3; the variants below add bit 1 for normals and bit 7 for tangents.
StaticVertexFormat kPositionColorUV0VertexFormat(0x0D);
StaticVertexFormat kPositionNormalColorUV0VertexFormat(0x0F);
StaticVertexFormat kPositionColorUV0TangentVertexFormat(0x8D);
StaticVertexFormat kPositionNormalColorUV0TangentVertexFormat(0x8F);
