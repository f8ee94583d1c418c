// Devices and what they make: buffers, textures, samplers, libraries and functions, pipeline and
// depth-stencil states, descriptors, and the layer with its drawables.
#include <GLES3/gl32.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/appkit/Backend.h"
#include "platform/appkit/UIKit.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/src/Internal.h"

namespace mtl
{
namespace
{
// Packs a 32-bit float into one sign, five exponent and ten mantissa bits, for getBytes on
// half-float textures. For example 1.0f has the bits 0x3F800000: its exponent 127 is rebased to
// 15, its mantissa is zero, and the result is 15 << 10, or 0x3C00.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    // Copying the bytes reads the float's bits without the aliasing problem that a pointer cast
    // would have.
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    // Magnitudes below 2^-14, the smallest normal half, become zero with their sign kept. No
    // subnormal halves are produced.
    if (exponent <= 0)
        return uint16_t(sign);
    // A rebased exponent of 31 or more is past the range of a half: 65536.0f has the exponent 143,
    // which rebases to 31 and gives infinity, 0x7C00.
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    // The low 13 mantissa bits are cut off rather than rounded, so the half is never larger in
    // magnitude than the float.
    return uint16_t(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

// A GL texture keeps the target of its first bind, so creation, upload and attachment must all
// take the target from here. Multisampled textures would land in the default case, but they live
// in renderbuffers and are sorted out before this is asked.
GLenum TextureTarget(const TextureDescriptor& d)
{
    switch (d.textureType)
    {
    case kTextureTypeCube:
        return GL_TEXTURE_CUBE_MAP;
    case kTextureType2DArray:
        return GL_TEXTURE_2D_ARRAY;
    case kTextureType3D:
        return GL_TEXTURE_3D;
    default:
        return GL_TEXTURE_2D;
    }
}

// Returns a shader's log without its trailing newlines and nulls. GL counts the terminating null
// in the length, so the string is sized for it and the loop then strips it. A shader without a log
// gives an empty string.
std::string CompileLog(GLuint shader)
{
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        glGetShaderInfoLog(shader, length, nullptr, text.data());
    while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// Callers may pass null when they don't want the error. The error is autoreleased, so the receiver
// must retain it to keep it. It is written only on failure: a call that succeeds leaves the
// caller's pointer as it was.
void SetError(Error** error, const std::string& description, const std::string& reason)
{
    if (error != nullptr)
        *error = static_cast<Error*>((new Error(description, reason))->autorelease());
}
} // namespace

// ---- Descriptors
// -------------------------------------------------------------------------------------------

TextureDescriptor::TextureDescriptor() : Object(classes::kTextureDescriptor) {}
SamplerDescriptor::SamplerDescriptor() : Object(classes::kSamplerDescriptor) {}
CompileOptions::CompileOptions() : Object(classes::kCompileOptions) {}
VertexAttributeDescriptor::VertexAttributeDescriptor() : Object(classes::kVertexAttributeDescriptor) {}
VertexBufferLayoutDescriptor::VertexBufferLayoutDescriptor() : Object(classes::kVertexBufferLayoutDescriptor)
{
}
VertexDescriptor::VertexDescriptor() : Object(classes::kVertexDescriptor)
{
    // Every slot is filled here, because pipeline creation walks all attributes and their layouts
    // and dereferences them without a null check. An unused attribute is told by its zero format,
    // not by a missing object.
    for (auto& a : m_Attributes)
        a = Ref<VertexAttributeDescriptor>::Adopt(new VertexAttributeDescriptor());
    for (auto& l : m_Layouts)
        l = Ref<VertexBufferLayoutDescriptor>::Adopt(new VertexBufferLayoutDescriptor());
}
RenderPipelineColorAttachmentDescriptor::RenderPipelineColorAttachmentDescriptor()
    : Object(classes::kRenderPipelineColorAttachmentDescriptor)
{
}
RenderPipelineDescriptor::RenderPipelineDescriptor() : Object(classes::kRenderPipelineDescriptor)
{
    // As with the vertex descriptor, each slot gets an object up front: pipeline creation reads
    // all of them, whether or not the application has set them.
    for (auto& c : m_Color)
        c = Ref<RenderPipelineColorAttachmentDescriptor>::Adopt(
            new RenderPipelineColorAttachmentDescriptor());
}
// An index past the last slot answers null instead of reading beyond the array. The pointer is
// borrowed from the descriptor, which keeps the reference.
RenderPipelineColorAttachmentDescriptor* RenderPipelineDescriptor::colorAttachment(uint32_t index) const
{
    return index < RenderPassDescriptor::kColorAttachments ? m_Color[index].Get() : nullptr;
}
StencilDescriptor::StencilDescriptor() : Object(classes::kStencilDescriptor) {}
DepthStencilDescriptor::DepthStencilDescriptor() : Object(classes::kDepthStencilDescriptor) {}

// ---- Device
// ------------------------------------------------------------------------------------------------

Device::Device() : Object(classes::kDevice) {}

// Answers null when the device cannot work in the current setup, so callers must check it. The
// object is returned with the reference from its creation, which the caller has to release.
Device* CreateSystemDefaultDevice()
{
    if (GetTestHooks().forceNilDevice)
    {
        LogError("Metal: no device: the test hook answers nil");
        return nullptr;
    }
    // Metal clips depth from 0 to 1 while OpenGL ES by default clips from -1 to 1. The extension
    // is what allows GL to switch to Metal's convention, so without it no device is offered.
    if (!layer::HasClipControl())
    {
        LogError("Metal: no device: the layer's OpenGL ES context lacks GL_EXT_clip_control");
        return nullptr;
    }
    Device* device = new Device();
    // Kept once for the life of the device; supportsTextureSampleCount measures each request
    // against it.
    device->m_MaxSamples = layer::MaxSamples();
    return device;
}

String* Device::name() const
{
    Send("name");
    return String::stringWithUTF8("Torvo GL-backed Metal device");
}

// The buffer is plain host memory filled with zeros, and no GL object is made here. The options
// argument is ignored, so every storage mode gets the same memory.
Buffer* Device::newBufferWithLength(size_t length, uint32_t)
{
    Send("newBufferWithLength:options:");
    return new Buffer(*this, length);
}

Buffer* Device::newBufferWithBytes(const void* bytes, size_t length, uint32_t)
{
    Send("newBufferWithBytes:length:options:");
    Buffer* buffer = new Buffer(*this, length);
    // The constructor has already zeroed the memory, so null bytes with a nonzero length give a
    // zero-filled buffer of that length instead of a failure.
    if (bytes != nullptr && length > 0)
        std::memcpy(buffer->m_Bytes.data(), bytes, length);
    return buffer;
}

// One sample is accepted whatever the context offers. Otherwise only 2, 4 and 8 count, up to the
// limit taken at creation: with a limit of 4, the counts 1, 2 and 4 pass and 8 does not. The test
// hook refuses even a count of one, which makes texture creation fail too.
bool Device::supportsTextureSampleCount(uint32_t count) const
{
    Send("supportsTextureSampleCount:");
    if (GetTestHooks().refuseSampleCounts)
        return false;
    return count == 1 ||
           ((count == 2 || count == 4 || count == 8) && int32_t(count) <= int32_t(m_MaxSamples));
}

// The feature set asked for is not looked at: each one gets the same answer, which depends on the
// test hook and on ASTC support.
bool Device::supportsFeatureSet(uint32_t) const
{
    Send("supportsFeatureSet:");
    // The second GPU family is the one that stores ASTC textures.
    return !GetTestHooks().refuseFeatureSets && layer::HasASTC();
}

// Checks the descriptor before any GL work is queued. This matters because the storage is
// allocated later by a posted job, which has no way to report a failure to this caller. On success
// the caller owns the returned reference.
Texture* Device::newTextureWithDescriptor(const TextureDescriptor* desc)
{
    Send("newTextureWithDescriptor:");
    if (desc == nullptr)
        return nullptr;
    const FormatInfo info = LookupFormat(desc->pixelFormat);
    // A zero internal format is how the format table says that it has no GL counterpart for a
    // pixel format.
    if (info.internalFormat == 0)
    {
        LogError("Metal: newTextureWithDescriptor: pixel format " + std::to_string(desc->pixelFormat) +
                 " is not supported");
        return nullptr;
    }
    // Sizes run from 1 to 16384 in both directions. A level count or sample count of zero is
    // refused rather than read as one.
    if (desc->width == 0 || desc->height == 0 || desc->width > 16384 || desc->height > 16384 ||
        desc->mipmapLevelCount == 0 || desc->sampleCount == 0 ||
        !supportsTextureSampleCount(desc->sampleCount))
    {
        LogError("Metal: newTextureWithDescriptor: invalid size, level count or sample count");
        return nullptr;
    }
    return new Texture(*this, *desc);
}

SamplerState* Device::newSamplerStateWithDescriptor(const SamplerDescriptor* desc)
{
    Send("newSamplerStateWithDescriptor:");
    return desc != nullptr ? new SamplerState(*desc) : nullptr;
}

CommandQueue* Device::newCommandQueue()
{
    Send("newCommandQueue");
    return new CommandQueue(*this);
}

DepthStencilState* Device::newDepthStencilStateWithDescriptor(const DepthStencilDescriptor* desc)
{
    Send("newDepthStencilStateWithDescriptor:");
    return desc != nullptr ? new DepthStencilState(*desc) : nullptr;
}

// ---- Buffers
// -----------------------------------------------------------------------------------------------

Buffer::Buffer(Device&, size_t length) : Object(classes::kBuffer), m_Bytes(length, 0) {}

// Points straight into the buffer's own memory, so writes through it change the buffer at once,
// and it must not be used after the buffer is gone. An empty buffer answers null.
void* Buffer::contents()
{
    Send("contents");
    return m_Bytes.empty() ? nullptr : m_Bytes.data();
}

// ---- Textures
// ----------------------------------------------------------------------------------------------

Texture::Texture(Device&, const TextureDescriptor& desc) : Object(classes::kTexture)
{
    // The fields are copied one by one into a descriptor of the texture's own, so the application
    // may change or reuse its descriptor afterwards. The posted job reads this copy too.
    m_Desc.textureType = desc.textureType;
    m_Desc.pixelFormat = desc.pixelFormat;
    m_Desc.width = desc.width;
    m_Desc.height = desc.height;
    // Depth counts only for 3D textures and array length only for 2D arrays. For other types both
    // are forced to one, so a stray value in the descriptor has no effect, and a zero is raised to
    // one.
    m_Desc.depth = desc.textureType == kTextureType3D ? (desc.depth > 0 ? desc.depth : 1) : 1;
    m_Desc.mipmapLevelCount = desc.mipmapLevelCount;
    m_Desc.arrayLength =
        desc.textureType == kTextureType2DArray ? (desc.arrayLength > 0 ? desc.arrayLength : 1) : 1;
    m_Desc.sampleCount = desc.sampleCount;
    m_Desc.usage = desc.usage;
    m_Desc.storageMode = desc.storageMode;
    // More than one sample overrides the type that was asked for. SliceCount then answers one,
    // even if the descriptor named an array.
    if (m_Desc.sampleCount > 1)
        m_Desc.textureType = kTextureType2DMultisample;
    // The job holds a reference, so the texture outlives it even if the caller releases the
    // texture at once. Until the job has run, m_GL is zero. Later jobs read m_GL when they run,
    // not when they are posted, so they depend on this one having gone first.
    Ref<Texture> self(this);
    layer::Post(
        [self]
        {
            Texture* t = self.Get();
            const FormatInfo info = LookupFormat(t->m_Desc.pixelFormat);
            const TextureDescriptor& d = t->m_Desc;
            GLuint name = 0;
            // Multisampled storage is a renderbuffer, which can be rendered to but not sampled.
            // The flag set below tells the destructor and AttachTexture which kind of GL name m_GL
            // holds.
            if (d.sampleCount > 1)
            {
                glGenRenderbuffers(1, &name);
                glBindRenderbuffer(GL_RENDERBUFFER, name);
                glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(d.sampleCount), info.internalFormat,
                                                 GLsizei(d.width), GLsizei(d.height));
                t->m_Renderbuffer = true;
            }
            else
            {
                const GLenum target = TextureTarget(d);
                glGenTextures(1, &name);
                glBindTexture(target, name);
                // The two layered targets share one call whose last size means different things:
                // depth in a 3D texture, number of layers in an array. The storage is immutable,
                // so all levels are allocated now and later uploads can only fill them.
                if (target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_3D)
                    glTexStorage3D(target, GLsizei(d.mipmapLevelCount), info.internalFormat, GLsizei(d.width),
                                   GLsizei(d.height),
                                   GLsizei(target == GL_TEXTURE_3D ? d.depth : d.arrayLength));
                else
                    glTexStorage2D(target, GLsizei(d.mipmapLevelCount), info.internalFormat, GLsizei(d.width),
                                   GLsizei(d.height));
                if (d.pixelFormat == kPixelFormatA8Unorm)
                {
                    // Alpha-only: the one stored channel is read as alpha.
                    glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GL_ZERO);
                    glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GL_ZERO);
                    glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GL_ZERO);
                    glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GL_RED);
                }
                // A bound sampler object overrides these two settings. Where none is bound,
                // nearest filtering without mipmaps also works for formats that can't be filtered
                // linearly, such as 32-bit float.
                glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
                glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            }
            t->m_GL = name;
        });
}

Texture::~Texture()
{
    // The name and its kind are copied out because the texture no longer exists when the posted
    // job runs. The job must therefore capture these values and never the object itself.
    const uint32_t name = m_GL;
    const bool renderbuffer = m_Renderbuffer;
    if (name == 0)
        return;
    layer::Post(
        [name, renderbuffer]
        {
            if (renderbuffer)
                glDeleteRenderbuffers(1, &name);
            else
                glDeleteTextures(1, &name);
        });
}

// The number of values the slice argument may take: six faces for a cube, the array length for a
// 2D array, one for everything else. A 3D texture also has one slice, since its depth planes are
// addressed by the region's z.
uint32_t Texture::SliceCount() const
{
    if (m_Desc.textureType == kTextureTypeCube)
        return 6;
    return m_Desc.textureType == kTextureType2DArray ? m_Desc.arrayLength : 1;
}

// Halves the width once per level, rounding down but never below one: a width of 5 gives 5, 2, 1
// and 1 for levels 0 to 3. The level must be a valid one, which RegionInside checks before it
// calls this.
uint32_t Texture::LevelWidth(uint32_t level) const
{
    const uint32_t w = m_Desc.width >> level;
    return w > 0 ? w : 1;
}

uint32_t Texture::LevelHeight(uint32_t level) const
{
    const uint32_t h = m_Desc.height >> level;
    return h > 0 ? h : 1;
}

bool Texture::IsDepthOrStencil() const
{
    const FormatInfo info = LookupFormat(m_Desc.pixelFormat);
    return info.depth || info.stencil;
}

namespace
{
// The bounds check shared by replaceRegion and getBytes. An empty width or height fails, while a
// depth of zero counts as one, so that a 2D region may leave its depth unset.
bool RegionInside(const Texture& t, const Region& r, uint32_t level, uint32_t slice)
{
    if (level >= t.mipmapLevelCount() || slice >= t.SliceCount() || r.size.width == 0 || r.size.height == 0)
        return false;
    // Only 3D textures shrink in depth from level to level. For the others the depth is one, so z
    // must be zero and array layers are chosen by slice alone.
    const uint64_t depth =
        t.textureType() == kTextureType3D ? (t.depth() >> level > 0 ? t.depth() >> level : 1) : 1;
    // The sums are made in 64 bits because 32 would wrap: an x of 0xFFFFFFFF and a width of 2
    // would add up to 1 and seem to fit.
    return uint64_t(r.origin.x) + r.size.width <= t.LevelWidth(level) &&
           uint64_t(r.origin.y) + r.size.height <= t.LevelHeight(level) &&
           uint64_t(r.origin.z) + (r.size.depth > 0 ? r.size.depth : 1) <= depth;
}
} // namespace

// Block-compressed storage takes whole blocks: the region starts on a block and its rows are rows of
// blocks (bytesPerRow holds one of them); 3D textures take no blocks.
void Texture::ReplaceBlocks(const Region& region, uint32_t level, uint32_t slice, const void* bytes,
                            size_t bytesPerRow, const FormatInfo& info)
{
    // Rounds up to whole blocks, so that a partial block at the edge of a level is still counted.
    // With blocks 4 wide, a width of 10 gives (10 + 3) / 4 = 3 blocks.
    const uint32_t blocksAcross = (region.size.width + info.blockWidth - 1) / info.blockWidth;
    const uint32_t blocksDown = (region.size.height + info.blockHeight - 1) / info.blockHeight;
    const size_t rowBytes = size_t(blocksAcross) * info.blockBytes;
    if (region.origin.x % info.blockWidth != 0 || region.origin.y % info.blockHeight != 0 ||
        m_Desc.textureType == kTextureType3D || bytesPerRow < rowBytes)
    {
        LogError("Metal: replaceRegion: a block-compressed region must start on a block and give whole rows "
                 "of blocks");
        return;
    }
    // Rows are gathered without the caller's padding, because the upload passes one total size and
    // has no row pitch. The copy also frees the caller's memory for other use once this returns,
    // before the job has run.
    std::vector<uint8_t> packed(rowBytes * blocksDown);
    for (uint32_t y = 0; y < blocksDown; ++y)
        std::memcpy(packed.data() + y * rowBytes, static_cast<const uint8_t*>(bytes) + y * bytesPerRow,
                    rowBytes);
    Ref<Texture> self(this);
    layer::Post(
        [self, region, level, slice, packed = std::move(packed), info]
        {
            const Texture& t = *self.Get();
            const GLenum target = TextureTarget(t.m_Desc);
            glBindTexture(target, t.m_GL);
            // The slice becomes the z offset in an array and is added to the first face's target
            // in a cube. The width and height stay in texels, while the size passed is that of the
            // packed blocks.
            if (target == GL_TEXTURE_2D_ARRAY)
                glCompressedTexSubImage3D(target, GLint(level), GLint(region.origin.x),
                                          GLint(region.origin.y), GLint(slice), GLsizei(region.size.width),
                                          GLsizei(region.size.height), 1, info.internalFormat,
                                          GLsizei(packed.size()), packed.data());
            else
                glCompressedTexSubImage2D(
                    target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice : target,
                    GLint(level), GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width),
                    GLsizei(region.size.height), info.internalFormat, GLsizei(packed.size()), packed.data());
        });
}

// Checks and packs the pixels on the calling thread, then posts the upload. Bad arguments are
// logged and leave the texture unchanged. The slice and the bytes per image matter only for
// layered textures; the shorter form passes zero for both.
void Texture::replaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes,
                            size_t bytesPerRow, size_t bytesPerImage)
{
    Send(slice == 0 && bytesPerImage == 0
             ? "replaceRegion:mipmapLevel:withBytes:bytesPerRow:"
             : "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:");
    const FormatInfo info = LookupFormat(m_Desc.pixelFormat);
    // Multisampled storage is a renderbuffer, which has no upload call, and depth and stencil
    // formats are refused as well. The region must be checked before the sizes below are computed
    // from it.
    if (bytes == nullptr || !RegionInside(*this, region, level, slice) || m_Desc.sampleCount > 1 ||
        info.depth || info.stencil)
    {
        LogError("Metal: replaceRegion: the region, level or slice is outside the texture, or the texture "
                 "cannot be written from the CPU");
        return;
    }
    // A nonzero block size marks a compressed format. It has to branch off here, since the code
    // below counts in bytes per pixel.
    if (info.blockBytes != 0)
    {
        ReplaceBlocks(region, level, slice, bytes, bytesPerRow, info);
        return;
    }
    // For example a region 3 wide with 4 bytes a pixel needs 12 bytes a row. With a bytesPerRow of
    // 16, each row is read 16 bytes after the last and its 4 bytes of padding are dropped.
    const size_t rowBytes = size_t(region.size.width) * info.bytesPerPixel;
    if (bytesPerRow < rowBytes)
    {
        LogError("Metal: replaceRegion: bytesPerRow is smaller than a row of the region");
        return;
    }
    const uint32_t depth = region.size.depth > 0 ? region.size.depth : 1;
    // A zero bytesPerImage means that the depth planes follow each other directly, each taking
    // bytesPerRow times the height.
    const size_t imageBytes = bytesPerImage > 0 ? bytesPerImage : bytesPerRow * region.size.height;
    // The bytes are packed now: the caller's memory may change once this returns.
    std::vector<uint8_t> packed(rowBytes * region.size.height * depth);
    for (uint32_t z = 0; z < depth; ++z)
        for (uint32_t y = 0; y < region.size.height; ++y)
        {
            uint8_t* out = packed.data() + (size_t(z) * region.size.height + y) * rowBytes;
            std::memcpy(out, static_cast<const uint8_t*>(bytes) + z * imageBytes + y * bytesPerRow, rowBytes);
            // These formats hold blue first in the caller's memory but are stored in GL with red
            // first. Swapping bytes 0 and 2 of each pixel converts them, and getBytes makes the
            // reverse swap.
            if (info.swapRedBlue)
                for (size_t x = 0; x + 3 < rowBytes; x += 4)
                    std::swap(out[x], out[x + 2]);
        }
    Ref<Texture> self(this);
    layer::Post(
        [self, region, level, slice, depth, packed = std::move(packed), info]
        {
            const Texture& t = *self.Get();
            const GLenum target = TextureTarget(t.m_Desc);
            glBindTexture(target, t.m_GL);
            // The packed rows have no padding, but GL by default expects each row to start on a
            // multiple of four bytes. Three one-byte pixels would then be read as four bytes,
            // slanting the image. The row length is reset for the same reason.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            if (target == GL_TEXTURE_2D_ARRAY)
                glTexSubImage3D(target, GLint(level), GLint(region.origin.x), GLint(region.origin.y),
                                GLint(slice), GLsizei(region.size.width), GLsizei(region.size.height), 1,
                                info.format, info.type, packed.data());
            else if (target == GL_TEXTURE_3D)
                glTexSubImage3D(target, GLint(level), GLint(region.origin.x), GLint(region.origin.y),
                                GLint(region.origin.z), GLsizei(region.size.width),
                                GLsizei(region.size.height), GLsizei(depth), info.format, info.type,
                                packed.data());
            else
                glTexSubImage2D(
                    target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice : target,
                    GLint(level), GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width),
                    GLsizei(region.size.height), info.format, info.type, packed.data());
        });
}

// Attaches a level and slice of a texture to the bound read or draw framebuffer.
void AttachTexture(uint32_t framebuffer, uint32_t attachment, const Texture& t, uint32_t level,
                   uint32_t slice)
{
    // The first argument is a framebuffer target such as GL_READ_FRAMEBUFFER, not a framebuffer's
    // name. A renderbuffer has a single level and layer, so both arguments are ignored for it.
    if (t.m_Renderbuffer)
    {
        glFramebufferRenderbuffer(framebuffer, attachment, GL_RENDERBUFFER, t.m_GL);
        return;
    }
    switch (TextureTarget(t.m_Desc))
    {
    // For an array the slice is the layer, for a 3D texture the depth plane; GL takes both through
    // the same call.
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_3D:
        glFramebufferTextureLayer(framebuffer, attachment, t.m_GL, GLint(level), GLint(slice));
        break;
    // GL numbers the six face targets one after another from positive X, so slice 3 gives negative
    // Y.
    case GL_TEXTURE_CUBE_MAP:
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice, t.m_GL,
                               GLint(level));
        break;
    default:
        glFramebufferTexture2D(framebuffer, attachment, GL_TEXTURE_2D, t.m_GL, GLint(level));
    }
}

// Reads the texture back through a temporary framebuffer and waits for the result, so it takes in
// uploads whose jobs have run by then. Each row is written bytesPerRow apart and the padding
// between rows is left alone. On failure it logs, returns false, and the caller must not rely on
// the contents of bytes.
bool Texture::getBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level, uint32_t slice)
{
    Send("getBytes:bytesPerRow:fromRegion:mipmapLevel:");
    const FormatInfo info = LookupFormat(m_Desc.pixelFormat);
    const size_t rowBytes = size_t(region.size.width) * info.bytesPerPixel;
    if (bytes == nullptr || !RegionInside(*this, region, level, slice) || bytesPerRow < rowBytes ||
        m_Desc.sampleCount > 1 || info.depth || info.stencil)
    {
        LogError(
            "Metal: getBytes: the region, level or slice is outside the texture, or the texture cannot be "
            "read back");
        return false;
    }
    // Only channels of whole bytes, halves or floats can be repacked by the loop below. Packed
    // types, where several channels share one word, are turned away before any GL work.
    const bool floats = info.type == GL_FLOAT || info.type == GL_HALF_FLOAT;
    const bool bytesPerChannel = info.type == GL_UNSIGNED_BYTE;
    if (!floats && !bytesPerChannel)
    {
        LogError("Metal: getBytes: pixel format " + std::to_string(m_Desc.pixelFormat) +
                 " cannot be read back");
        return false;
    }
    // The number of channels in the caller's layout. GL always hands back four, and the loop keeps
    // the first one, two or four of them.
    const uint32_t channels = info.format == GL_RED ? 1 : info.format == GL_RG ? 2 : 4;
    bool ok = true;
    // The job writes to locals and to the caller's memory by reference, so this has to be the call
    // that waits for it. A posted job would run after they had gone.
    layer::Run(
        [&]
        {
            GLuint fbo = 0;
            glGenFramebuffers(1, &fbo);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            AttachTexture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, *this, level, slice);
            // Not every format can be rendered to, and one that can't leaves the framebuffer
            // incomplete. This turns it into a false result instead of a read that fails.
            ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            if (ok)
            {
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                const size_t pixels = size_t(region.size.width) * region.size.height;
                std::vector<uint8_t> rgba8;
                std::vector<float> rgba32;
                // OpenGL ES accepts RGBA with floats for reading floating-point buffers and RGBA
                // with bytes for normalized ones, so the texture's own layout is never asked for.
                // Half-float textures come back as full floats and are narrowed below.
                if (floats)
                {
                    rgba32.resize(pixels * 4);
                    glReadPixels(GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width),
                                 GLsizei(region.size.height), GL_RGBA, GL_FLOAT, rgba32.data());
                }
                else
                {
                    rgba8.resize(pixels * 4);
                    glReadPixels(GLint(region.origin.x), GLint(region.origin.y), GLsizei(region.size.width),
                                 GLsizei(region.size.height), GL_RGBA, GL_UNSIGNED_BYTE, rgba8.data());
                }
                ok = glGetError() == GL_NO_ERROR;
                for (uint32_t y = 0; ok && y < region.size.height; ++y)
                {
                    uint8_t* out = static_cast<uint8_t*>(bytes) + y * bytesPerRow;
                    for (uint32_t x = 0; x < region.size.width; ++x)
                    {
                        const size_t p = size_t(y) * region.size.width + x;
                        for (uint32_t c = 0; c < channels; ++c)
                        {
                            // Undoes the swap made on upload: for blue-first formats channel 0 is
                            // taken from 2 and channel 2 from 0, while green and alpha stay in
                            // place.
                            const uint32_t from = info.swapRedBlue && c != 1 && c != 3 ? 2 - c : c;
                            if (bytesPerChannel)
                                out[x * channels + c] = rgba8[p * 4 + from];
                            else if (info.type == GL_FLOAT)
                                std::memcpy(out + (x * channels + c) * 4, &rgba32[p * 4 + from], 4);
                            else
                            {
                                // GL returned a full float, but the caller's layout has two bytes
                                // a channel, hence the narrowing and the factor of 2 in the
                                // offset.
                                const uint16_t h = FloatToHalf(rgba32[p * 4 + from]);
                                std::memcpy(out + (x * channels + c) * 2, &h, 2);
                            }
                        }
                    }
                }
            }
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &fbo);
        });
    if (!ok)
        LogError("Metal: getBytes: the texture could not be read back");
    return ok;
}

// ---- Samplers and depth-stencil states
// ---------------------------------------------------------------------

SamplerState::SamplerState(const SamplerDescriptor& d)
    : Object(classes::kSamplerState), minFilter(d.minFilter), magFilter(d.magFilter), mipFilter(d.mipFilter),
      sAddress(d.sAddress), tAddress(d.tAddress), rAddress(d.rAddress), maxAnisotropy(d.maxAnisotropy),
      compareFunction(d.compareFunction)
{
    // The GL sampler is made by a job that holds a reference to this object and reads its own
    // copied fields, so the descriptor may change or go away meanwhile.
    Ref<SamplerState> self(this);
    layer::Post(
        [self]
        {
            SamplerState& s = *self.Get();
            auto wrap = [](uint32_t mode) -> GLint
            {
                switch (mode)
                {
                case 2:
                    return GL_REPEAT;
                case 3:
                    return GL_MIRRORED_REPEAT;
                default:
                    return GL_CLAMP_TO_EDGE;
                }
            };
            GLuint name = 0;
            glGenSamplers(1, &name);
            // Metal keeps the filter within a level apart from the filter between levels, while GL
            // has one setting for both. So minFilter picks the first half of the name and
            // mipFilter the second: 1 and 2 give GL_LINEAR_MIPMAP_LINEAR. A mipFilter of 0 samples
            // the base level only.
            GLint min = s.minFilter == 1 ? GL_LINEAR : GL_NEAREST;
            if (s.mipFilter == 1)
                min = s.minFilter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
            else if (s.mipFilter == 2)
                min = s.minFilter == 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
            glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, min);
            glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, s.magFilter == 1 ? GL_LINEAR : GL_NEAREST);
            glSamplerParameteri(name, GL_TEXTURE_WRAP_S, wrap(s.sAddress));
            glSamplerParameteri(name, GL_TEXTURE_WRAP_T, wrap(s.tAddress));
            glSamplerParameteri(name, GL_TEXTURE_WRAP_R, wrap(s.rAddress));
            // The descriptor's anisotropy, up to what the context offers (GL_EXT_texture_filter_anisotropic:
            // GL_TEXTURE_MAX_ANISOTROPY_EXT and its limit).
            constexpr GLenum kMaxAnisotropy = 0x84FE, kMaxAnisotropyLimit = 0x84FF;
            // The extension is checked first because its parameters are errors in a context that
            // lacks it. A value of one means no anisotropy, so nothing needs to be set.
            if (s.maxAnisotropy > 1 && gles::CurrentContextHasExtension("GL_EXT_texture_filter_anisotropic"))
            {
                GLfloat limit = 1.0f;
                glGetFloatv(kMaxAnisotropyLimit, &limit);
                // A request above the limit is lowered to it: 16 on a context that offers 8 sets
                // 8.
                glSamplerParameterf(name, kMaxAnisotropy, std::min(static_cast<GLfloat>(s.maxAnisotropy), limit));
            }
            // Zero leaves comparison off, so the sampler returns the texel's value. Any other
            // value makes it a shadow sampler, which returns the result of comparing the reference
            // with the texel.
            if (s.compareFunction != 0)
            {
                static const GLenum kCompare[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
                glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
                // The mask keeps the index inside the eight entries. A value of 3 picks GL_LEQUAL,
                // for example.
                glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GLint(kCompare[s.compareFunction & 7]));
            }
            s.m_GL = name;
        });
}

SamplerState::~SamplerState()
{
    // Copied out for the same reason as in the texture's destructor: the job runs after this
    // object is gone.
    const uint32_t name = m_GL;
    if (name != 0)
        layer::Post([name] { glDeleteSamplers(1, &name); });
}

DepthStencilState::DepthStencilState(const DepthStencilDescriptor& d)
    : Object(classes::kDepthStencilState), depthCompare(d.depthCompare), depthWrite(d.depthWrite)
{
    // Turns an optional stencil descriptor into plain values. The leading flag tells whether one
    // was given; without it the other values are fixed defaults with full masks. No reference to
    // the descriptor is kept, so later changes to it don't reach this state.
    auto face = [](const StencilDescriptor* s)
    {
        if (s == nullptr)
            return Face{false, 7, 0, 0, 0, 0xFF, 0xFF};
        return Face{true, s->compare, s->stencilFail, s->depthFail, s->pass, s->readMask, s->writeMask};
    };
    front = face(d.front.Get());
    back = face(d.back.Get());
}

// ---- Libraries and pipelines
// -------------------------------------------------------------------------------

bool SplitLibrarySource(const std::string& text, std::vector<LibrarySection>& sections, std::string& reason)
{
    // The loop goes through the text line by line. A line that starts with this marker, after
    // optional blanks, opens a function section and is not itself passed on to GL.
    static const char kPragma[] = "#pragma torvo_function";
    sections.clear();
    // Text ahead of the first marker belongs to every function: each new section starts with a
    // copy of it. A shared uniform block is thus written once and compiled into both stages.
    std::string shared;
    // Points at the section that takes the following lines, or is null while the shared text is
    // being read. It points into the vector, so it must be set again after each push_back, which
    // may move the elements.
    LibrarySection* open = nullptr;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos && line.compare(start, sizeof(kPragma) - 1, kPragma) == 0)
        {
            // "#pragma torvo_function NAME vertex|fragment"
            std::vector<std::string> words;
            size_t w = start + sizeof(kPragma) - 1;
            while (w < line.size())
            {
                const size_t b = line.find_first_not_of(" \t\r", w);
                if (b == std::string::npos)
                    break;
                const size_t e = line.find_first_of(" \t\r", b);
                words.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
                w = e == std::string::npos ? line.size() : e;
            }
            if (words.size() != 2 || (words[1] != "vertex" && words[1] != "fragment"))
            {
                reason = "a function section must be named and be of kind vertex or fragment: " + line;
                return false;
            }
            // Names must be unique across both kinds, because newFunctionWithName looks functions
            // up by name alone.
            for (const LibrarySection& s : sections)
                if (s.name == words[0])
                {
                    reason = "the function " + words[0] + " is defined twice";
                    return false;
                }
            sections.push_back(LibrarySection{words[0], words[1] == "vertex" ? 1u : 2u, shared});
            open = &sections.back();
            continue;
        }
        (open != nullptr ? open->source : shared) += line + "\n";
    }
    // Shared text alone makes no library, since there would be nothing to compile. Empty text ends
    // up here as well.
    if (sections.empty())
    {
        reason = "the library source has no function section";
        return false;
    }
    for (LibrarySection& s : sections)
    {
        // The version line comes first; precision defaults follow it.
        std::string body = s.source;
        std::string version = "#version 310 es\n";
        // A version line is taken over only if nothing but blanks stands before it. It is cut out
        // of the body, so that it can go back in front of the precision lines; GLSL allows nothing
        // but blanks and comments ahead of it.
        const size_t v = body.find("#version");
        if (v != std::string::npos && body.find_first_not_of(" \t\r\n") == v)
        {
            const size_t e = body.find('\n', v);
            version = body.substr(v, e == std::string::npos ? std::string::npos : e - v + 1);
            body.erase(v, version.size());
        }
        // Fragment shaders in OpenGL ES have no default precision for floats, so a shader that
        // names none would not compile. These defaults apply from here on, and a precision
        // statement in the body itself still overrides them.
        s.source =
            version + "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n" + body;
    }
    return true;
}

// Collects the binding numbers written in a section and checks them against the range of its
// stage. In "layout(std140, binding = 3) uniform Params {" it finds the value 3, then the word
// uniform, then a name followed by a brace, and records a block at 3.
bool ScanLibraryBindings(const LibrarySection& section, std::vector<LibraryBinding>& bindings,
                         std::string& reason)
{
    bindings.clear();
    const std::string& text = section.source;
    auto skipSpace = [&](size_t p)
    {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\r' || text[p] == '\n'))
            ++p;
        return p;
    };
    // Returns the next identifier after blanks and moves p past it. At any other character it
    // returns an empty string and p stays on that character, which is how the brace of a block is
    // found later.
    auto word = [&](size_t& p)
    {
        p = skipSpace(p);
        const size_t start = p;
        while (p < text.size() && (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '_'))
            ++p;
        return text.substr(start, p - start);
    };
    for (size_t at = text.find("layout"); at != std::string::npos; at = text.find("layout", at + 6))
    {
        size_t p = skipSpace(at + 6);
        if (p >= text.size() || text[p] != '(')
            continue;
        // The closing bracket bounds the qualifier, so a later declaration can't supply a binding
        // for this one.
        const size_t close = text.find(')', p);
        if (close == std::string::npos)
        {
            reason = "a layout qualifier is not closed";
            return false;
        }
        const std::string qualifier = text.substr(p + 1, close - p - 1);
        const size_t b = qualifier.find("binding");
        // Qualifiers without a binding, such as those that give the location of an input, are of
        // no interest here.
        if (b == std::string::npos)
            continue;
        size_t q = qualifier.find('=', b);
        if (q == std::string::npos)
        {
            reason = "a binding without a value: layout(" + qualifier + ")";
            return false;
        }
        ++q;
        while (q < qualifier.size() && (qualifier[q] == ' ' || qualifier[q] == '\t'))
            ++q;
        // Stopping after six digits keeps the number small without hiding a bad one: 1000000 is
        // read as 100000, which is still outside each range.
        uint64_t value = 0;
        size_t digits = 0;
        while (q < qualifier.size() && std::isdigit(static_cast<unsigned char>(qualifier[q])) && digits < 6)
            value = value * 10 + uint64_t(qualifier[q++] - '0'), ++digits;
        if (digits == 0)
        {
            reason = "a binding that is not a number: layout(" + qualifier + ")";
            return false;
        }
        size_t after = close + 1;
        // Other uses of a binding, such as storage buffers, are passed over. Their number has
        // already been parsed, though, so one without digits is an error even there.
        if (word(after) != "uniform")
            continue;
        std::string type = word(after);
        // A precision may stand between uniform and the type, as in "uniform highp sampler2D"; the
        // type is then the following word.
        if (type == "lowp" || type == "mediump" || type == "highp")
            type = word(after);
        bool texture = type.find("sampler") != std::string::npos;
        if (!texture)
        {
            after = skipSpace(after);
            if (after >= text.size() || text[after] != '{')
                continue; // a plain uniform: not a binding of this layer
        }
        const bool vertex = section.type == 1;
        // The stages get separate ranges because they share one set of GL bindings once linked: 0
        // to 15 for vertex functions and 16 upwards for fragment functions. Fragment textures end
        // at 31 and fragment blocks at 46, so a binding of 40 is accepted for a block and refused
        // for a texture.
        const uint64_t low = vertex ? 0 : 16;
        const uint64_t high = vertex ? 15 : (texture ? 31 : 46);
        if (value < low || value > high)
        {
            reason = section.name + ": binding " + std::to_string(value) + " of a " +
                     (vertex ? "vertex" : "fragment") + " function's " +
                     (texture ? "texture" : "uniform block") + " is outside " + std::to_string(low) + " to " +
                     std::to_string(high);
            return false;
        }
        bindings.push_back(LibraryBinding{texture, uint32_t(value)});
    }
    return true;
}

namespace
{
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A fragment function's uniforms under names of its own. Metal keeps each stage's buffers and textures
// apart; one GL program does not: a name both stages declare (a block member or a texture, at a binding of
// each stage) fails the link. Bindings, not names, tie values and textures to their slots, so the fragment
// stage's uniform names (block members, block names, textures) take a suffix in the GL source.
std::string FragmentUniformsApart(const std::string& text)
{
    // Positions are kept instead of copies of the words, so that the punctuation around them can
    // be inspected and the text rebuilt around them with nothing else changed.
    std::vector<std::pair<size_t, size_t>> words; // start, length
    for (size_t p = 0; p < text.size();)
    {
        if (IsNameChar(text[p]))
        {
            const size_t start = p;
            while (p < text.size() && IsNameChar(text[p]))
                ++p;
            words.emplace_back(start, p - start);
        }
        else
            ++p;
    }
    auto wordAt = [&](size_t i) { return text.substr(words[i].first, words[i].second); };
    auto isPrecision = [](const std::string& w) { return w == "lowp" || w == "mediump" || w == "highp"; };
    std::set<std::string> names;
    for (size_t i = 0; i + 2 < words.size(); ++i)
    {
        if (wordAt(i) != "uniform")
            continue;
        // Steps over a precision, so that t lands on the type of a texture or on the name of a
        // block.
        size_t t = i + 1;
        if (isPrecision(wordAt(t)) && t + 2 < words.size())
            ++t;
        const std::string type = wordAt(t);
        // A block: "uniform NAME {" then "type name;" members up to "}".
        const size_t afterType = words[t].first + words[t].second;
        const size_t brace = text.find_first_not_of(" \t\r\n", afterType);
        if (brace != std::string::npos && text[brace] == '{')
        {
            // The block's own name needs the suffix too: GL matches blocks of the two stages by
            // name and would demand identical contents.
            names.insert(type);
            const size_t close = text.find('}', brace);
            // Walks the words up to the closing brace, or to the end of the text if there is none.
            // In "vec4 tint;" the type is followed by another word and is left out, while tint is
            // followed by a semicolon and is collected.
            for (size_t m = t + 1; m < words.size() && (close == std::string::npos || words[m].first < close);
                 ++m)
            {
                // The member's name is the word before ';' or '['.
                const size_t end = words[m].first + words[m].second;
                const size_t next = text.find_first_not_of(" \t\r\n", end);
                if (next != std::string::npos && (text[next] == ';' || text[next] == '['))
                    names.insert(wordAt(m));
            }
            continue;
        }
        // A texture has no members; its name is the word right after the sampler type.
        if (type.find("sampler") != std::string::npos && t + 1 < words.size())
            names.insert(wordAt(t + 1));
    }
    if (names.empty())
        return text;
    std::string out;
    out.reserve(text.size() + names.size() * 16);
    size_t copied = 0;
    // Every whole word with a collected name is changed, in declarations and uses alike, so the
    // shader stays consistent. "tint * 2.0" becomes "tint_ofFragment * 2.0", while a longer word
    // such as tinted is left alone.
    for (const auto& [start, length] : words)
        if (names.count(text.substr(start, length)) != 0)
        {
            // Copies the text since the last change up to the end of this word, and the suffix
            // follows directly. Whatever comes after the last changed word is added below the
            // loop.
            out.append(text, copied, start + length - copied);
            out += "_ofFragment";
            copied = start + length;
        }
    out.append(text, copied, std::string::npos);
    return out;
}
} // namespace

Library::Library() : Object(classes::kLibrary) {}

Function::Function(std::string name, uint32_t type, std::string source)
    : Object(classes::kFunction), m_Name(std::move(name)), m_Type(type), m_Source(std::move(source))
{
}

Function::~Function()
{
    const uint32_t shader = m_Shader;
    if (shader != 0)
        layer::Post([shader] { glDeleteShader(shader); });
}

String* Function::name() const
{
    Send("name");
    return String::stringWithUTF8(m_Name);
}

// Works in three steps: split the text, check all bindings, then compile each function. It is all
// or nothing: one bad function means no library and an error. On success the caller owns the
// returned reference.
Library* Device::newLibraryWithSource(const String* source, const Object*, Error** error)
{
    Send("newLibraryWithSource:options:error:");
    std::vector<LibrarySection> sections;
    std::string reason;
    if (source == nullptr || !SplitLibrarySource(source->UTF8String(), sections, reason))
    {
        SetError(error, "Compilation failed", source == nullptr ? "no source" : reason);
        return nullptr;
    }
    // The bindings are scanned only to validate them, and the list is dropped afterwards. Doing
    // this for all sections first means that a bad number is reported before any GL object exists.
    for (const LibrarySection& s : sections)
    {
        std::vector<LibraryBinding> bindings;
        if (!ScanLibraryBindings(s, bindings, reason))
        {
            SetError(error, "Compilation failed", reason);
            return nullptr;
        }
    }
    Library* library = new Library();
    std::string failure;
    for (const LibrarySection& s : sections)
        library->m_Functions.push_back(Ref<Function>::Adopt(new Function(s.name, s.type, s.source)));
    // Waits for the compilation, because the result is needed for the answer and the job works on
    // locals by reference.
    layer::Run(
        [&]
        {
            for (Ref<Function>& f : library->m_Functions)
            {
                const GLuint shader = glCreateShader(f->m_Type == 1 ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
                // Only the text given to GL gets the renamed uniforms; the function keeps its
                // source as it was split.
                const std::string source = f->m_Type == 1 ? f->m_Source : FragmentUniformsApart(f->m_Source);
                const char* text = source.c_str();
                glShaderSource(shader, 1, &text, nullptr);
                glCompileShader(shader);
                GLint compiled = 0;
                glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
                if (!compiled)
                {
                    // A failed function does not stop the loop, so one error lists the logs of all
                    // functions that failed. The name in front also keeps the text from being
                    // empty when GL gives no log, and a non-empty text is what marks the failure
                    // below.
                    failure += f->m_Name + ": " + CompileLog(shader) + "\n";
                    glDeleteShader(shader);
                    continue;
                }
                f->m_Shader = shader;
            }
        });
    if (!failure.empty())
    {
        failure.pop_back();
        // Drops the only reference to the library. Its functions go with it, and their destructors
        // queue the deletion of the shaders that did compile.
        library->release();
        SetError(error, "Compilation failed", failure);
        return nullptr;
    }
    return library;
}

// The name must match exactly; an unknown or null one answers null. The caller gets a reference of
// its own and has to release it, and the function can outlive the library.
Function* Library::newFunctionWithName(const String* name)
{
    Send("newFunctionWithName:");
    if (name == nullptr)
        return nullptr;
    for (Ref<Function>& f : m_Functions)
        if (f->m_Name == name->UTF8String())
            return static_cast<Function*>(f->retain());
    return nullptr;
}

std::vector<std::string> Library::functionNames() const
{
    Send("functionNames");
    std::vector<std::string> names;
    for (const Ref<Function>& f : m_Functions)
        names.push_back(f->m_Name);
    return names;
}

RenderPipelineState::RenderPipelineState() : Object(classes::kRenderPipelineState) {}

RenderPipelineState::~RenderPipelineState()
{
    const uint32_t program = m_Program;
    if (program != 0)
        layer::Post([program] { glDeleteProgram(program); });
}

// Copies what drawing needs out of the descriptor and links the program while the caller waits.
// The state keeps no reference to the descriptor or its functions. A null return means that an
// error was set, if the caller asked for one.
RenderPipelineState* Device::newRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor* desc,
                                                                  Error** error)
{
    Send("newRenderPipelineStateWithDescriptor:error:");
    // The vertex function is mandatory and the fragment function optional, but each must be of its
    // own kind: 1 for vertex, 2 for fragment.
    if (desc == nullptr || !desc->vertexFunction || desc->vertexFunction->m_Type != 1 ||
        (desc->fragmentFunction && desc->fragmentFunction->m_Type != 2))
    {
        SetError(error, "Invalid pipeline",
                 "a vertex function (and at most one fragment function) is required");
        return nullptr;
    }
    RenderPipelineState* state = new RenderPipelineState();
    if (const VertexDescriptor* vd = desc->vertexDescriptor.Get())
        for (uint32_t i = 0; i < VertexDescriptor::kAttributes; ++i)
        {
            const VertexAttributeDescriptor* a = vd->attribute(i);
            // A zero format marks an attribute that was never set up, and only the used ones are
            // recorded. An attribute whose buffer index lies past the last layout is left out as
            // well, which keeps the lookup below within bounds.
            if (a->format == 0)
                continue;
            if (a->bufferIndex >= VertexDescriptor::kLayouts)
                continue;
            const VertexBufferLayoutDescriptor* l = vd->layout(a->bufferIndex);
            // Joins each attribute with the layout of its buffer, so its stride and step rate are
            // at hand without a second lookup. The index i is kept as the attribute's location,
            // since skipped slots make it differ from the position in the list.
            state->m_Attributes.push_back(VertexAttributeBinding{i, a->format, a->offset, a->bufferIndex,
                                                                 l->stride, l->stepFunction, l->stepRate});
        }
    for (uint32_t i = 0; i < RenderPassDescriptor::kColorAttachments; ++i)
    {
        const RenderPipelineColorAttachmentDescriptor* c = desc->colorAttachment(i);
        state->m_ColorFormats[i] = c->pixelFormat;
        state->m_Blend[i] =
            BlendBinding{c->blendingEnabled, c->sourceRGB,        c->destinationRGB, c->rgbOperation,
                         c->sourceAlpha,     c->destinationAlpha, c->alphaOperation, c->writeMask};
    }
    state->m_AlphaToCoverage = desc->alphaToCoverage;
    std::string failure;
    // Holds both functions for the length of the link, so their shaders cannot be deleted while
    // the program is being put together.
    Ref<Function> vertex = desc->vertexFunction, fragment = desc->fragmentFunction;
    layer::Run(
        [&]
        {
            const GLuint program = glCreateProgram();
            glAttachShader(program, vertex->m_Shader);
            GLuint emptyFragment = 0;
            if (fragment)
                glAttachShader(program, fragment->m_Shader);
            else
            {
                // A pipeline without a fragment function writes depth only.
                emptyFragment = glCreateShader(GL_FRAGMENT_SHADER);
                const char* text = "#version 310 es\nvoid main() {}\n";
                glShaderSource(emptyFragment, 1, &text, nullptr);
                glCompileShader(emptyFragment);
                glAttachShader(program, emptyFragment);
            }
            glLinkProgram(program);
            // Deleting a shader that is still attached only marks it; GL frees it together with
            // the program. So nothing has to remember this one.
            if (emptyFragment != 0)
                glDeleteShader(emptyFragment);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked)
            {
                GLint length = 0;
                glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
                std::string text(size_t(length > 0 ? length : 0), '\0');
                if (length > 0)
                    glGetProgramInfoLog(program, length, nullptr, text.data());
                while (!text.empty() && (text.back() == '\0' || text.back() == '\n'))
                    text.pop_back();
                // The text must not stay empty, because an empty one is read as success after the
                // job.
                failure = text.empty() ? "the program did not link" : text;
                glDeleteProgram(program);
                return;
            }
            GLint blocks = 0;
            glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
            // Records where each active block is bound and how many bytes the shader expects
            // there. A fragment block at binding 18 that holds one 4 by 4 float matrix gives the
            // pair 18 and 64. Blocks that the linker dropped as unused don't appear.
            for (GLint b = 0; b < blocks; ++b)
            {
                GLint binding = 0, size = 0;
                glGetActiveUniformBlockiv(program, GLuint(b), GL_UNIFORM_BLOCK_BINDING, &binding);
                glGetActiveUniformBlockiv(program, GLuint(b), GL_UNIFORM_BLOCK_DATA_SIZE, &size);
                state->m_UniformBlocks.emplace_back(uint32_t(binding), uint32_t(size));
            }
            state->m_Program = program;
        });
    if (!failure.empty())
    {
        // The state has no program yet at this point, so its destructor has nothing to delete; the
        // failed program was removed in the job.
        state->release();
        SetError(error, "Link failed", failure);
        return nullptr;
    }
    return state;
}

// ---- Layers and drawables
// ----------------------------------------------------------------------------------

struct PresentedFrames
{
    // Held while the last texture, the count and the host pointer are exchanged between the layer
    // thread and callers. It must not be held across a wait for the layer thread, which takes it
    // for each present.
    std::mutex mutex;
    Ref<Texture> last;
    uint64_t count = 0;
    ak::Layer* host = nullptr;
    // Layer thread: the renderbuffer that takes its storage from the host layer, and its size.
    GLuint renderbuffer = 0;
    // A width of zero means that the renderbuffer has no storage yet. setHostLayer returns to that
    // state when the host changes.
    uint32_t width = 0, height = 0;
};

void MetalLayer::setHostLayer(ak::Layer* layer)
{
    std::lock_guard<std::mutex> lock(m_Presented->mutex);
    m_Presented->host = layer;
    m_Presented->width = m_Presented->height = 0; // its storage is taken again
}

// The record is shared and not owned by the layer alone: each drawable holds it too, so a present
// that is replayed after the layer has gone still has a place to report to.
MetalLayer::MetalLayer() : Object(classes::kMetalLayer), m_Presented(std::make_shared<PresentedFrames>()) {}

Drawable::Drawable(Texture* texture, std::shared_ptr<PresentedFrames> layerFrames)
    : Object(classes::kDrawable), m_Texture(texture), m_LayerFrames(std::move(layerFrames))
{
}

// Makes a fresh texture for each call, so there is no pool to run out of and the call never waits
// for a drawable to come back. It answers null without a device, with an empty size, or when the
// texture is refused.
Drawable* MetalLayer::nextDrawable()
{
    Send("nextDrawable");
    if (!m_Device || m_Width == 0 || m_Height == 0)
        return nullptr;
    Ref<TextureDescriptor> desc = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
    desc->setPixelFormat(m_PixelFormat);
    desc->setWidth(m_Width);
    desc->setHeight(m_Height);
    // Shader reading is asked for besides rendering, so the application may sample the drawable's
    // texture as well.
    desc->setUsage(kTextureUsageRenderTarget | kTextureUsageShaderRead);
    Ref<Texture> texture = Ref<Texture>::Adopt(m_Device->newTextureWithDescriptor(desc.Get()));
    if (!texture)
        return nullptr;
    // Autoreleased, as the method's name promises no ownership: a caller that needs the drawable
    // beyond the current pool must retain it.
    return static_cast<Drawable*>((new Drawable(texture.Get(), m_Presented))->autorelease());
}

uint64_t MetalLayer::presentedCount() const
{
    std::lock_guard<std::mutex> lock(m_Presented->mutex);
    return m_Presented->count;
}

// Gives the last presented frame as tightly packed pixels of four bytes, red first. It returns
// false before the first present or when the read fails; after a failed read, the size has already
// been set and the pixels must be ignored.
bool MetalLayer::ReadPresentedPixels(std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height) const
{
    Ref<Texture> last;
    {
        // Takes only a reference under the lock. getBytes waits for the layer thread, and
        // PresentDrawableNow takes this same lock there, so holding it during the read could leave
        // each thread waiting for the other.
        std::lock_guard<std::mutex> lock(m_Presented->mutex);
        last = m_Presented->last;
    }
    if (!last)
        return false;
    width = last->width();
    height = last->height();
    rgba.assign(size_t(width) * height * 4, 0);
    Region region;
    region.size = Size{width, height, 1};
    // The row size assumes four bytes a pixel. A format that needs more, such as four half floats,
    // is refused by the check in getBytes, so the vector is not overrun.
    if (!last->getBytes(rgba.data(), size_t(width) * 4, region, 0))
        return false;
    // getBytes returns blue-first formats in their own order, so red and blue are exchanged once
    // more to keep the promise of red first.
    if (LookupFormat(last->pixelFormat()).swapRedBlue)
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            std::swap(rgba[i], rgba[i + 2]);
    return true;
}

namespace
{
// Layer thread: the drawable's texture onto the host layer's window, through a renderbuffer that takes its
// storage from the layer and the OpenGL ES layer's present (the texture's rows run top first, the
// renderbuffer's bottom first).
void ShowOnHostLayer(PresentedFrames& frames, ak::Layer* host, const Texture& texture)
{
    gles::EAGLContext* context = gles::EAGLContext::CurrentContext();
    if (context == nullptr || texture.m_Renderbuffer)
        return;
    // A layer without a window (a headless run) shows nothing: no copy is made.
    const ak::Backend* backend = ak::CurrentBackend();
    // With no native window the copy goes ahead only if the backend says that it presents this
    // layer offscreen.
    if (host->NativeWindow() == 0 && (backend == nullptr || !backend->PresentsOffscreen(*host)))
        return;
    // This runs between jobs that share the context, so the three bindings changed below are noted
    // here and put back at the end.
    GLint savedRenderbuffer = 0, savedRead = 0, savedDraw = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &savedRenderbuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &savedDraw);
    if (frames.renderbuffer == 0)
        glGenRenderbuffers(1, &frames.renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, frames.renderbuffer);
    // The storage is taken once and then reused for later frames, as long as the width is nonzero.
    bool ready = frames.width != 0;
    if (!ready && context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, host))
    {
        GLint w = 0, h = 0;
        // The host decides the size of its storage, and it need not match the drawable's, so it is
        // asked for here and used as the target of the copy.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &w);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &h);
        frames.width = uint32_t(std::max(w, 0));
        frames.height = uint32_t(std::max(h, 0));
        ready = frames.width != 0 && frames.height != 0;
    }
    if (ready)
    {
        GLuint fbo[2] = {0, 0};
        glGenFramebuffers(2, fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo[0]);
        AttachTexture(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo[1]);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frames.renderbuffer);
        // The target's two y values are given in reverse, which flips the image: the texture's row
        // 0, the top, lands in the renderbuffer's last row, which GL counts from the bottom. If
        // the sizes differ, the copy also scales, hence the linear filter.
        glBlitFramebuffer(0, 0, GLint(texture.width()), GLint(texture.height()), 0, GLint(frames.height),
                          GLint(frames.width), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(savedRead));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(savedDraw));
        glDeleteFramebuffers(2, fbo);
        // Presenting works on the bound renderbuffer, so it must be bound here; the earlier
        // binding comes back only after that.
        glBindRenderbuffer(GL_RENDERBUFFER, frames.renderbuffer);
        context->PresentRenderbuffer(GL_RENDERBUFFER);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(savedRenderbuffer));
}
} // namespace

// Called on the layer thread once a command buffer that presents the drawable has been replayed.
void PresentDrawableNow(Drawable* drawable)
{
    // Also called for a drawable without a record, which is ignored.
    PresentedFrames* frames = drawable->m_LayerFrames.get();
    if (frames == nullptr)
        return;
    ak::Layer* host = nullptr;
    {
        std::lock_guard<std::mutex> lock(frames->mutex);
        // Keeps the texture alive until the next present replaces it, so ReadPresentedPixels works
        // even after the drawable has been released. The count goes up for each present, whether
        // or not a host shows it.
        frames->last = drawable->m_Texture;
        ++frames->count;
        host = frames->host;
    }
    // Runs after the lock is released, so callers asking for the count don't wait for the copy and
    // the present.
    if (host != nullptr && drawable->m_Texture)
        ShowOnHostLayer(*frames, host, *drawable->m_Texture);
}
} // namespace mtl
