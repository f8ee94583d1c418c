#pragma once
// Media times, pixel buffers and sample buffers, headless: reference-counted objects released with
// CFRelease, a pixel buffer of 32-bit BGRA pixels in memory, and the hook through which a texture cache of
// a graphics layer keeps a GPU texture made from a pixel buffer and the buffer's bytes one: locking the
// buffer reads the texture's pixels back, unlocking it after a write sends them to the texture, so drawing
// into the texture shows in the buffer and writing the buffer shows in the texture, as with shared memory.
#include "platform/appkit/Value.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ak
{

// ---- Reference-counted objects --------------------------------------------------------------------------
class CFType
{
public:
    CFType() = default;
    CFType(const CFType&) = delete;
    CFType& operator=(const CFType&) = delete;
    int32_t RetainCount() const { return m_RetainCount; }

protected:
    virtual ~CFType() = default;

private:
    friend CFType* CFRetain(CFType*);
    friend void CFRelease(CFType*);
    int32_t m_RetainCount = 1;
};
// Both accept null; the release that brings the count to 0 destroys the object.
CFType* CFRetain(CFType* object);
void CFRelease(CFType* object);

// ---- Media time -----------------------------------------------------------------------------------------
enum : uint32_t
{
    kCMTimeFlagsValid = 1
};
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
};
CMTime CMTimeMake(int64_t value, int32_t timescale);
CMTime CMTimeMakeWithSeconds(double seconds, int32_t preferredTimescale);
double CMTimeGetSeconds(CMTime time);
// -1, 0 or 1; an invalid time is earlier than every valid one.
int32_t CMTimeCompare(CMTime a, CMTime b);
inline bool CMTimeIsValid(CMTime t)
{
    return (t.flags & kCMTimeFlagsValid) != 0;
}
extern const CMTime kCMTimeZero;
struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

// ---- Pixel buffers --------------------------------------------------------------------------------------
using CVReturn = int32_t;
enum : CVReturn
{
    kCVReturnSuccess = 0,
    kCVReturnError = -6660,
    kCVReturnInvalidArgument = -6661,
    kCVReturnInvalidPixelFormat = -6680,
    kCVReturnInvalidSize = -6681,
};
constexpr uint32_t kCVPixelFormatType_32BGRA = 0x42475241; // 'BGRA'
constexpr uint32_t kCVPixelBufferLock_ReadOnly = 1;

// Attribute keys of CVPixelBufferCreate (a dictionary Value).
extern const char* const kCVPixelBufferPixelFormatTypeKey;
extern const char* const kCVPixelBufferWidthKey;
extern const char* const kCVPixelBufferHeightKey;
extern const char* const kCVPixelBufferMetalCompatibilityKey;
extern const char* const kCVPixelBufferOpenGLESCompatibilityKey;
extern const char* const kCVPixelBufferIOSurfacePropertiesKey;

class CVPixelBuffer;
// What a texture cache attaches to a pixel buffer for each texture it made of it.
class CVPixelBufferMirror
{
public:
    virtual ~CVPixelBufferMirror() = default;
    // Copy the texture's pixels into the buffer's bytes / the buffer's bytes into the texture (BGRA, rows
    // top first, the buffer's bytes per row apart).
    virtual void PullTo(CVPixelBuffer& buffer) = 0;
    virtual void PushFrom(const CVPixelBuffer& buffer) = 0;
};

class CVPixelBuffer : public CFType
{
public:
    size_t Width() const { return m_Width; }
    size_t Height() const { return m_Height; }
    uint32_t PixelFormat() const { return m_Format; }
    size_t BytesPerRow() const { return m_Width * 4; }
    const Value& Attributes() const { return m_Attributes; }
    bool IsIOSurfaceBacked() const;

    // The bytes are current between a lock and its unlock (the mirrors' pixels read at the lock); an
    // unlock without the read-only flag sends them to every mirror.
    CVReturn LockBaseAddress(uint32_t flags);
    CVReturn UnlockBaseAddress(uint32_t flags);
    uint8_t* BaseAddress() { return m_Locks > 0 ? m_Bytes.data() : nullptr; }
    // The bytes without locking (the cache's upload and read-back).
    uint8_t* Bytes() { return m_Bytes.data(); }
    const uint8_t* Bytes() const { return m_Bytes.data(); }

    void AttachMirror(CVPixelBufferMirror* mirror);
    void DetachMirror(CVPixelBufferMirror* mirror);

private:
    friend CVReturn CVPixelBufferCreate(const void*, size_t, size_t, uint32_t, const Value*, CVPixelBuffer**);
    CVPixelBuffer() = default;
    ~CVPixelBuffer() override;
    size_t m_Width = 0, m_Height = 0;
    uint32_t m_Format = 0;
    Value m_Attributes;
    std::vector<uint8_t> m_Bytes;
    std::vector<CVPixelBufferMirror*> m_Mirrors;
    int32_t m_Locks = 0;
};
// A zeroed buffer of the size; only 32-bit BGRA is made. The caller owns the buffer.
CVReturn CVPixelBufferCreate(const void* allocator, size_t width, size_t height, uint32_t pixelFormat,
                             const Value* attributes, CVPixelBuffer** out);

// ---- Sample buffers -------------------------------------------------------------------------------------
class CMSampleBuffer : public CFType
{
public:
    // Retains the image buffer.
    static CMSampleBuffer* Create(CVPixelBuffer* image, CMTime presentationTime);
    CVPixelBuffer* ImageBuffer() const { return m_Image; }
    CMTime PresentationTimeStamp() const { return m_Time; }

private:
    CMSampleBuffer() = default;
    ~CMSampleBuffer() override;
    CVPixelBuffer* m_Image = nullptr;
    CMTime m_Time;
};

} // namespace ak
