// The filtered resize library, compiled here with its work memory taken from the engine allocator:
// one temporary allocation per resize.
#include "engine/textures/ImageResizeLibrary.h"

#include "engine/core/memory/MemoryManager.h"

namespace
{
// Builds the stb resizer into this translation unit with static linkage and redirects its memory
// calls to the two functions here. ResizeWithLibrary is the way in: it translates a
// ResizeLibraryCall into the arguments of stbir_resize.
void* ResizeAllocate(size_t size, void*)
{
    return LabeledAllocate(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
}
void ResizeFree(void* pointer, void*)
{
    if (pointer != nullptr)
        LabeledFree(pointer, kMemTempAlloc);
}
} // namespace

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
// These macros have to stand before the include, since the header falls back to malloc, free and
// assert where they are undefined.
#define STBIR_MALLOC(size, context) ResizeAllocate((size), (context))
#define STBIR_FREE(pointer, context) ResizeFree((pointer), (context))
#define STBIR_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

bool ResizeWithLibrary(const ResizeLibraryCall& call)
{
    // Each axis has its own filter, so one resize can shrink across and enlarge down.
    stbir_filter filterH = call.shrinkHorizontally ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    stbir_filter filterV = call.shrinkVertically ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // The premultiplied flag makes the library filter colour as it stands, without weighting it by
    // alpha. A zero result means failure, for instance when the work memory could not be
    // allocated.
    const int result =
        stbir_resize(call.source, call.sourceWidth, call.sourceHeight, call.sourceRowBytes, call.destination,
                     call.destinationWidth, call.destinationHeight, call.destinationRowBytes,
                     call.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8, call.channels,
                     call.alphaChannel < 0 ? STBIR_ALPHA_CHANNEL_NONE : call.alphaChannel,
                     STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, filterH, filterV,
                     call.sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
    return result != 0;
}
