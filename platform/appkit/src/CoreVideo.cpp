/*
 * Provides reference-counted media objects: rational timestamps, BGRA pixel buffers in main
 * memory, and sample buffers that pair an image with a time. CFRetain and CFRelease govern
 * lifetime, and a sample holds its own reference to its image. Code that touches pixels brackets
 * the access with LockBaseAddress and UnlockBaseAddress, which is when attached mirrors exchange
 * contents with the buffer.
 */
#include "platform/appkit/CoreVideo.h"

#include <algorithm>
#include <cmath>

namespace ak
{

// Returns its argument so a retain can be used inside an expression; null passes through, which
// lets a sample be created without an image.
CFType* CFRetain(CFType* object)
{
    if (object != nullptr)
        ++object->m_RetainCount;
    return object;
}

void CFRelease(CFType* object)
{
    // The object is deleted when the count reaches zero, so the pointer must not be used after
    // giving up the last reference.
    if (object != nullptr && --object->m_RetainCount == 0)
        delete object;
}

// ---- Media time

const CMTime kCMTimeZero = CMTime{0, 1, kCMTimeFlagsValid};

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    // A zero or negative timescale gives a time without the valid flag, so CMTimeGetSeconds
    // returns NAN for it rather than dividing.
    return CMTime{value, timescale, timescale > 0 ? kCMTimeFlagsValid : 0u};
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale)
{
    // Rounds to the nearest tick: 0.5 seconds at timescale 600 becomes 300/600.
    return CMTimeMake((int64_t)std::llround(seconds * preferredTimescale), preferredTimescale);
}

double CMTimeGetSeconds(CMTime time)
{
    return CMTimeIsValid(time) ? double(time.value) / double(time.timescale) : NAN;
}

int32_t CMTimeCompare(CMTime a, CMTime b)
{
    const bool va = CMTimeIsValid(a), vb = CMTimeIsValid(b);
    // Two invalid times compare equal, and an invalid time sorts before a valid one, so the order
    // stays defined without dividing. For valid times, 1/2 against 300/600 compares 1*600 with
    // 300*2 and gives 0.
    if (!va || !vb)
        return va == vb ? 0 : (va ? 1 : -1);
    // Cross-multiplied in 128 bits: exact for every pair of timescales.
    const __int128 l = (__int128)a.value * b.timescale, r = (__int128)b.value * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}

// ---- Pixel buffers

const char* const kCVPixelBufferPixelFormatTypeKey = "PixelFormatType";
const char* const kCVPixelBufferWidthKey = "Width";
const char* const kCVPixelBufferHeightKey = "Height";
const char* const kCVPixelBufferMetalCompatibilityKey = "MetalCompatibility";
const char* const kCVPixelBufferOpenGLESCompatibilityKey = "OpenGLESCompatibility";
const char* const kCVPixelBufferIOSurfacePropertiesKey = "IOSurfaceProperties";

CVReturn CVPixelBufferCreate(const void* allocator, size_t width, size_t height, uint32_t pixelFormat,
                             const Value* attributes, CVPixelBuffer** out)
{
    (void)allocator;
    if (out == nullptr)
        return kCVReturnInvalidArgument;
    *out = nullptr;
    if (pixelFormat != kCVPixelFormatType_32BGRA)
        return kCVReturnInvalidPixelFormat;
    // The limit also bounds the allocation below: 16384 x 16384 x 4 bytes is 1 GiB.
    if (width == 0 || height == 0 || width > 16384 || height > 16384)
        return kCVReturnInvalidSize;
    auto* buffer = new CVPixelBuffer();
    buffer->m_Width = width;
    buffer->m_Height = height;
    buffer->m_Format = pixelFormat;
    if (attributes != nullptr)
        buffer->m_Attributes = *attributes;
    // Rows are packed without padding at 4 bytes per pixel, so 1920 x 1080 takes 8294400 bytes,
    // all starting at zero.
    buffer->m_Bytes.assign(width * height * 4, 0);
    *out = buffer;
    return kCVReturnSuccess;
}

CVPixelBuffer::~CVPixelBuffer() = default;

bool CVPixelBuffer::IsIOSurfaceBacked() const
{
    // Only the presence of the key counts, not the value stored under it.
    return m_Attributes.Find(kCVPixelBufferIOSurfacePropertiesKey) != nullptr;
}

CVReturn CVPixelBuffer::LockBaseAddress(uint32_t flags)
{
    (void)flags;
    // Only the outermost lock pulls from the mirrors; a nested one must not overwrite what the
    // holder has already written.
    if (m_Locks++ == 0)
        for (CVPixelBufferMirror* mirror : m_Mirrors)
            mirror->PullTo(*this);
    return kCVReturnSuccess;
}

CVReturn CVPixelBuffer::UnlockBaseAddress(uint32_t flags)
{
    // An unlock without a matching lock is refused, which keeps the count from going below zero.
    if (m_Locks == 0)
        return kCVReturnError;
    --m_Locks;
    // A read-only unlock promises that nothing was written, so the mirrors need no update.
    if ((flags & kCVPixelBufferLock_ReadOnly) == 0)
        for (CVPixelBufferMirror* mirror : m_Mirrors)
            mirror->PushFrom(*this);
    return kCVReturnSuccess;
}

void CVPixelBuffer::AttachMirror(CVPixelBufferMirror* mirror)
{
    // The pointer is stored without ownership: a mirror must be detached before it is destroyed.
    m_Mirrors.push_back(mirror);
}

void CVPixelBuffer::DetachMirror(CVPixelBufferMirror* mirror)
{
    m_Mirrors.erase(std::remove(m_Mirrors.begin(), m_Mirrors.end(), mirror), m_Mirrors.end());
}

// ---- Sample buffers

CMSampleBuffer* CMSampleBuffer::Create(CVPixelBuffer* image, CMTime presentationTime)
{
    auto* sample = new CMSampleBuffer();
    // The sample takes its own reference, released in the destructor, so the caller still has to
    // release the one it holds.
    sample->m_Image = static_cast<CVPixelBuffer*>(CFRetain(image));
    sample->m_Time = presentationTime;
    return sample;
}

CMSampleBuffer::~CMSampleBuffer()
{
    CFRelease(m_Image);
}

} // namespace ak
