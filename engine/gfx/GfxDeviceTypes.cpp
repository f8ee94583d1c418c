/*
 * Works out how many bytes textures take and where their images and levels lie, hands out chunks
 * of dynamic geometry, and splits a skinned vertex into stream segments. Image references go
 * through LevelView, which adds up level sizes; SharedTextureData also checks the result against
 * its buffer. A chunk goes from GetChunk, which reserves memory, through ReleaseChunk, which sets
 * the final counts and turns quads into triangles where needed, to DrawChunk. The base storage
 * functions answer null or do nothing, so a derived class has to supply them. EndFrame expires the
 * main thread's chunk handles.
 */
#include "engine/gfx/GfxDeviceTypes.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"

namespace
{
// Bytes per pixel of the uncompressed engine texture formats (0: compressed or unknown).
int32_t BytesPerPixel(int32_t format)
{
    switch (format)
    {
    case 1: // alpha 8
        return 1;
    case 2:  // ARGB 4444
    case 7:  // RGB 565
    case 9:  // 16-bit single channel
    case 13: // RGBA 4444
    case 15: // half R
    case 21: // YUY2
        return 2;
    case 3: // RGB 24
    case 8: // BGR 24
        return 3;
    case 4:  // RGBA 32
    case 5:  // ARGB 32
    case 14: // BGRA 32
    case 16: // half RG
    case 18: // float R
    case 22: // shared-exponent RGB
        return 4;
    case 17: // half RGBA
    case 19: // float RG
        return 8;
    case 23: // float RGB
        return 12;
    case 6:  // float ARGB
    case 20: // float RGBA
        return 16;
    case 1000: // the view-only 32-bit RGBA code
        return 4;
    default:
        return 0;
    }
}

// Bytes of one block and the block's width and height for a block-compressed format.
void BlockLayout(int32_t format, int32_t* bytes, int32_t* blockWidth, int32_t* blockHeight)
{
    *blockWidth = 4;
    *blockHeight = 4;
    switch (format)
    {
    case 10:
    case 28:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
        *bytes = 8;
        return;
    case 30:
    case 31: // two bits per pixel, 8 x 4 blocks
        *bytes = 8;
        *blockWidth = 8;
        return;
    case 32:
    case 33: // four bits per pixel
        *bytes = 8;
        return;
    default:
        break;
    }
    if (format >= 48 && format <= 59)
    {
        static const int32_t kAstcBlock[6] = {4, 5, 6, 8, 10, 12};
        // The two runs of six codes share one table of square sizes: 51 gives index 3 and 57 gives
        // 9 % 6 = 3, both 8 x 8. The block takes 16 bytes whatever its size.
        const int32_t b = kAstcBlock[(format - 48) % 6];
        *blockWidth = b;
        *blockHeight = b;
    }
    *bytes = 16;
}

// Level m of an image of the record's size: the view at data + imageSize * image + the sizes of
// the levels above m.
ImageView LevelView(const uint8_t* data, int32_t imageSize, int32_t width, int32_t height, int32_t format,
                    int32_t image, int32_t mip)
{
    // No bounds are checked here. For an 8 x 8 image of 4-byte pixels with an image size of 340,
    // image 1 at level 2 starts at 340 + 256 + 64 = 660 and is 2 x 2 with 8 bytes a row. The floor
    // of 1 keeps the short side of a narrow image from reaching 0.
    size_t offset = static_cast<size_t>(imageSize) * static_cast<size_t>(image);
    for (int32_t level = 0; level < mip; ++level)
        offset += CalculateImageLevelSize(std::max(1, width >> level), std::max(1, height >> level), format);
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    ImageView view;
    view.data = data + offset;
    view.width = w;
    view.height = h;
    view.rowBytes = w * BytesPerPixel(format);
    view.format = format;
    return view;
}

std::atomic<uint32_t> g_DynamicVBOFrame{0};
// Main-thread chunk IDs come from an atomic counter; the render thread's from a plain one it alone touches.
std::atomic<uint32_t> g_MainThreadChunkCounter{0};
uint32_t g_RenderThreadChunkCounter = 0;
std::thread::id g_MainThread = std::this_thread::get_id();
} // namespace

ImageView::ImageView(int32_t width_, int32_t height_, int32_t rowBytes_, int32_t format_,
                     const uint8_t* data_)
    : width(width_), height(height_), rowBytes(rowBytes_), format(format_)
{
    // Formats 9 and 22 have a pixel size but are not accepted. A refused view keeps its sizes and
    // format; only data is left at its default, so data is the member to test.
    const bool formatOk = (format_ >= 1 && format_ <= 8) || (format_ >= 13 && format_ <= 21) ||
                          format_ == 23 || format_ == 1000;
    if (data_ != nullptr && width_ > 0 && height_ > 0 && formatOk)
        data = data_;
}

bool IsBlockCompressedTextureFormat(int32_t format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

int32_t GetTextureFormatBytesPerPixel(int32_t format)
{
    return BytesPerPixel(format);
}

// Computed in 64 bits; a level of 4 GiB or more (16384 x 16384 RGBAFloat is exactly 2^32) answers
// UINT32_MAX instead of a wrapped small size, so no data buffer ever passes a size check against it.
uint32_t CalculateImageLevelSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    uint64_t size;
    if (IsBlockCompressedTextureFormat(format))
    {
        int32_t bytes, bw, bh;
        BlockLayout(format, &bytes, &bw, &bh);
        // Partial blocks count as whole ones: 5 x 5 pixels in 4 x 4 blocks of 16 bytes take 2 * 2
        // * 16 = 64 bytes. The sum is done in 64 bits because width plus block size could overflow
        // an int32_t.
        const uint64_t bx = static_cast<uint64_t>((int64_t(width) + bw - 1) / bw);
        const uint64_t by = static_cast<uint64_t>((int64_t(height) + bh - 1) / bh);
        size = bx * by * static_cast<uint64_t>(bytes);
    }
    else
        size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
               static_cast<uint64_t>(BytesPerPixel(format));
    return size >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

SharedTextureData::SharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                     int32_t imageSize, int32_t imageCount, int32_t mipCount,
                                     uint32_t initFlags)
    : m_Data(label), m_Width(width), m_Height(height), m_Format(format), m_ImageSize(imageSize),
      m_ImageCount(imageCount), m_MipCount(mipCount)
{
    // Bits 8 to 15 ask for a buffer; without them the object only describes the texture. A
    // non-zero low byte then has the new bytes filled with 0xCD.
    if ((initFlags & 0xFF00u) == 0)
        return;
    size_t bytes = static_cast<size_t>(std::max(0, imageSize)) * static_cast<size_t>(std::max(0, imageCount));
    // Uncompressed formats get room for one more pixel after the last image: two images of 340
    // bytes at 4 bytes a pixel make 684.
    if (!IsBlockCompressedTextureFormat(format))
        bytes += static_cast<size_t>(BytesPerPixel(format));
    m_Data.resize_uninitialized(bytes);
    if ((initFlags & 0xFFu) != 0 && bytes != 0)
        std::memset(m_Data.data(), 0xCD, bytes);
}

bool SharedTextureData::GetImageReference(ImageView* out, int32_t image, int32_t mip) const
{
    *out = ImageView();
    if (m_Data.empty() || IsBlockCompressedTextureFormat(m_Format))
        return false;
    // An image or level outside the texture, or one whose bytes would end past the buffer, is refused
    // rather than read out of bounds.
    if (image < 0 || image >= m_ImageCount || mip < 0 || mip >= std::max(1, m_MipCount) || m_Width <= 0 ||
        m_Height <= 0)
        return false;
    ImageView view = LevelView(m_Data.data(), m_ImageSize, m_Width, m_Height, m_Format, image, mip);
    const size_t begin = static_cast<size_t>(view.data - m_Data.data());
    const size_t size = CalculateImageLevelSize(view.width, view.height, m_Format);
    // The start is compared first so that the subtraction cannot wrap.
    if (begin > m_Data.size() || size > m_Data.size() - begin)
        return false;
    *out = view;
    return true;
}

ImageView SharedTextureData::GetImageReference(int32_t image, int32_t mip) const
{
    ImageView view;
    GetImageReference(&view, image, mip);
    return view;
}

// Unlike SharedTextureData this has no buffer length to test against, so the caller answers for
// the image, the level and the record.
ImageView GetPlainImageReference(const PlainImageRecord& record, int32_t image, int32_t mip)
{
    return LevelView(record.data, record.imageSize, record.width, record.height, record.format, image, mip);
}

DynamicVBO::DynamicVBO()
    : m_QuadScratch(kMemTempAlloc), m_CreatedAwayFromMainThread(std::this_thread::get_id() != g_MainThread)
{
}

DynamicVBO::~DynamicVBO() = default;

uint32_t DynamicVBO::GetCurrentFrame()
{
    return g_DynamicVBOFrame.load(std::memory_order_relaxed);
}

// Moving the frame number on is what expires main-thread handles, and it lets their IDs start
// again at 0: an old handle with the same ID carries another stamp.
uint32_t DynamicVBO::EndFrame()
{
    const uint32_t ended = g_DynamicVBOFrame.fetch_add(1, std::memory_order_relaxed);
    g_MainThreadChunkCounter.store(0, std::memory_order_relaxed);
    return ended;
}

void DynamicVBO::NewChunkHandle(DynamicVBOChunk& chunk) const
{
    if (m_CreatedAwayFromMainThread)
    {
        chunk.chunkId = g_RenderThreadChunkCounter++;
        // The top bit marks a handle from an object created away from the main thread; main-thread
        // stamps keep 31 bits of the frame number, so the two kinds cannot be confused.
        chunk.frameStamp = 0x80000000u;
    }
    else
    {
        chunk.chunkId = g_MainThreadChunkCounter.fetch_add(1, std::memory_order_relaxed);
        chunk.frameStamp = GetCurrentFrame() & 0x7FFFFFFFu;
    }
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunk& chunk) const
{
    if (chunk.chunkId == 0xFFFFFFFFu)
        return false;
    if (m_CreatedAwayFromMainThread)
        return true;
    // A negative stamp is one with the top bit set and passes in any frame. Otherwise a handle
    // stamped 5 holds while the frame is 5; after EndFrame it fails and GetChunk gives the chunk a
    // new one.
    return static_cast<int32_t>(chunk.frameStamp) < 0 ||
           chunk.frameStamp == (GetCurrentFrame() & 0x7FFFFFFFu);
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int32_t topology,
                          DynamicVBOChunk* chunk)
{
    // The record arrays grow unlocked: jobs write only into chunks mapped for them by the main thread.
    assert(std::this_thread::get_id() == g_MainThread || m_CreatedAwayFromMainThread ||
           IsRealGfxDeviceThread());
    if (chunk == nullptr)
        return false;
    if (!IsHandleValid(*chunk))
        NewChunkHandle(*chunk);
    chunk->vertices = nullptr;
    chunk->indices = nullptr;
    DynamicVBOChunkRecord* record = GetChunkInfo(*chunk, true);
    bool ok = record != nullptr;
    const uint64_t vertexBytes = static_cast<uint64_t>(stride) * vertexCount;
    // A size that does not fit the 32-bit offsets and sizes of the records is refused.
    if (vertexBytes > 0xFFFFFFFFull || static_cast<uint64_t>(indexCount) * 2 > 0xFFFFFFFFull)
        ok = false;
    // The caller still writes four indices per quad, but into scratch memory, since the triangle
    // list needs six and is only built in ReleaseChunk. The object has one scratch buffer, so an
    // indexed quad chunk has to be released before the next is taken.
    const bool emulateQuads = topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
    if (ok)
    {
        record->stride = stride;
        record->topology = topology;
        record->indexed = indexCount != 0;
        record->vertexCount = vertexCount;
        record->indexCount = indexCount;
        if (emulateQuads)
        {
            m_QuadScratch.resize_uninitialized(indexCount);
            chunk->indices = indexCount != 0 ? m_QuadScratch.data() : nullptr;
            ok = indexCount == 0 || chunk->indices != nullptr;
        }
    }
    if (ok && vertexBytes > 0)
    {
        chunk->vertices = AllocateVertices(static_cast<uint32_t>(vertexBytes), *chunk);
        ok = chunk->vertices != nullptr;
    }
    if (ok && !emulateQuads && indexCount > 0)
    {
        chunk->indices = static_cast<uint16_t*>(AllocateIndices(indexCount * 2, *chunk));
        ok = chunk->indices != nullptr;
    }
    if (!ok)
    {
        if (record != nullptr)
            EndWrite(*chunk, 0, 0);
        chunk->vertices = nullptr;
        chunk->indices = nullptr;
    }
    m_LastChunkSucceeded = ok;
    return ok;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunk& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    DynamicVBOChunkRecord* record = GetChunkInfo(chunk, false);
    if (record == nullptr)
        return;
    record->vertexCount = vertexCount;
    record->indexCount = indexCount;
    if (record->topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
    {
        const uint32_t k = record->indexed ? indexCount : vertexCount;
        // Left-over indices are dropped: 10 make 2 quads, which need 2 * 12 = 24 bytes for 12
        // indices of 16 bits.
        const uint32_t quads = k / 4;
        uint16_t* out = quads > 0 ? static_cast<uint16_t*>(AllocateIndices(quads * 12, chunk)) : nullptr;
        const uint16_t* scratch = m_QuadScratch.data();
        for (uint32_t q = 0; out != nullptr && q < quads; ++q)
        {
            uint16_t a, b, c, d;
            if (record->indexed)
            {
                a = scratch[4 * q];
                b = scratch[4 * q + 1];
                c = scratch[4 * q + 2];
                d = scratch[4 * q + 3];
            }
            else
            {
                a = static_cast<uint16_t>(4 * q);
                b = static_cast<uint16_t>(a + 1);
                c = static_cast<uint16_t>(a + 2);
                d = static_cast<uint16_t>(a + 3);
            }
            // The quad is split along its a-c diagonal with the winding kept: 4, 5, 6, 7 becomes
            // 4, 5, 6 and 4, 6, 7.
            const uint16_t triangles[6] = {a, b, c, a, c, d};
            std::memcpy(out + 6 * q, triangles, sizeof(triangles));
        }
        // Without the index memory nothing of the chunk is drawn.
        record->indexCount = out != nullptr ? quads * 6 : 0;
        // The record now describes an ordinary triangle list, so DrawChunk needs no quad case. The
        // scratch can go, because the chunk's index pointer is moved to the new memory.
        record->topology = kPrimitiveTriangles;
        record->indexed = 1;
        m_QuadScratch.destroy();
        chunk.indices = out;
    }
    EndWrite(chunk, record->vertexCount, record->indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const DynamicVBODrawParams& params,
                           uint32_t channelMask, VertexDeclaration* declaration, const DrawRange* ranges,
                           int32_t rangeCount)
{
    ShaderChannelsRecord channels;
    channels.channelMask = channelMask;
    DrawChunk(chunk, params, channels, channelMask, declaration, ranges, rangeCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunk& chunk, const DynamicVBODrawParams& params,
                           const ShaderChannelsRecord& channels, uint32_t availableMask,
                           VertexDeclaration* declaration, const DrawRange* ranges, int32_t rangeCount)
{
    const DynamicVBOChunkRecord* record = GetChunkInfo(chunk, false);
    if (record == nullptr || (record->indexed && record->indexCount == 0) || record->vertexCount == 0)
        return;
    DrawRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.vertexCount = record->vertexCount;
        whole.indexCount = record->indexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    constexpr int32_t kOnStack = 62;
    // Left unconstructed: only the ranges of this draw are filled in.
    alignas(DrawRange) unsigned char onStack[kOnStack * sizeof(DrawRange)];
    std::unique_ptr<DrawRange[]> onHeap;
    DrawRange* converted = reinterpret_cast<DrawRange*>(onStack);
    if (rangeCount > kOnStack)
    {
        onHeap.reset(new DrawRange[static_cast<size_t>(rangeCount)]);
        converted = onHeap.get();
    }
    for (int32_t i = 0; i < rangeCount; ++i)
    {
        DrawRange r;
        // Topology comes from the record, since the caller's quads may have become triangles. For
        // indexed chunks the range's firstVertex is handed on as baseVertex, which is added to
        // each index; for the others it stays the first vertex.
        r.topology = record->topology;
        r.vertexCount = ranges[i].vertexCount;
        if (record->indexed)
        {
            r.firstByte = ranges[i].firstByte;
            r.indexCount = ranges[i].indexCount;
            r.baseVertex = static_cast<int32_t>(ranges[i].firstVertex);
        }
        else
            r.firstVertex = ranges[i].firstVertex;
        new (&converted[i]) DrawRange(r);
    }
    const uint32_t stride = params.stride != 0 ? params.stride : record->stride;
    DrawInternal(chunk, channels, availableMask, declaration, converted, rangeCount, stride);
}

void DynamicVBO::AdvanceFrame(uint16_t)
{
    // The counter is not atomic, so this belongs on the render thread, whose chunk IDs start again
    // at 0 with it.
    g_RenderThreadChunkCounter = 0;
}

DynamicVBOChunkRecord* DynamicVBO::GetChunkInfo(const DynamicVBOChunk&, bool)
{
    return nullptr;
}

void* DynamicVBO::AllocateVertices(uint32_t, DynamicVBOChunk&)
{
    return nullptr;
}

void* DynamicVBO::AllocateIndices(uint32_t, DynamicVBOChunk&)
{
    return nullptr;
}

void DynamicVBO::DrawInternal(const DynamicVBOChunk&, const ShaderChannelsRecord&, uint32_t,
                              VertexDeclaration*, const DrawRange*, int32_t, uint32_t)
{
}

void DynamicVBO::EndWrite(const DynamicVBOChunk&, uint32_t, uint32_t) {}

// Describes one vertex as a run of segments with byte offsets and word counts. An empty result
// means the layout cannot be expressed.
std::vector<SkinStreamSegment> GetSkinStreamSegments(uint32_t stride, uint32_t flags)
{
    const bool normals = (flags & kSkinChannelNormals) != 0;
    const bool tangents = (flags & kSkinChannelTangents) != 0;
    std::vector<SkinStreamSegment> segments;
    if ((flags & kSkinChannelWholeStream) == 0)
    {
        // The packed layout ignores the stride: position at byte 0, normal at 12 and tangent at 24
        // or, without normals, at 12.
        uint32_t at = 0;
        segments.push_back({SkinStreamSegment::kPosition, at, 3});
        at += 12;
        if (normals)
        {
            segments.push_back({SkinStreamSegment::kNormal, at, 3});
            at += 12;
        }
        if (tangents)
            segments.push_back({SkinStreamSegment::kTangent, at, 4});
        return segments;
    }
    if (stride == 0 || stride % 4 != 0)
        return {};
    const uint32_t words = stride / 4;
    constexpr int8_t kFree = -1;
    // One entry per 4-byte word records who uses it, which catches overlaps and shows the gaps to
    // copy.
    std::vector<int8_t> owner(words, kFree);
    auto claim = [&](SkinStreamSegment::Kind kind, uint32_t first, uint32_t count)
    {
        if (first + count > words)
            return false;
        for (uint32_t w = first; w < first + count; ++w)
        {
            if (owner[w] != kFree)
                return false;
            owner[w] = (int8_t)kind;
        }
        return true;
    };
    // Bytes 1, 2 and 3 of the flags hold the word offsets of position, normal and tangent. A
    // channel past the stride or over another one refuses the whole layout.
    if (!claim(SkinStreamSegment::kPosition, (flags >> 8) & 0xFFu, 3) ||
        (normals && !claim(SkinStreamSegment::kNormal, (flags >> 16) & 0xFFu, 3)) ||
        (tangents && !claim(SkinStreamSegment::kTangent, (flags >> 24) & 0xFFu, 4)))
        return {};
    int32_t copied = 0;
    for (uint32_t w = 0; w < words;)
    {
        if (owner[w] != kFree)
        {
            const auto kind = (SkinStreamSegment::Kind)owner[w];
            // Claims are whole and do not overlap, so the first word met is the start of its
            // channel and the fixed count steps over exactly that channel.
            const uint32_t count = kind == SkinStreamSegment::kTangent ? 4u : 3u;
            segments.push_back({kind, w * 4, count});
            w += count;
            continue;
        }
        uint32_t count = 0;
        // Free words are grouped by up to 4. With a stride of 32, position at word 0 and normal at
        // word 3, words 6 and 7 form one copied segment of 2 at byte 24; a gap of 5 words takes
        // two segments.
        while (w + count < words && owner[w + count] == kFree && count < 4)
            ++count;
        segments.push_back({SkinStreamSegment::kCopied, w * 4, count});
        w += count;
        if (++copied > kSkinCopiedSlots)
            return {};
    }
    return segments;
}
