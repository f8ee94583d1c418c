// The software blitter: conversions between the integer and float image formats, point and bilinear
// scaling, clearing and flipping. Row routines are chosen once per blit from fixed tables.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/core/math/Half.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/textures/Image.h"

namespace
{
// One pixel on its way between two integer formats, each channel widened to 0..255. The readers
// fill it by position, so the order a, r, g, b must not change.
struct PixelARGB
{
    uint32_t a, r, g, b;
};

// Assembled byte by byte, low byte first, so the pointer needs no alignment; three-byte formats
// and odd strides make unaligned rows possible.
inline uint16_t LoadU16(const uint8_t* p)
{
    return (uint16_t)(p[0] | (p[1] << 8));
}
inline void StoreU16(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
// memcpy keeps unaligned access legal. The word is in the machine's byte order, and the word
// routines below count on little-endian, where the first byte in memory is the lowest.
inline uint32_t LoadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}
// Repeats the top bits in the freed low bits so that the range ends map exactly: 0 gives 0, 31
// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
inline uint32_t Widen5(uint32_t v)
{
    return (v << 3) | (v >> 2);
}
// The six-bit counterpart: 63 gives 252 | 3 = 255 and 32 gives 128 | 2 = 130.
inline uint32_t Widen6(uint32_t v)
{
    return (v << 2) | (v >> 4);
}

// Integer formats: read to and write from A, R, G, B bytes.
template <int F> struct IntPixel;

template <> struct IntPixel<kTexFormatAlpha8>
{
    static constexpr int kBytes = 1;
    // Colour reads as black. In the other direction only alpha survives, so a source without
    // alpha, which reads as 255, turns into solid 255.
    static PixelARGB Read(const uint8_t* p) { return {p[0], 0, 0, 0}; }
    static void Write(uint8_t* p, const PixelARGB& c) { p[0] = (uint8_t)c.a; }
};
template <> struct IntPixel<kTexFormatARGB4444>
{
    static constexpr int kBytes = 2;
    static PixelARGB Read(const uint8_t* p)
    {
        const uint32_t w = LoadU16(p);
        // Multiplying by 17 copies the four bits into both halves of the byte, 15 to 255 and 9 to
        // 153. Write keeps the upper half, 153 >> 4 = 9, so a round trip loses nothing.
        return {(w >> 12) * 17, ((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17};
    }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        StoreU16(p, ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | ((c.g >> 4) << 4) | (c.b >> 4));
    }
};
template <> struct IntPixel<kTexFormatRGBA4444>
{
    static constexpr int kBytes = 2;
    static PixelARGB Read(const uint8_t* p)
    {
        const uint32_t w = LoadU16(p);
        return {(w & 15) * 17, (w >> 12) * 17, ((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17};
    }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        StoreU16(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
};
template <> struct IntPixel<kTexFormatRGB565>
{
    static constexpr int kBytes = 2;
    static PixelARGB Read(const uint8_t* p)
    {
        const uint32_t w = LoadU16(p);
        // There is no alpha to read, so the pixel counts as opaque; Write drops alpha and cuts the
        // low bits of each colour without rounding.
        return {255, Widen5(w >> 11), Widen6((w >> 5) & 63), Widen5(w & 31)};
    }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        StoreU16(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
    }
};
template <> struct IntPixel<kTexFormatRGB24>
{
    static constexpr int kBytes = 3;
    static PixelARGB Read(const uint8_t* p) { return {255, p[0], p[1], p[2]}; }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        p[0] = (uint8_t)c.r;
        p[1] = (uint8_t)c.g;
        p[2] = (uint8_t)c.b;
    }
};
template <> struct IntPixel<kTexFormatBGR24>
{
    static constexpr int kBytes = 3;
    static PixelARGB Read(const uint8_t* p) { return {255, p[2], p[1], p[0]}; }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        p[0] = (uint8_t)c.b;
        p[1] = (uint8_t)c.g;
        p[2] = (uint8_t)c.r;
    }
};
// Four-byte formats by the memory positions of A, R, G, B.
template <int A, int R, int G, int B> struct Int32Pixel
{
    static constexpr int kBytes = 4;
    static PixelARGB Read(const uint8_t* p) { return {p[A], p[R], p[G], p[B]}; }
    static void Write(uint8_t* p, const PixelARGB& c)
    {
        p[A] = (uint8_t)c.a;
        p[R] = (uint8_t)c.r;
        p[G] = (uint8_t)c.g;
        p[B] = (uint8_t)c.b;
    }
};
// The arguments are byte offsets in memory, so as a little-endian word ARGB32 has A in its lowest
// byte and B in its highest. The word operations and the constant 0xFF for opaque alpha below rely
// on this.
template <> struct IntPixel<kTexFormatARGB32> : Int32Pixel<0, 1, 2, 3>
{
};
template <> struct IntPixel<kTexFormatRGBA32> : Int32Pixel<3, 0, 1, 2>
{
};
template <> struct IntPixel<kTexFormatBGRA32> : Int32Pixel<3, 2, 1, 0>
{
};
template <> struct IntPixel<kTexFormatABGR32> : Int32Pixel<0, 3, 2, 1>
{
};

// The general converter: each pixel goes through PixelARGB, with both formats fixed at compile
// time. The table below uses it for pairs that have no faster routine of their own.
template <int S, int D> void ConvertIntegerRow(const BlitRowJob& job)
{
    const uint8_t* s = job.source0;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        IntPixel<D>::Write(d, IntPixel<S>::Read(s));
        s += IntPixel<S>::kBytes;
        d += IntPixel<D>::kBytes;
    }
}

// The 32-bit reorderings as word operations.
enum WordOp
{
    // Turns ARGB32 into RGBA32: the lowest byte, A, moves to the top and R, G, B each move down
    // one place. kRotateLeft8 is the way back, and kByteSwap reverses all four bytes, which links
    // ARGB32 and BGRA32 in both directions.
    kRotateRight8,
    kRotateLeft8,
    kByteSwap,
    kSwapRB // ARGB32 <-> ABGR32 and RGBA32 <-> BGRA32 style: bytes 1 and 3 exchanged
};
// Reorders the bytes of whole words; the operation is picked at compile time, so the loop has no
// branch for it. With kSwapRB the word 0x44332211 becomes 0x22334411: bytes 0 and 2 stay, 1 and 3
// change places.
template <WordOp Op> void ConvertWordRow(const BlitRowJob& job)
{
    const uint8_t* s = job.source0;
    uint8_t* d = job.destination;
    const uint64_t n = job.count;
    for (uint64_t i = 0; i < n; ++i)
    {
        uint32_t v = LoadU32(s + i * 4);
        if constexpr (Op == kRotateRight8)
            v = std::rotr(v, 8);
        else if constexpr (Op == kRotateLeft8)
            v = std::rotl(v, 8);
        else if constexpr (Op == kByteSwap)
            v = __builtin_bswap32(v);
        else
            v = (v & 0x00FF00FFu) | ((v & 0x0000FF00u) << 16) | ((v & 0xFF000000u) >> 16);
        StoreU32(d + i * 4, v);
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels per byte shuffle; only while 16 source bytes remain readable.
__attribute__((target("ssse3"))) uint64_t RGB24ToARGB32Shuffled(const uint8_t* s, uint8_t* d, uint64_t count)
{
    // An index with the top bit set makes the shuffle write a zero byte. Those places are the A
    // bytes, which the OR with alpha then fills with 255.
    const __m128i order =
        _mm_setr_epi8((char)0x80, 0, 1, 2, (char)0x80, 3, 4, 5, (char)0x80, 6, 7, 8, (char)0x80, 9, 10, 11);
    const __m128i alpha = _mm_set1_epi32(0xFF);
    uint64_t i = 0;
    // Each step uses 12 bytes but loads 16, so five remaining pixels, 15 bytes, are not enough and
    // the loop asks for six, 18 bytes. The pixels left over are for the caller, which learns from
    // the result how many were done.
    for (; i + 6 <= count; i += 4, s += 12, d += 16)
    {
        const __m128i pixels = _mm_loadu_si128((const __m128i*)s);
        _mm_storeu_si128((__m128i*)d, _mm_or_si128(_mm_shuffle_epi8(pixels, order), alpha));
    }
    return i;
}

bool HasByteShuffle()
{
    // The processor is asked once; later calls read the stored answer.
    static const bool s_Has = __builtin_cpu_supports("ssse3");
    return s_Has;
}
#endif

// RGB24 to ARGB32: byte shuffles where the processor has them, else four pixels (three words) at a time.
void RGB24ToARGB32Row(const BlitRowJob& job)
{
    const uint8_t* s = job.source0;
    uint8_t* d = job.destination;
    const uint64_t count = job.count;
    uint64_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (HasByteShuffle())
    {
        // The function advanced only its own copies of the pointers, so both have to be moved past
        // the finished pixels here.
        i = RGB24ToARGB32Shuffled(s, d, count);
        s += i * 3;
        d += i * 4;
    }
#endif
    for (; i + 4 <= count; i += 4, s += 12, d += 16)
    {
        // Twelve bytes hold four pixels, and the pixels straddle the words: w0 is R0 G0 B0 R1, w1
        // is G1 B1 R2 G2 and w2 is B2 R3 G3 B3, from the lowest byte up.
        const uint32_t w0 = LoadU32(s), w1 = LoadU32(s + 4), w2 = LoadU32(s + 8);
        // The shift by 8 pushes R1 out at the top and leaves the lowest byte free for alpha.
        StoreU32(d, 0xFFu | (w0 << 8));
        StoreU32(d + 4, 0xFFu | ((w0 >> 24) << 8) | ((w1 & 0xFFFFu) << 16));
        StoreU32(d + 8, 0xFFu | (((w1 >> 16) & 0xFFFFu) << 8) | ((w2 & 0xFFu) << 24));
        // The last three colour bytes already sit where ARGB32 wants them; only B2 in the lowest
        // byte has to give way to alpha.
        StoreU32(d + 12, 0xFFu | (w2 & 0xFFFFFF00u));
    }
    // At most three pixels get here, since the loop above takes four at a time.
    for (; i < count; ++i, s += 3, d += 4)
        IntPixel<kTexFormatARGB32>::Write(d, IntPixel<kTexFormatRGB24>::Read(s));
}

struct DirectEntry
{
    int32_t source;
    int32_t destination;
    BlitRowRoutine routine;
};

// Names the two formats once for both the key and the routine, so an entry cannot pair a format
// with the wrong converter.
#define TORVO_DIRECT(S, D)                                                                                   \
    {                                                                                                        \
        S, D, &ConvertIntegerRow<S, D>                                                                       \
    }
// Every other integer format has an entry to ARGB32 and one from it, which is what lets
// MakePixelConverter join any two different formats in at most two steps. Keep both entries when
// adding a format. Equal formats have no entry, because BlitImage copies those rows.
const DirectEntry kDirectConversions[] = {
    TORVO_DIRECT(kTexFormatARGB32, kTexFormatAlpha8),
    TORVO_DIRECT(kTexFormatARGB32, kTexFormatRGB565),
    TORVO_DIRECT(kTexFormatARGB32, kTexFormatRGB24),
    TORVO_DIRECT(kTexFormatARGB32, kTexFormatARGB4444),
    TORVO_DIRECT(kTexFormatARGB32, kTexFormatBGR24),
    {kTexFormatARGB32, kTexFormatABGR32, &ConvertWordRow<kSwapRB>},
    TORVO_DIRECT(kTexFormatARGB32, kTexFormatRGBA4444),
    {kTexFormatARGB32, kTexFormatBGRA32, &ConvertWordRow<kByteSwap>},
    {kTexFormatARGB32, kTexFormatRGBA32, &ConvertWordRow<kRotateRight8>},
    TORVO_DIRECT(kTexFormatRGB565, kTexFormatRGB24),
    TORVO_DIRECT(kTexFormatRGB565, kTexFormatARGB4444),
    TORVO_DIRECT(kTexFormatRGB565, kTexFormatARGB32),
    TORVO_DIRECT(kTexFormatRGB565, kTexFormatBGR24),
    TORVO_DIRECT(kTexFormatRGB24, kTexFormatRGB565),
    TORVO_DIRECT(kTexFormatRGB24, kTexFormatARGB4444),
    {kTexFormatRGB24, kTexFormatARGB32, &RGB24ToARGB32Row},
    TORVO_DIRECT(kTexFormatARGB4444, kTexFormatRGB565),
    TORVO_DIRECT(kTexFormatARGB4444, kTexFormatRGB24),
    TORVO_DIRECT(kTexFormatARGB4444, kTexFormatARGB32),
    TORVO_DIRECT(kTexFormatARGB4444, kTexFormatABGR32),
    TORVO_DIRECT(kTexFormatAlpha8, kTexFormatARGB32),
    TORVO_DIRECT(kTexFormatBGR24, kTexFormatARGB32),
    TORVO_DIRECT(kTexFormatRGBA4444, kTexFormatARGB32),
    TORVO_DIRECT(kTexFormatRGBA4444, kTexFormatABGR32),
    {kTexFormatBGRA32, kTexFormatARGB32, &ConvertWordRow<kByteSwap>},
    TORVO_DIRECT(kTexFormatBGRA32, kTexFormatABGR32),
    {kTexFormatRGBA32, kTexFormatARGB32, &ConvertWordRow<kRotateLeft8>},
    TORVO_DIRECT(kTexFormatRGBA32, kTexFormatABGR32),
    {kTexFormatABGR32, kTexFormatARGB32, &ConvertWordRow<kSwapRB>},
};
#undef TORVO_DIRECT

// Nearest-pixel scaling. x is a 16.16 position, its upper half the source pixel; no format is
// involved, only the pixel size N. Positions are not checked here, so start and step must come
// from MapAxis, which keeps them inside the row.
template <int N> void PointRow(const BlitRowJob& job)
{
    uint32_t x = job.x;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        std::memcpy(d, job.source0 + (uint64_t)(x >> 16) * N, N);
        d += N;
        x += (uint32_t)job.xStep;
    }
}

// Without this the last pixel of a row would blend with whatever bytes follow the row.
inline uint32_t RightNeighbour(uint32_t ix, uint32_t width)
{
    return ix + 1 < width ? ix + 1 : ix;
}

// Eight-bit channels of N bytes per pixel.
template <int N> void BilinearBytesRow(const BlitRowJob& job)
{
    // Only the top 8 bits of the row fraction are used, so the weight is 0..255 out of 256 and the
    // second row never counts fully.
    const uint32_t fy = job.weight >> 8;
    uint32_t x = job.x;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        const uint32_t ix = x >> 16;
        const uint32_t ix1 = RightNeighbour(ix, job.sourceWidth);
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint8_t* a0 = job.source0 + (uint64_t)ix * N;
        const uint8_t* a1 = job.source0 + (uint64_t)ix1 * N;
        const uint8_t* b0 = job.source1 + (uint64_t)ix * N;
        const uint8_t* b1 = job.source1 + (uint64_t)ix1 * N;
        for (int c = 0; c < N; ++c)
        {
            // Both products together are at most 255 * 256, and the shift truncates: 10 and 21 at
            // fx 128 give 3968 >> 8 = 15. Equal inputs come back unchanged, so flat areas keep
            // their value.
            const uint32_t h0 = (a0[c] * (256 - fx) + a1[c] * fx) >> 8;
            const uint32_t h1 = (b0[c] * (256 - fx) + b1[c] * fx) >> 8;
            d[c] = (uint8_t)((h0 * (256 - fy) + h1 * fy) >> 8);
        }
        d += N;
        x += (uint32_t)job.xStep;
    }
}

// Four bytes as two lanes of two channels each.
inline uint32_t LerpLanes(uint32_t p, uint32_t q, uint32_t f)
{
    // Each channel has 16 bits of room, and 255 * 256 = 65280 still fits, so no lane carries into
    // the next. The mask removes the fraction bits that the shift drops from the upper lane into
    // the lower one.
    const uint32_t lo = (((p & 0x00FF00FFu) * (256 - f) + (q & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t hi =
        ((((p >> 8) & 0x00FF00FFu) * (256 - f) + ((q >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    return lo | (hi << 8);
}

// Gives the same bytes as BilinearBytesRow with N of 4, since it also truncates after the
// horizontal and after the vertical step, but works on two channels per multiplication. The
// channel order does not matter, so the four-byte formats share it.
void Bilinear32Row(const BlitRowJob& job)
{
    const uint32_t fy = job.weight >> 8;
    uint32_t x = job.x;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        const uint32_t ix = x >> 16;
        const uint32_t ix1 = RightNeighbour(ix, job.sourceWidth);
        const uint32_t fx = (x >> 8) & 0xFF;
        const uint32_t h0 =
            LerpLanes(LoadU32(job.source0 + ix * 4ull), LoadU32(job.source0 + ix1 * 4ull), fx);
        const uint32_t h1 =
            LerpLanes(LoadU32(job.source1 + ix * 4ull), LoadU32(job.source1 + ix1 * 4ull), fx);
        StoreU32(d, LerpLanes(h0, h1, fy));
        d += 4;
        x += (uint32_t)job.xStep;
    }
}

// 16-bit pixels with channels given by (shift, bits); weights of kWeightBits bits.
template <int kWeightBits, int kChannels, int... Layout> void BilinearPacked16Row(const BlitRowJob& job)
{
    // Pairs of shift and bit count, one pair per channel, so kLayout must hold 2 * kChannels
    // numbers.
    static constexpr int kLayout[] = {Layout...};
    constexpr uint32_t kOne = 1u << kWeightBits;
    // Drops the fraction to the same few bits that fx gets below; kOne stands for a full weight,
    // so the two weights of a blend add up to it.
    const uint32_t fy = job.weight >> (16 - kWeightBits);
    uint32_t x = job.x;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        const uint32_t ix = x >> 16;
        const uint32_t ix1 = RightNeighbour(ix, job.sourceWidth);
        const uint32_t fx = (x & 0xFFFF) >> (16 - kWeightBits);
        const uint32_t p00 = LoadU16(job.source0 + ix * 2ull), p01 = LoadU16(job.source0 + ix1 * 2ull);
        const uint32_t p10 = LoadU16(job.source1 + ix * 2ull), p11 = LoadU16(job.source1 + ix1 * 2ull);
        uint32_t out = 0;
        for (int c = 0; c < kChannels; ++c)
        {
            const int shift = kLayout[c * 2];
            const uint32_t mask = (1u << kLayout[c * 2 + 1]) - 1;
            // Channels are blended in their packed width, never widened to 8 bits. With 5-bit
            // weights, red 10 and 21 halfway give (10 * 16 + 21 * 16) >> 5 = 15.
            const uint32_t h0 =
                (((p00 >> shift) & mask) * (kOne - fx) + ((p01 >> shift) & mask) * fx) >> kWeightBits;
            const uint32_t h1 =
                (((p10 >> shift) & mask) * (kOne - fx) + ((p11 >> shift) & mask) * fx) >> kWeightBits;
            out |= (((h0 * (kOne - fy) + h1 * fy) >> kWeightBits) & mask) << shift;
        }
        StoreU16(d, out);
        d += 2;
        x += (uint32_t)job.xStep;
    }
}

// ---- Float and half formats ----

// Component positions of R, G, B, A (-1 when absent) and the component count.
struct FloatLayout
{
    // The position of an entry in the table below serves as the template argument L or S and D and
    // as the index into the routine tables.
    int32_t format;
    bool half;
    int32_t components;
    int32_t index[4]; // r, g, b, a
};
// The routine tables are generated from this order, so entries may be reordered freely, but a
// ninth one means raising each 8 used with it, here, in FloatLayoutIndex and in the tables. Being
// constexpr, it can steer the if constexpr branches.
constexpr FloatLayout kFloatLayouts[8] = {
    {kTexFormatRFloat, false, 1, {0, -1, -1, -1}}, {kTexFormatRGFloat, false, 2, {0, 1, -1, -1}},
    {kTexFormatRGBFloat, false, 3, {0, 1, 2, -1}}, {kTexFormatRGBAFloat, false, 4, {0, 1, 2, 3}},
    {kTexFormatARGBFloat, false, 4, {1, 2, 3, 0}}, {kTexFormatRHalf, true, 1, {0, -1, -1, -1}},
    {kTexFormatRGHalf, true, 2, {0, 1, -1, -1}},   {kTexFormatRGBAHalf, true, 4, {0, 1, 2, 3}},
};

// The negative result doubles as the test for a format outside the float path; it must be checked
// before it indexes a table.
int32_t FloatLayoutIndex(int32_t format)
{
    for (int32_t i = 0; i < 8; ++i)
        if (kFloatLayouts[i].format == format)
            return i;
    return -1;
}

// c is a component position in memory, not a channel: in ARGBFloat position 0 is alpha.
template <int L> inline float LoadComponent(const uint8_t* p, int c)
{
    if constexpr (kFloatLayouts[L].half)
        return HalfToFloat(LoadU16(p + c * 2));
    float v;
    std::memcpy(&v, p + c * 4, 4);
    return v;
}

// Reads r, g, b, a; absent channels read as `missing`.
template <int L> inline void ReadFloatPixel(const uint8_t* p, float out[4], float missing)
{
    for (int ch = 0; ch < 4; ++ch)
    {
        // Conversions pass 1 as the missing value, so one-channel data widens to r, 1, 1, 1. The
        // bilinear row passes 0, which has no effect there, as the same layout skips those
        // channels on writing.
        const int idx = kFloatLayouts[L].index[ch];
        out[ch] = idx < 0 ? missing : LoadComponent<L>(p, idx);
    }
}

// Writes the channels the layout has; halves round (conversions) or truncate (interpolation).
template <int L, bool kRound> inline void WriteFloatPixel(uint8_t* p, const float in[4])
{
    for (int ch = 0; ch < 4; ++ch)
    {
        const int idx = kFloatLayouts[L].index[ch];
        if (idx < 0)
            continue;
        // The rounding and truncating conversions can differ by one in the last half bit, so
        // changing kRound changes image bytes.
        if constexpr (kFloatLayouts[L].half)
            StoreU16(p + idx * 2, kRound ? FloatToHalfRounded(in[ch]) : FloatToHalf(in[ch]));
        else
            std::memcpy(p + idx * 4, &in[ch], 4);
    }
}

// Bytes per pixel of a layout: 3 floats make 12, 2 halves make 4.
template <int L> constexpr int FloatPixelBytes()
{
    return kFloatLayouts[L].components * (kFloatLayouts[L].half ? 2 : 4);
}

// Whether two layouts hold the same channels at the same positions (they differ only in half or float).
template <int S, int D> constexpr bool SameChannelLayout()
{
    // Equal component counts are not enough: RGBAHalf and ARGBFloat both have four, but their
    // positions differ, so a straight run over the components would put channels in the wrong
    // place.
    for (int ch = 0; ch < 4; ++ch)
        if (kFloatLayouts[S].index[ch] != kFloatLayouts[D].index[ch])
            return false;
    return kFloatLayouts[S].components == kFloatLayouts[D].components;
}

// Half bits to float bits without branches, so that rows of them vectorise: the exponent is rebiased,
// infinities and NaNs get the float's top exponent, and denormals are made exact by one subtraction.
// Gives the same bits as HalfToFloat for every half value.
inline uint32_t HalfBitsToFloatBits(uint32_t half)
{
    // Moves the ten mantissa bits and the exponent to where a float has them; the sign is left out
    // until the end.
    const uint32_t shifted = (half & 0x7FFFu) << 13;
    const uint32_t exponent = shifted & 0x0F800000u;
    // Adds 112 to the exponent, the difference between the biases 127 and 15. For 1.0, half 0x3C00
    // shifts to 0x07800000 and the sum is 0x3F800000, which is 1.0f.
    uint32_t bits = shifted + 0x38000000u;
    // The top half exponent, 31, has only reached 143 by now; a second 112 makes it 255, the float
    // exponent of infinities and NaNs, with the mantissa kept.
    bits = exponent == 0x0F800000u ? bits + 0x38000000u : bits;
    // For exponent 0 this forms 2^-14 * (1 + m / 1024) and takes 2^-14 away, leaving exactly m *
    // 2^-24. For other exponents the value is computed but not used.
    const float denormal = std::bit_cast<float>(bits + 0x00800000u) - std::bit_cast<float>(0x38800000u);
    bits = exponent == 0 ? std::bit_cast<uint32_t>(denormal) : bits;
    // The sign goes in last, so a negative zero comes through the subtraction as zero and still
    // gets its sign back.
    return bits | ((half & 0x8000u) << 16);
}

#if defined(__SSE2__)
// Eight halves at a time, the same steps as HalfBitsToFloatBits on four lanes; answers how many were done.
uint64_t HalvesToFloatsSSE2(const uint8_t* s, uint8_t* d, uint64_t count)
{
    const __m128i magnitude = _mm_set1_epi32(0x7FFF);
    const __m128i signBit = _mm_set1_epi32(0x8000);
    const __m128i exponentMask = _mm_set1_epi32(0x0F800000);
    const __m128i rebias = _mm_set1_epi32(0x38000000);
    const __m128i oneExponent = _mm_set1_epi32(0x00800000);
    const __m128 denormalBase = _mm_castsi128_ps(_mm_set1_epi32(0x38800000));
    const __m128i zero = _mm_setzero_si128();
    auto convert = [&](__m128i h)
    {
        const __m128i shifted = _mm_slli_epi32(_mm_and_si128(h, magnitude), 13);
        const __m128i exponent = _mm_and_si128(shifted, exponentMask);
        __m128i bits = _mm_add_epi32(shifted, rebias);
        // The comparison gives all ones or all zeros per lane, so the second rebias is added only
        // in lanes with the top exponent.
        bits = _mm_add_epi32(bits, _mm_and_si128(_mm_cmpeq_epi32(exponent, exponentMask), rebias));
        const __m128i denormal =
            _mm_castps_si128(_mm_sub_ps(_mm_castsi128_ps(_mm_add_epi32(bits, oneExponent)), denormalBase));
        const __m128i isDenormal = _mm_cmpeq_epi32(exponent, zero);
        // SSE2 has no blend instruction; the mask and its complement pick one of the two results
        // in each lane.
        bits = _mm_or_si128(_mm_andnot_si128(isDenormal, bits), _mm_and_si128(isDenormal, denormal));
        return _mm_or_si128(bits, _mm_slli_epi32(_mm_and_si128(h, signBit), 16));
    };
    uint64_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i h = _mm_loadu_si128((const __m128i*)(s + i * 2));
        // Interleaving with zeros widens four halves to 32-bit lanes without touching their bits;
        // the low four fill the first 16 output bytes, the high four the next 16.
        _mm_storeu_si128((__m128i*)(d + i * 4), convert(_mm_unpacklo_epi16(h, zero)));
        _mm_storeu_si128((__m128i*)(d + i * 4 + 16), convert(_mm_unpackhi_epi16(h, zero)));
    }
    // A multiple of eight; the scalar loop of the caller carries on from there with identical
    // results.
    return i;
}
#endif

template <int S, int D> void ConvertFloatRow(const BlitRowJob& job)
{
    const uint8_t* s = job.source0;
    uint8_t* d = job.destination;
    // Holds for RHalf to RFloat, RGHalf to RGFloat and RGBAHalf to RGBAFloat. Pixel borders do not
    // matter for them, so the row is treated as one long list of components.
    if constexpr (kFloatLayouts[S].half && !kFloatLayouts[D].half && SameChannelLayout<S, D>())
    {
        // Half to float of the same channels: one component after another.
        const uint64_t components = job.count * (uint64_t)kFloatLayouts[S].components;
        uint64_t i = 0;
#if defined(__SSE2__)
        // Replaces the 0 above, so the loop below does only the remaining components, or all of
        // them when SSE2 is missing.
        i = HalvesToFloatsSSE2(s, d, components);
#endif
        for (; i < components; ++i)
        {
            const uint32_t bits = HalfBitsToFloatBits(LoadU16(s + i * 2));
            std::memcpy(d + i * 4, &bits, 4);
        }
        return;
    }
    for (uint64_t i = 0; i < job.count; ++i)
    {
        float c[4];
        // Every other pair goes channel by channel: absent source channels become 1, and channels
        // the destination lacks are dropped in WriteFloatPixel.
        ReadFloatPixel<S>(s, c, 1.0f);
        WriteFloatPixel<D, true>(d, c);
        s += FloatPixelBytes<S>();
        d += FloatPixelBytes<D>();
    }
}

template <int D> void ARGB32ToFloatRow(const BlitRowJob& job)
{
    const uint8_t* s = job.source0;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        // About 1 / 255, so bytes 0..255 map to about 0..1.
        const float k = 0.003921569f;
        // Puts the bytes A, R, G, B into the order r, g, b, a that the float layouts index.
        const float c[4] = {s[1] * k, s[2] * k, s[3] * k, s[0] * k};
        WriteFloatPixel<D, true>(d, c);
        s += 4;
        d += FloatPixelBytes<D>();
    }
}

// Values outside 0..1 are cut off, so anything brighter than 1 ends as 255. Adding 0.5 before the
// cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
inline uint8_t FloatToByte(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return (uint8_t)(int32_t)(v * 255.0f + 0.5f);
}

template <int S> void FloatToARGB32Row(const BlitRowJob& job)
{
    const uint8_t* s = job.source0;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        float c[4];
        ReadFloatPixel<S>(s, c, 1.0f);
        for (int ch = 0; ch < 4; ++ch)
        {
            const uint8_t byte = kFloatLayouts[S].index[ch] < 0 ? 255 : FloatToByte(c[ch]);
            // Moves r, g, b, a into A, R, G, B memory order: alpha, channel 3, goes to byte 0 and
            // each colour one place up.
            d[ch == 3 ? 0 : ch + 1] = byte;
        }
        s += FloatPixelBytes<S>();
        d += 4;
    }
}

// Source and destination share the layout L, which is why scaling between two float formats needs
// a temporary or is refused further down.
template <int L> void BilinearFloatRow(const BlitRowJob& job)
{
    constexpr int kBytes = FloatPixelBytes<L>();
    const float fy = job.weightFloat;
    uint32_t x = job.x;
    uint8_t* d = job.destination;
    for (uint64_t i = 0; i < job.count; ++i)
    {
        const uint32_t ix = x >> 16;
        const uint32_t ix1 = RightNeighbour(ix, job.sourceWidth);
        // All 16 fraction bits count here, unlike in the integer rows with 4, 5 or 8, and the
        // result stays below 1.
        const float fx = (float)(x & 0xFFFF) / 65536.0f;
        float p00[4], p01[4], p10[4], p11[4], out[4];
        ReadFloatPixel<L>(job.source0 + (uint64_t)ix * kBytes, p00, 0.0f);
        ReadFloatPixel<L>(job.source0 + (uint64_t)ix1 * kBytes, p01, 0.0f);
        ReadFloatPixel<L>(job.source1 + (uint64_t)ix * kBytes, p10, 0.0f);
        ReadFloatPixel<L>(job.source1 + (uint64_t)ix1 * kBytes, p11, 0.0f);
        for (int c = 0; c < 4; ++c)
            out[c] = (1.0f - fy) * ((1.0f - fx) * p00[c] + fx * p01[c]) +
                     fy * ((1.0f - fx) * p10[c] + fx * p11[c]);
        // Halves are truncated on this path, while the conversion rows round them.
        WriteFloatPixel<L, false>(d, out);
        d += kBytes;
        x += (uint32_t)job.xStep;
    }
}

template <int S, int... D>
constexpr std::array<BlitRowRoutine, 8> FloatTableRow(std::integer_sequence<int, D...>)
{
    // Equal formats get no routine; BlitFloatImage copies their rows before it looks into the
    // table.
    return {(S == D ? nullptr : &ConvertFloatRow<S, D>)...};
}
template <int... S>
constexpr std::array<std::array<BlitRowRoutine, 8>, 8> FloatTable(std::integer_sequence<int, S...>)
{
    return {FloatTableRow<S>(std::make_integer_sequence<int, 8>())...};
}
// Indexed by source layout first, destination layout second.
const std::array<std::array<BlitRowRoutine, 8>, 8> kFloatConversions =
    FloatTable(std::make_integer_sequence<int, 8>());

template <int... L>
constexpr std::array<BlitRowRoutine, 8> MakeRoutines8(std::integer_sequence<int, L...>, int which)
{
    // The two sides with ARGB32 need only one layout each, so three flat lists are enough; which
    // picks the family.
    return which == 0   ? std::array<BlitRowRoutine, 8>{&ARGB32ToFloatRow<L>...}
           : which == 1 ? std::array<BlitRowRoutine, 8>{&FloatToARGB32Row<L>...}
                        : std::array<BlitRowRoutine, 8>{&BilinearFloatRow<L>...};
}
const std::array<BlitRowRoutine, 8> kARGB32ToFloat = MakeRoutines8(std::make_integer_sequence<int, 8>(), 0);
const std::array<BlitRowRoutine, 8> kFloatToARGB32 = MakeRoutines8(std::make_integer_sequence<int, 8>(), 1);
const std::array<BlitRowRoutine, 8> kBilinearFloat = MakeRoutines8(std::make_integer_sequence<int, 8>(), 2);

// ---- Scaling geometry ----

struct AxisMapping
{
    // Both are 16.16 fixed point: the upper 16 bits name the source pixel, the lower 16 give the
    // way to the next one.
    uint32_t start;
    int32_t step;
};

// Computes where the first destination pixel falls in the source and how far each further one
// moves. Both sizes must be positive, since the destination size divides. Any mode but kBlitPoint
// is mapped as bilinear.
AxisMapping MapAxis(int32_t sourceSize, int32_t destinationSize, int32_t mode)
{
    const int64_t s = (int64_t)sourceSize << 16;
    if (mode == kBlitPoint)
    {
        const int64_t step = s / destinationSize;
        // Starts in the middle of the first step. Scaling 4 to 2 gives step 2.0 and start 1.0, so
        // pixels 1 and 3 are taken. As the step is rounded down, the last position stays below the
        // source size.
        return {(uint32_t)(step >> 1), (int32_t)step};
    }
    if (destinationSize < sourceSize)
    {
        const int64_t step = s / destinationSize;
        // Lines up pixel centres when shrinking; the 0x8000 is the half pixel between a centre and
        // its left edge. For 4 to 2 the start is 0.5, an even blend of pixels 0 and 1. The step is
        // at least 1.0 here, so the start cannot go below 0.
        return {(uint32_t)((step >> 1) - 0x8000), (int32_t)step};
    }
    // When not shrinking, the first and last pixels of both sides line up instead. For 2 to 4 the
    // step is 0x10000 / 3 = 0x5555, and the last position, 0xFFFF, falls just short of pixel 1. A
    // single destination pixel would divide by 0 without the guard.
    const int64_t divisor = destinationSize > 1 ? destinationSize - 1 : 1;
    return {0u, (int32_t)((s - 0x10000) / divisor)};
}

// The 64-bit row makes the product 64-bit, so the offset does not overflow in large images.
inline const uint8_t* RowPointer(const ImageView& view, int64_t row)
{
    return view.data + row * view.rowBytes;
}

// Scratch memory for one blit.
struct ScratchBuffer
{
    uint8_t* data = nullptr;
    // Zero bytes leave data null, and the float converters read that as a sign that no
    // intermediate row is needed.
    explicit ScratchBuffer(uint64_t bytes)
    {
        if (bytes != 0)
            data = (uint8_t*)LabeledAllocate(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    ~ScratchBuffer()
    {
        if (data != nullptr)
            LabeledFree(data, kMemTempAlloc);
    }
    // A copy would free the same memory a second time.
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
};

// Exact halving of a four-byte image: the bilinear rule at weights 128 averages each 2 x 2 block, truncating
// after the horizontal and after the vertical pass; done here with byte lanes.
inline uint32_t AverageBytes(uint32_t a, uint32_t b)
{
    // Clearing the low bits first stops the shift from moving a bit into the neighbouring byte.
    // The last term returns the 1 lost when both are odd: 5 and 7 give 2 + 3 + 1 = 6, 5 and 6 give
    // 2 + 3 = 5.
    return ((a & 0xFEFEFEFEu) >> 1) + ((b & 0xFEFEFEFEu) >> 1) + (a & b & 0x01010101u);
}

#if defined(__SSE2__)
// Truncating byte average: the rounding-up average minus the dropped low bit.
inline __m128i AverageBytesDown(__m128i a, __m128i b)
{
    // The low bits differ exactly when the sum is odd, which is when the instruction rounded up: 5
    // and 6 average to 6, minus 1 is 5, as in AverageBytes.
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Four output pixels from eight pixels of each of two rows.
inline __m128i HalveFour(const uint8_t* row0, const uint8_t* row1)
{
    // The casts to float are only there to reach the shuffle that picks lanes from two registers;
    // no arithmetic is done on them, so the bits stay as they are.
    const __m128 a0 = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)row0));
    const __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(row0 + 16)));
    const __m128 a1 = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)row1));
    const __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)(row1 + 16)));
    // Gathers pixels 0, 2, 4, 6 and pixels 1, 3, 5, 7 of the row, so that one average handles four
    // horizontal pairs.
    const __m128i top = AverageBytesDown(_mm_castps_si128(_mm_shuffle_ps(a0, b0, _MM_SHUFFLE(2, 0, 2, 0))),
                                         _mm_castps_si128(_mm_shuffle_ps(a0, b0, _MM_SHUFFLE(3, 1, 3, 1))));
    const __m128i bottom =
        AverageBytesDown(_mm_castps_si128(_mm_shuffle_ps(a1, b1, _MM_SHUFFLE(2, 0, 2, 0))),
                         _mm_castps_si128(_mm_shuffle_ps(a1, b1, _MM_SHUFFLE(3, 1, 3, 1))));
    // The horizontal averages come first and the vertical one last. With truncation in each step
    // another order could give other bytes than the bilinear rows.
    return AverageBytesDown(top, bottom);
}
#endif

// The source must be exactly twice as wide and as high, which ScaleIntegerImage checks; nothing
// here guards the reads of row 2y + 1 and pixel 2x + 1.
void HalveImage32(const ImageView& source, const ImageView& destination)
{
    const int32_t width = destination.width;
    for (int32_t y = 0; y < destination.height; ++y)
    {
        const uint8_t* row0 = RowPointer(source, 2 * (int64_t)y);
        const uint8_t* row1 = row0 + source.rowBytes;
        uint8_t* out = ViewData(destination) + (int64_t)y * destination.rowBytes;
        int32_t x = 0;
#if defined(__SSE2__)
        // Four output pixels read eight from each source row, which stays inside a row of twice
        // the width.
        for (; x + 4 <= width; x += 4)
            _mm_storeu_si128((__m128i*)(out + 4 * (int64_t)x),
                             HalveFour(row0 + 8 * (int64_t)x, row1 + 8 * (int64_t)x));
#endif
        // Does the last 0 to 3 pixels of a row, or the whole row without SSE2, by the same rule.
        for (; x < width; ++x)
        {
            const uint32_t top =
                AverageBytes(LoadU32(row0 + 8 * (int64_t)x), LoadU32(row0 + 8 * (int64_t)x + 4));
            const uint32_t bottom =
                AverageBytes(LoadU32(row1 + 8 * (int64_t)x), LoadU32(row1 + 8 * (int64_t)x + 4));
            StoreU32(out + 4 * (int64_t)x, AverageBytes(top, bottom));
        }
    }
}

// The scaled integer blit through working format W.
void ScaleIntegerImage(const ImageView& source, const ImageView& destination, int32_t mode, int32_t working)
{
    const int32_t kind = mode == kBlitPoint ? kRowPoint : kRowBilinear;
    // Halving by MapAxis starts at 0.5 and steps by 2.0, so all weights are 128 and the shortcut
    // gives the same bytes as the general path. It reads pixels in place, hence the demand that
    // both sides already have the working format.
    if (mode == kBlitBilinear && source.format == working && destination.format == working &&
        GetBytesFromTextureFormat(working) == 4 && source.width == 2 * destination.width &&
        source.height == 2 * destination.height)
    {
        HalveImage32(source, destination);
        return;
    }
    BlitRowRoutine scale = GetIntegerRowRoutine(working, working, kind);
    // A format without a row routine falls back to ARGB32. This has to come before the conversion
    // flags below, which compare against the final working format.
    if (scale == nullptr)
    {
        working = kTexFormatARGB32;
        scale = GetIntegerRowRoutine(working, working, kind);
    }
    const bool convertSource = source.format != working;
    const bool convertDestination = destination.format != working;
    PixelConverter toWorking, fromWorking;
    if (convertSource)
    {
        MakePixelConverter(source.format, working, toWorking);
        if (!toWorking.IsValid())
            return;
    }
    if (convertDestination)
    {
        MakePixelConverter(working, destination.format, fromWorking);
        if (!fromWorking.IsValid())
            return;
    }
    const int32_t bpp = GetBytesFromTextureFormat(working);
    // Sized for the widest row that has to be converted, plus one pixel. Sides that need no
    // conversion do not count.
    const uint64_t scratchWidth =
        (uint64_t)std::max(convertSource ? source.width : 0, convertDestination ? destination.width : 0) + 1;
    const uint64_t rowBytes = scratchWidth * (uint64_t)bpp;
    // A bilinear step needs two converted source rows alive at once, a point step only one.
    const int sourceRows = convertSource ? (mode == kBlitPoint ? 1 : 2) : 0;
    ScratchBuffer scratch(rowBytes * (uint64_t)(sourceRows + (convertDestination ? 1 : 0)));
    // Without any conversion there is no scratch at all (and no offset may be taken from it).
    uint8_t* sourceScratch[2] = {scratch.data, scratch.data != nullptr ? scratch.data + rowBytes : nullptr};
    // Holds which source row sits in each slot; -1 matches no row, so both start out empty.
    int64_t cached[2] = {-1, -1};
    uint8_t* destinationScratch = scratch.data != nullptr ? scratch.data + rowBytes * (uint64_t)sourceRows : nullptr;

    // Source row r in the working format; `keep` is the slot the other row of this step occupies.
    auto workingRow = [&](int64_t r, int avoid) -> const uint8_t*
    {
        // With no conversion the source rows are used in place and the slots stay untouched.
        if (!convertSource)
            return RowPointer(source, r);
        for (int i = 0; i < sourceRows; ++i)
            if (cached[i] == r)
                return sourceScratch[i];
        int slot = 0;
        // The new row must not overwrite the one source0 already points to. Going from rows 0, 1
        // to rows 1, 2, row 1 is found in slot 1 and row 2 replaces row 0 in slot 0, so each step
        // down converts one row.
        if (sourceRows == 2)
            slot = avoid == 0 ? 1 : 0;
        toWorking.Convert(sourceScratch[slot], RowPointer(source, r), (uint64_t)source.width);
        cached[slot] = r;
        return sourceScratch[slot];
    };
    // Finds the slot to protect; -1 means the pointer is not in the scratch memory.
    auto slotOf = [&](const uint8_t* p) -> int
    { return p == sourceScratch[0] ? 0 : (p == sourceScratch[1] ? 1 : -1); };

    const AxisMapping mx = MapAxis(source.width, destination.width, mode);
    const AxisMapping my = MapAxis(source.height, destination.height, mode);
    BlitRowJob job{};
    job.count = (uint64_t)destination.width;
    job.x = mx.start;
    job.xStep = mx.step;
    job.sourceWidth = (uint32_t)source.width;
    uint32_t y = my.start;
    for (int32_t i = 0; i < destination.height; ++i, y += (uint32_t)my.step)
    {
        // The lower row is limited to the last one, and there it also serves as its own neighbour
        // below, so no read goes past the image.
        const int64_t row0 = std::min<int64_t>(y >> 16, source.height - 1);
        const int64_t row1 = row0 + 1 < source.height ? row0 + 1 : row0;
        job.source0 = workingRow(row0, -1);
        // The point routine reads a single row, so no second one is converted for it.
        job.source1 = mode == kBlitPoint ? job.source0 : workingRow(row1, slotOf(job.source0));
        job.weight = y & 0xFFFF;
        uint8_t* out = ViewData(destination) + (int64_t)i * destination.rowBytes;
        // Scaling writes to the scratch row when the result still has to change format, and
        // straight into the destination otherwise.
        job.destination = convertDestination ? destinationScratch : out;
        scale(job);
        if (convertDestination)
            fromWorking.Convert(out, destinationScratch, (uint64_t)destination.width);
    }
}

// Copies the top-left area both views cover. The byte count comes from the source format, so
// callers must have checked that the formats are equal.
void CopyRows(const ImageView& source, const ImageView& destination)
{
    const int32_t rows = std::min(source.height, destination.height);
    const uint64_t bytes = (uint64_t)std::min(source.width, destination.width) *
                           (uint64_t)GetBytesFromTextureFormat(source.format);
    // memmove allows the two views to share a row's memory.
    for (int32_t r = 0; r < rows; ++r)
        std::memmove(ViewData(destination) + (int64_t)r * destination.rowBytes, RowPointer(source, r), bytes);
}

void ReportBlitError(const char* message)
{
    ReportLogEntry(message, __FILE__, __LINE__, kLogModeError);
}
} // namespace

// These are the formats with an IntPixel specialisation. One added here also needs its entries in
// the conversion table and a case in the bilinear switch.
bool IsIntegerBlitFormat(int32_t format)
{
    switch (format)
    {
    case kTexFormatAlpha8:
    case kTexFormatARGB4444:
    case kTexFormatRGB24:
    case kTexFormatRGBA32:
    case kTexFormatARGB32:
    case kTexFormatRGB565:
    case kTexFormatBGR24:
    case kTexFormatRGBA4444:
    case kTexFormatBGRA32:
    case kTexFormatABGR32:
        return true;
    default:
        return false;
    }
}

bool IsFloatBlitFormat(int32_t format)
{
    return FloatLayoutIndex(format) >= 0;
}

// formatB matters only for kRowConvert; the scaling kinds work within formatA. A null result means
// the pair or kind has no routine, and callers have to test for it.
BlitRowRoutine GetIntegerRowRoutine(int32_t formatA, int32_t formatB, int32_t kind)
{
    if (kind == kRowConvert)
    {
        for (const DirectEntry& e : kDirectConversions)
            if (e.source == formatA && e.destination == formatB)
                return e.routine;
        return nullptr;
    }
    if (!IsIntegerBlitFormat(formatA))
        return nullptr;
    if (kind == kRowPoint)
    {
        // Point scaling only moves whole pixels, so the size alone decides.
        switch (GetBytesFromTextureFormat(formatA))
        {
        case 1:
            return &PointRow<1>;
        case 2:
            return &PointRow<2>;
        case 3:
            return &PointRow<3>;
        case 4:
            return &PointRow<4>;
        default:
            return nullptr;
        }
    }
    if (kind == kRowBilinear)
    {
        switch (formatA)
        {
        case kTexFormatAlpha8:
            return &BilinearBytesRow<1>;
        case kTexFormatRGB24:
        case kTexFormatBGR24:
            return &BilinearBytesRow<3>;
        case kTexFormatARGB32:
        case kTexFormatABGR32:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32:
            return &Bilinear32Row;
        case kTexFormatRGB565:
            // 5-bit weights and three channels as shift and width: red 11 and 5, green 5 and 6,
            // blue 0 and 5.
            return &BilinearPacked16Row<5, 3, 11, 5, 5, 6, 0, 5>;
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444:
            // Both orders split into the same four 4-bit fields, so one routine fits both without
            // knowing which field is alpha.
            return &BilinearPacked16Row<4, 4, 0, 4, 4, 4, 8, 4, 12, 4>;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

// Null for a format outside the float table and also for two equal formats.
BlitRowRoutine GetFloatConversionRoutine(int32_t sourceFormat, int32_t destinationFormat)
{
    const int32_t s = FloatLayoutIndex(sourceFormat);
    const int32_t d = FloatLayoutIndex(destinationFormat);
    if (s < 0 || d < 0)
        return nullptr;
    return kFloatConversions[s][d];
}

PixelConverter::~PixelConverter()
{
    if (m_Buffer != nullptr)
        LabeledFree(m_Buffer, kMemDynamicArray);
}

// The converter must be valid, because m_First is called without a test. Nothing but count limits
// the writes, so the destination has to have room for that many pixels.
void PixelConverter::Convert(uint8_t* destination, const uint8_t* source, uint64_t count)
{
    BlitRowJob job{};
    job.count = count;
    if (!m_TwoStep)
    {
        job.destination = destination;
        job.source0 = source;
        m_First(job);
        return;
    }
    // The buffer only grows and is kept between calls, so converting an image row by row allocates
    // once. Its old contents are temporary, so nothing is copied over.
    if (m_Capacity < count)
    {
        if (m_Buffer != nullptr)
            LabeledFree(m_Buffer, kMemDynamicArray);
        m_Buffer = (uint8_t*)LabeledAllocate((count + 1) * (uint64_t)m_IntermediateBytes, 16,
                                             kMemDynamicArray, 0, __FILE__, __LINE__);
        m_Capacity = count;
    }
    // First step into the buffer, second step out of it; the same job is reused with its pointers
    // changed.
    job.destination = m_Buffer;
    job.source0 = source;
    m_First(job);
    job.destination = destination;
    job.source0 = m_Buffer;
    m_Second(job);
}

void MakePixelConverter(int32_t sourceFormat, int32_t destinationFormat, PixelConverter& out)
{
    // Resets the routines but leaves the buffer and its capacity alone. That is sound because the
    // intermediate pixel is 4 bytes in every case, so an old capacity still holds.
    out.m_TwoStep = false;
    out.m_First = out.m_Second = nullptr;
    out.m_IntermediateBytes = 4;
    if (!IsIntegerBlitFormat(sourceFormat) || !IsIntegerBlitFormat(destinationFormat))
        return;
    if (BlitRowRoutine direct = GetIntegerRowRoutine(sourceFormat, destinationFormat, kRowConvert))
    {
        out.m_First = direct;
        return;
    }
    // For example, RGB24 to RGBA32 has no direct entry and runs as RGB24 to ARGB32 and then ARGB32
    // to RGBA32. ARGB32 to itself finds neither step and leaves the converter invalid.
    BlitRowRoutine first = GetIntegerRowRoutine(sourceFormat, kTexFormatARGB32, kRowConvert);
    BlitRowRoutine second = GetIntegerRowRoutine(kTexFormatARGB32, destinationFormat, kRowConvert);
    if (first == nullptr || second == nullptr)
        return;
    out.m_TwoStep = true;
    out.m_First = first;
    out.m_Second = second;
}

// Converts the top-left area common to both views and leaves the rest of a larger destination as
// it was.
void ConvertRows(const ImageView& destination, const ImageView& source, PixelConverter& converter)
{
    if (!converter.IsValid() || destination.data == nullptr || source.data == nullptr)
        return;
    const int32_t rows = std::min(source.height, destination.height);
    const uint64_t count = (uint64_t)std::min(source.width, destination.width);
    for (int32_t r = 0; r < rows; ++r)
        converter.Convert(ViewData(destination) + (int64_t)r * destination.rowBytes, RowPointer(source, r),
                          count);
}

// Sorts a blit into its path, and the order of the tests matters: plain copies first, then
// anything with a float side, then conversion at equal scale, and scaling between integer formats
// last.
void BlitImage(const ImageView& source, const ImageView& destination, int32_t mode)
{
    if (source.data == nullptr || destination.data == nullptr || source.width <= 0 || source.height <= 0 ||
        destination.width <= 0 || destination.height <= 0)
        return;
    // Sizes may also differ in kBlitCopy, but then only the common area is copied and nothing is
    // scaled.
    const bool scaling = (mode == kBlitPoint || mode == kBlitBilinear) &&
                         (source.width != destination.width || source.height != destination.height);
    // Comes before the format checks, so equal formats are copied even when they belong to neither
    // the integer nor the float set.
    if (source.format == destination.format && !scaling)
    {
        CopyRows(source, destination);
        return;
    }
    if (IsHalfFormat(source.format) || IsFloatFormat(source.format) || IsHalfFormat(destination.format) ||
        IsFloatFormat(destination.format))
    {
        BlitFloatImage(source, destination, mode);
        return;
    }
    if (!scaling)
    {
        PixelConverter converter;
        MakePixelConverter(source.format, destination.format, converter);
        ConvertRows(destination, source, converter);
        return;
    }
    if (!IsIntegerBlitFormat(source.format) || !IsIntegerBlitFormat(destination.format))
        return;
    int32_t working = kTexFormatARGB32;
    if (source.format == destination.format)
        working = source.format;
    else if (mode == kBlitPoint)
        working = destination.width < source.width ? source.format : destination.format;
    else
    {
        // Bilinear scaling prefers the side with more bits per channel, so that blending is not
        // done in packed 16-bit pixels if the other side is 8-bit. Both formats are integer ones
        // here, so the list always has a match, and at most one side needs converting.
        static const int32_t kPreference[] = {
            kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32,   kTexFormatRGBA32,   kTexFormatRGB24,
            kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8};
        for (int32_t f : kPreference)
            if (f == source.format || f == destination.format)
            {
                working = f;
                break;
            }
    }
    ScaleIntegerImage(source, destination, mode, working);
}

void BlitToFloatFormat(const ImageView& source, const ImageView& destination)
{
    const int32_t d = FloatLayoutIndex(destination.format);
    if (d < 0 || source.data == nullptr || destination.data == nullptr)
        return;
    PixelConverter toARGB;
    // The float rows start from ARGB32, so any other integer source is brought there first; an
    // ARGB32 source skips the extra row.
    if (source.format != kTexFormatARGB32)
    {
        MakePixelConverter(source.format, kTexFormatARGB32, toARGB);
        if (!toARGB.IsValid())
            return;
    }
    const int32_t rows = std::min(source.height, destination.height);
    const uint64_t count = (uint64_t)std::min(source.width, destination.width);
    // An ARGB32 source asks for 0 bytes, and the null pointer that results is the test used in the
    // loop.
    ScratchBuffer scratch(source.format != kTexFormatARGB32 ? (count + 1) * 4 : 0);
    BlitRowJob job{};
    job.count = count;
    for (int32_t r = 0; r < rows; ++r)
    {
        job.source0 = RowPointer(source, r);
        if (scratch.data != nullptr)
        {
            toARGB.Convert(scratch.data, job.source0, count);
            job.source0 = scratch.data;
        }
        job.destination = ViewData(destination) + (int64_t)r * destination.rowBytes;
        kARGB32ToFloat[d](job);
    }
}

// The reverse of BlitToFloatFormat: each row becomes ARGB32 first, which clamps to 0..1, and is
// then converted if the destination is another format.
void BlitFloatToInteger(const ImageView& source, const ImageView& destination)
{
    const int32_t s = FloatLayoutIndex(source.format);
    if (s < 0 || !IsIntegerBlitFormat(destination.format) || source.data == nullptr ||
        destination.data == nullptr)
        return;
    PixelConverter fromARGB;
    if (destination.format != kTexFormatARGB32)
    {
        MakePixelConverter(kTexFormatARGB32, destination.format, fromARGB);
        if (!fromARGB.IsValid())
            return;
    }
    const int32_t rows = std::min(source.height, destination.height);
    const uint64_t count = (uint64_t)std::min(source.width, destination.width);
    ScratchBuffer scratch(destination.format != kTexFormatARGB32 ? (count + 1) * 4 : 0);
    BlitRowJob job{};
    job.count = count;
    for (int32_t r = 0; r < rows; ++r)
    {
        uint8_t* out = ViewData(destination) + (int64_t)r * destination.rowBytes;
        job.source0 = RowPointer(source, r);
        // Without a scratch row the destination is ARGB32 itself and is written directly.
        job.destination = scratch.data != nullptr ? scratch.data : out;
        kFloatToARGB32[s](job);
        if (scratch.data != nullptr)
            fromARGB.Convert(out, scratch.data, count);
    }
}

void BlitBilinearFloat(const ImageView& source, const ImageView& destination)
{
    if (source.data == nullptr || destination.data == nullptr)
        return;
    const int32_t l = FloatLayoutIndex(source.format);
    // Reports and leaves the destination untouched, since each row routine reads and writes the
    // same layout.
    if (source.format != destination.format || l < 0)
    {
        ReportBlitError("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    // The mapping is always bilinear, so a point blit that reaches this function is filtered as
    // well.
    const AxisMapping mx = MapAxis(source.width, destination.width, kBlitBilinear);
    const AxisMapping my = MapAxis(source.height, destination.height, kBlitBilinear);
    BlitRowJob job{};
    job.count = (uint64_t)destination.width;
    job.x = mx.start;
    job.xStep = mx.step;
    job.sourceWidth = (uint32_t)source.width;
    uint32_t y = my.start;
    for (int32_t i = 0; i < destination.height; ++i, y += (uint32_t)my.step)
    {
        const int64_t row0 = std::min<int64_t>(y >> 16, source.height - 1);
        const int64_t row1 = row0 + 1 < source.height ? row0 + 1 : row0;
        job.source0 = RowPointer(source, row0);
        job.source1 = RowPointer(source, row1);
        // Keeps the full 16-bit fraction as a float, where the integer path hands the raw fraction
        // to the row routine.
        job.weightFloat = (float)(y & 0xFFFF) / 65536.0f;
        job.destination = ViewData(destination) + (int64_t)i * destination.rowBytes;
        kBilinearFloat[l](job);
    }
}

void BlitFloatImage(const ImageView& source, const ImageView& destination, int32_t mode)
{
    if (source.data == nullptr || destination.data == nullptr)
        return;
    const bool scaling = (mode == kBlitPoint || mode == kBlitBilinear) &&
                         (source.width != destination.width || source.height != destination.height);
    const bool sourceFloat = IsFloatBlitFormat(source.format);
    const bool destinationFloat = IsFloatBlitFormat(destination.format);
    // A format in neither set ends the blit here with nothing written.
    if (!sourceFloat && !IsIntegerBlitFormat(source.format))
        return;
    if (!destinationFloat && !IsIntegerBlitFormat(destination.format))
        return;
    if (!sourceFloat && destinationFloat)
    {
        if (!scaling)
        {
            BlitToFloatFormat(source, destination);
            return;
        }
        // The resampler needs one format on both sides, so the source is converted at its own size
        // first. If the temporary would reach the byte limit it has no data, and both calls below
        // return without writing.
        Image temporary(source.width, source.height, destination.format);
        BlitToFloatFormat(source, temporary);
        BlitBilinearFloat(temporary, destination);
        return;
    }
    if (sourceFloat && destinationFloat)
    {
        // Two different float formats cannot be scaled in one go; BlitBilinearFloat reports the
        // error and writes nothing.
        if (scaling)
        {
            BlitBilinearFloat(source, destination);
            return;
        }
        // Must come before the table lookup, which returns null for equal formats.
        if (source.format == destination.format)
        {
            CopyRows(source, destination);
            return;
        }
        BlitRowRoutine routine = GetFloatConversionRoutine(source.format, destination.format);
        if (routine == nullptr)
            return;
        const int32_t rows = std::min(source.height, destination.height);
        BlitRowJob job{};
        job.count = (uint64_t)std::min(source.width, destination.width);
        for (int32_t r = 0; r < rows; ++r)
        {
            job.source0 = RowPointer(source, r);
            job.destination = ViewData(destination) + (int64_t)r * destination.rowBytes;
            routine(job);
        }
        return;
    }
    if (sourceFloat && !destinationFloat)
    {
        if (!scaling)
        {
            BlitFloatToInteger(source, destination);
            return;
        }
        // Here scaling comes first, in the float format and at the destination size, so values
        // above 1 take part in the blend before the clamp to bytes.
        Image temporary(destination.width, destination.height, source.format);
        BlitBilinearFloat(source, temporary);
        BlitFloatToInteger(temporary, destination);
    }
}

void BlitImageAt(const ImageView& source, const ImageView& destination, int32_t x, int32_t y)
{
    if (source.data == nullptr || destination.data == nullptr)
        return;
    // Clips the placed source against the destination, in 64 bits so that x + width cannot
    // overflow. A source 5 wide at x = -2 covers destination columns 0 to 2.
    const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    const int64_t x1 = std::min<int64_t>(destination.width, (int64_t)x + source.width);
    const int64_t y1 = std::min<int64_t>(destination.height, (int64_t)y + source.height);
    if (x1 <= x0 || y1 <= y0)
        return;
    const ImageView to =
        SubView(destination, (int32_t)x0, (int32_t)y0, (int32_t)(x1 - x0), (int32_t)(y1 - y0));
    // Skips the part cut off at the left and top: for x = -2 the source starts at its column 2, 3
    // wide. Both views then have the same size, so the copy mode below covers them fully and still
    // converts formats.
    const ImageView from =
        SubView(source, (int32_t)(x0 - x), (int32_t)(y0 - y), (int32_t)(x1 - x0), (int32_t)(y1 - y0));
    BlitImage(from, to, kBlitCopy);
}

void ClearImage(const ImageView& view, const uint8_t color[4], uint32_t channelMask)
{
    if (view.data == nullptr)
        return;
    if (IsHalfFormat(view.format) || IsFloatFormat(view.format))
    {
        ReportBlitError("Clearing float images not supported in player");
        return;
    }
    if (!IsIntegerBlitFormat(view.format))
        return;
    const TextureFormatDesc& desc = GetTextureFormatDesc(view.format);
    // Collects the bits that may change. A channel left out of channelMask keeps its old value in
    // each pixel.
    uint32_t mask = 0;
    if (channelMask & 1)
        mask |= desc.mask[1] | desc.mask[2] | desc.mask[3];
    if (channelMask & 2)
        mask |= desc.mask[0];
    // Reorders the colour to match the descriptor arrays, whose entry 0 is alpha.
    const uint8_t components[4] = {color[3], color[0], color[1], color[2]}; // A, R, G, B
    uint32_t value = 0;
    for (int c = 0; c < 4; ++c)
    {
        if (desc.bits[c] == 0)
            continue;
        // Keeps the top bits of each byte without rounding: 200 in a 5-bit channel becomes 200 >>
        // 3 = 25.
        value |= (((uint32_t)components[c] >> (8 - desc.bits[c])) << desc.shift[c]) & desc.mask[c];
    }
    const int32_t bpp = desc.bytesPerPixel;
    for (int32_t r = 0; r < view.height; ++r)
    {
        uint8_t* p = ViewData(view) + (int64_t)r * view.rowBytes;
        for (int32_t i = 0; i < view.width; ++i, p += bpp)
        {
            uint32_t old = 0;
            // Builds the pixel low byte first for any size from 1 to 4 bytes, so one loop serves
            // all integer formats and alignment does not matter.
            for (int b = 0; b < bpp; ++b)
                old |= (uint32_t)p[b] << (8 * b);
            const uint32_t next = (value & mask) | (old & ~mask);
            for (int b = 0; b < bpp; ++b)
                p[b] = (uint8_t)(next >> (8 * b));
        }
    }
}

void FlipImageVertically(const ImageView& view)
{
    if (view.data == nullptr || view.width <= 0 || view.height <= 1)
        return;
    // Only the pixels of a row are exchanged; any bytes between the end of a row and the next
    // stride stay where they are.
    const uint64_t bytes = (uint64_t)view.width * (uint64_t)GetBytesFromTextureFormat(view.format);
    uint8_t* base = ViewData(view);
    // The two rows meet in the middle, and with an odd height the centre row is left alone.
    for (int64_t top = 0, bottom = view.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(base + top * view.rowBytes, base + top * view.rowBytes + bytes,
                         base + bottom * view.rowBytes);
}

uint16_t FloatToHalfRounded(uint32_t bits)
{
    const uint32_t sign = (bits >> 16) & 0x8000;
    const uint32_t exponent = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    // Both zeros give a positive zero, so the sign of a negative zero is dropped.
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;
    // Float exponents 113 to 141 become half exponents 1 to 29. Adding 0x1000 rounds at the first
    // dropped bit, and a mantissa that overflows carries into the exponent, which is right because
    // 30 is still finite. 1.0 has exponent 127, giving 15 << 10 = 0x3C00.
    if (exponent >= 113 && exponent <= 141)
        return (uint16_t)((sign | ((exponent - 112) << 10)) + ((mantissa + 0x1000) >> 13));
    // Below 2^-25, less than half of the smallest half denormal, so the value rounds to zero,
    // again without its sign.
    if (exponent < 102)
        return 0;
    if (exponent <= 112)
    {
        // Makes the implicit leading 1 explicit and shifts it into denormal position. For 2^-25,
        // exponent 102, this is 0x800000 >> 11 = 0x1000, and rounding lifts it to 1, the smallest
        // denormal.
        const uint32_t m = (mantissa | 0x800000) >> (113 - exponent);
        return (uint16_t)(sign | ((m + 0x1000) >> 13));
    }
    if (exponent == 255)
        return (uint16_t)(sign | (mantissa == 0 ? 0x7C00 : (0x7C00 | (mantissa >> 13))));
    // From here the exponent is 142 to 254. Only 142, half exponent 30, can still be finite;
    // larger ones become infinity.
    const uint32_t halfExponent = exponent - 112;
    if (halfExponent >= 31)
        return (uint16_t)(sign | 0x7C00);
    const uint32_t half = (halfExponent << 10) + ((mantissa + 0x1000) >> 13);
    // Rounding can carry out of the last finite exponent: 65504 is the largest half, and 65520
    // rounds up to infinity.
    if ((half >> 10) >= 31)
        return (uint16_t)(sign | 0x7C00);
    return (uint16_t)(sign | half);
}

uint16_t FloatToHalfRounded(float value)
{
    return FloatToHalfRounded(std::bit_cast<uint32_t>(value));
}
