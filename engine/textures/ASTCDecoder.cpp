// The ASTC codec wrapper: one decompress-only LDR context per ASTC format, made once under a one-time
// mutex; a lock per context keeps two threads off one context.
#include "engine/textures/ASTCDecoder.h"

// The system library exports its entry points with C linkage.
#define ASTCENC_DYNAMIC_LIBRARY 1
#include <astcenc.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/textures/TextureFormat.h"

namespace
{
// Sizes the slot array and bounds the creation loop. A slot's index is the format minus the first
// ASTC format, so the formats must be consecutive.
constexpr int32_t kASTCFormatCount = 12;

// A null context means that its creation failed, and decoding that format then returns false.
struct ASTCContextSlot
{
    astcenc_context* context = nullptr;
    std::mutex lock;
};

struct ASTCContexts
{
    std::once_flag once;
    ASTCContextSlot slots[kASTCFormatCount];
    ~ASTCContexts()
    {
        for (ASTCContextSlot& slot : slots)
            if (slot.context != nullptr)
                astcenc_context_free(slot.context);
    }
};

ASTCContexts& GetASTCContexts()
{
    // Built on the first call; the language makes that initialisation thread-safe, and the
    // contexts themselves follow under the once flag.
    static ASTCContexts contexts;
    return contexts;
}

void ReportASTCError(const char* file, int line)
{
    LogConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

// A format that fails is logged and left null while the loop goes on, so the others still work. It
// runs once, so a failed format is not tried again.
void CreateASTCContexts(ASTCContexts& contexts)
{
    for (int32_t i = 0; i < kASTCFormatCount; ++i)
    {
        const unsigned edge = (unsigned)GetASTCBlockEdge(kTexFormatASTC_RGB_4x4 + i);
        astcenc_config config;
        std::memset(&config, 0, sizeof(config));
        if (astcenc_config_init(ASTCENC_PRF_LDR, edge, edge, 1, ASTCENC_PRE_FASTEST,
                                ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS)
        {
            ReportASTCError(__FILE__, __LINE__);
            continue;
        }
        // The context is made for one thread, which is why decoding passes thread index 0 and
        // holds the slot's lock.
        if (astcenc_context_alloc(&config, 1, &contexts.slots[i].context) != ASTCENC_SUCCESS)
        {
            contexts.slots[i].context = nullptr;
            ReportASTCError(__FILE__, __LINE__);
        }
    }
}
} // namespace

// Decodes the whole image into a temporary buffer, then copies the part that fits the destination.
// False means a wrong format, an empty size or no context; a decoding error is only logged.
bool DecompressASTC(int32_t format, int32_t width, int32_t height, const uint8_t* source, size_t sourceBytes,
                    int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    if (!IsASTCFormat(format) || width <= 0 || height <= 0)
        return false;
    ASTCContexts& contexts = GetASTCContexts();
    std::call_once(contexts.once, [&contexts] { CreateASTCContexts(contexts); });
    ASTCContextSlot& slot = contexts.slots[format - kTexFormatASTC_RGB_4x4];
    if (slot.context == nullptr)
        return false;

    // Widened before multiplying: 32768 x 32768 pixels take 2^32 bytes, too many for 32 bits.
    const uint64_t imageBytes = (uint64_t)width * (uint64_t)height * 4;
    uint8_t* pixels = (uint8_t*)LabeledAllocate(imageBytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    // The copy below runs whatever the status, so blocks that a failed decode never wrote arrive
    // as zeros.
    std::memset(pixels, 0, imageBytes);
    astcenc_image image;
    void* slices[1] = {pixels};
    image.dim_x = (unsigned)width;
    image.dim_y = (unsigned)height;
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = slices;
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_error status;
    {
        // The reset readies the context for its next image and must share the lock with the
        // decode, or another thread could start in between.
        std::lock_guard<std::mutex> guard(slot.lock);
        status = astcenc_decompress_image(slot.context, source, sourceBytes, &image, &swizzle, 0);
        astcenc_decompress_reset(slot.context);
    }
    if (status != ASTCENC_SUCCESS)
        ReportASTCError(__FILE__, __LINE__);
    // Rows of min(width, destination width) pixels: a narrower destination is not overrun.
    const int32_t rows = std::min(height, destinationHeight);
    const size_t rowBytes = (size_t)std::min(width, destinationWidth) * 4;
    // Each side steps by its own width: from 8 pixels to 6, a row copies 24 bytes while the source
    // advances 32. In a wider destination the rest of each row stays untouched.
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(destination + (int64_t)y * destinationWidth * 4, pixels + (int64_t)y * width * 4,
                    rowBytes);
    LabeledFree(pixels, kMemTempAlloc);
    return true;
}
