/*
 * Encrypts and decrypts AES blocks, singly, in runs or as whole padded messages. AesContext holds
 * the round keys: setup fixes the number of rounds, an expand call fills the keys for one
 * direction, and the block calls then use them. Each run goes through blockRun, which picks the
 * processor's AES instructions or the lookup tables and carries a chaining block in and out.
 * AesCipher keeps the key itself and expands it again for each non-empty message it processes, so
 * encrypting and decrypting on one object overwrite the same round keys and must not overlap in
 * time.
 */
#include "Vortel/modules/util/AesCipher.h"

#include "Vortel/modules/lang/Exception.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <immintrin.h>
#include <mutex>
#include <sys/random.h>
#include <unistd.h>

namespace
{

// Process-wide tables, computed once from the field arithmetic of GF(2^8) mod 0x11b.
struct AesTables
{
    uint8_t sbox[256];
    uint8_t invSbox[256];
    // Ten entries suffice: a 128-bit key uses the most, one for each of its ten rounds, and longer
    // keys use fewer.
    uint32_t rcon[10];
    // te[0] joins the S-box and MixColumns for one byte, and te[1] to te[3] are the same words
    // rotated right by 8, 16 and 24 bits. One round is then four lookups and XORs per column; td
    // does the same for the inverse.
    uint32_t te[4][256];
    uint32_t td[4][256];
    uint32_t te4[4][256]; // S-box byte shifted to each byte position
    uint32_t td4[4][256]; // inverse S-box byte shifted to each byte position
};

AesTables g_tables;
std::once_flag g_tablesOnce;
std::once_flag g_paddingRandomOnce;

// The ISO 10126 filler comes from rand(); it is given a start value from the system's random source
// once per process, so that two processes do not pad alike.
void startPaddingRandom()
{
    unsigned int value = 0;
    // With GRND_NONBLOCK the call fails rather than waits when the system's random pool is not
    // ready. A short result counts as a failure too.
    if (::getrandom(&value, sizeof(value), GRND_NONBLOCK) != static_cast<ssize_t>(sizeof(value)))
    {
        const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            if (::read(fd, &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
                value = 0;
            ::close(fd);
        }
        // Reached only on the fallback path. Zero here means that the device gave nothing usable
        // or gave a zero, and the process id and the time take its place.
        if (value == 0)
            value = static_cast<unsigned int>(::getpid()) ^ static_cast<unsigned int>(::time(nullptr));
    }
    // This sets the sequence for every user of rand() in the process, so it runs under
    // g_paddingRandomOnce and not once per message.
    std::srand(value);
}

// Doubles a field element. When the top bit is shifted out, XOR with 0x1b reduces the result
// modulo 0x11b: 0x40 gives 0x80, and 0x80 gives 0x1b.
inline uint8_t xtime(uint8_t b)
{
    return uint8_t((b << 1) ^ ((b & 0x80) ? 0x1b : 0x00));
}

// Multiplies by shift and add: a is doubled for each bit of b and added where that bit is set. For
// 0x80 times 3, r becomes 0x80, a becomes 0x1b, and the result is 0x9b.
inline uint8_t gmul(uint8_t a, uint8_t b)
{
    uint8_t r = 0;
    while (b)
    {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

inline uint8_t rotl8(uint8_t v, int n)
{
    return uint8_t((v << n) | (v >> (8 - n)));
}

// n must be from 1 to 31; with 0 the left shift would be by 32 bits, which is undefined.
inline uint32_t rotr32(uint32_t v, int n)
{
    return (v >> n) | (v << (32 - n));
}

// Fills g_tables in dependency order: inverses, S-boxes, round constants, then the combined
// tables. Only tables() may call it, through call_once, because it writes shared memory that is
// read without a lock afterwards.
void buildTables()
{
    AesTables& t = g_tables;
    // Powers and logarithms of the generator 3 give the multiplicative inverses.
    uint8_t pow[255];
    uint8_t log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i)
    {
        pow[i] = x;
        log[x] = uint8_t(i);
        // x XOR 2x is 3x, so this steps to the next power of 3. The 255 powers visit every nonzero
        // byte once, which makes log complete except for 0.
        x = uint8_t(x ^ xtime(x));
    }
    for (int i = 0; i < 256; ++i)
    {
        // The inverse of 3^n is 3^(255-n). The remainder matters for i = 1: its logarithm is 0,
        // and 255 would lie past the end of pow. Zero has no inverse and is mapped to itself.
        const uint8_t inv = i == 0 ? 0 : pow[(255 - log[i]) % 255];
        // The affine step of the S-box. For i = 1 the inverse is 1, the five terms XOR to 0x1f,
        // and with 0x63 the entry is 0x7c.
        const uint8_t s = uint8_t(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        t.sbox[i] = s;
        t.invSbox[s] = uint8_t(i);
    }
    uint8_t rc = 1;
    for (int i = 0; i < 10; ++i)
    {
        // The constant sits in the top byte, where the first byte of a big-endian word is.
        // Doubling gives 1, 2, 4 up to 0x80, then 0x1b and 0x36.
        t.rcon[i] = uint32_t(rc) << 24;
        rc = xtime(rc);
    }
    // A separate loop, because invSbox is filled in S-box order and is complete only once the loop
    // above has ended.
    for (int i = 0; i < 256; ++i)
    {
        const uint8_t s = t.sbox[i];
        const uint32_t e =
            (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | gmul(s, 3);
        const uint8_t si = t.invSbox[i];
        const uint32_t d = (uint32_t(gmul(si, 14)) << 24) | (uint32_t(gmul(si, 9)) << 16) |
                           (uint32_t(gmul(si, 13)) << 8) | gmul(si, 11);
        for (int k = 0; k < 4; ++k)
        {
            // Table 0 is stored as it is, since rotr32 may not be called with a count of 0.
            t.te[k][i] = k == 0 ? e : rotr32(e, 8 * k);
            t.td[k][i] = k == 0 ? d : rotr32(d, 8 * k);
            t.te4[k][i] = uint32_t(s) << (24 - 8 * k);
            t.td4[k][i] = uint32_t(si) << (24 - 8 * k);
        }
    }
}

// The way to reach the tables: the first caller builds them, and threads arriving meanwhile wait
// until they are complete.
inline const AesTables& tables()
{
    std::call_once(g_tablesOnce, buildTables);
    return g_tables;
}

// Bytes 01 02 03 04 become 0x01020304 on any host, whatever its byte order or the alignment of p.
inline uint32_t loadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Puts each of the four bytes through the S-box and leaves it in its place; the key schedule is
// its only user.
inline uint32_t subWord(const AesTables& t, uint32_t w)
{
    return (uint32_t(t.sbox[w >> 24]) << 24) | (uint32_t(t.sbox[(w >> 16) & 0xff]) << 16) |
           (uint32_t(t.sbox[(w >> 8) & 0xff]) << 8) | t.sbox[w & 0xff];
}

// Encrypts one block, held as four column words. Rounds is a template argument so that the loop
// has a fixed length and can be unrolled. The whole input is read before the first store, so in
// and out may be the same block.
template <int Rounds>
inline void encryptRounds(const AesTables& T, const uint32_t* rk, const uint8_t* in, uint8_t* out)
{
    uint32_t s0 = loadBE32(in) ^ rk[0];
    uint32_t s1 = loadBE32(in + 4) ^ rk[1];
    uint32_t s2 = loadBE32(in + 8) ^ rk[2];
    uint32_t s3 = loadBE32(in + 12) ^ rk[3];
#pragma GCC unroll 16
    for (int r = 1; r < Rounds; ++r)
    {
        const uint32_t* k = rk + 4 * r;
        // Bytes are taken from columns 0, 1, 2 and 3 in turn, which performs ShiftRows during the
        // lookup. The results go to t0 to t3 because each column still needs the old values of the
        // others.
        const uint32_t t0 = T.te[0][s0 >> 24] ^ T.te[1][(s1 >> 16) & 0xff] ^ T.te[2][(s2 >> 8) & 0xff] ^
                            T.te[3][s3 & 0xff] ^ k[0];
        const uint32_t t1 = T.te[0][s1 >> 24] ^ T.te[1][(s2 >> 16) & 0xff] ^ T.te[2][(s3 >> 8) & 0xff] ^
                            T.te[3][s0 & 0xff] ^ k[1];
        const uint32_t t2 = T.te[0][s2 >> 24] ^ T.te[1][(s3 >> 16) & 0xff] ^ T.te[2][(s0 >> 8) & 0xff] ^
                            T.te[3][s1 & 0xff] ^ k[2];
        const uint32_t t3 = T.te[0][s3 >> 24] ^ T.te[1][(s0 >> 16) & 0xff] ^ T.te[2][(s1 >> 8) & 0xff] ^
                            T.te[3][s2 & 0xff] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint32_t* k = rk + 4 * Rounds;
    // The last round has no MixColumns, so it uses te4, which holds bare S-box bytes already
    // shifted into position.
    storeBE32(out, T.te4[0][s0 >> 24] ^ T.te4[1][(s1 >> 16) & 0xff] ^ T.te4[2][(s2 >> 8) & 0xff] ^
                       T.te4[3][s3 & 0xff] ^ k[0]);
    storeBE32(out + 4, T.te4[0][s1 >> 24] ^ T.te4[1][(s2 >> 16) & 0xff] ^ T.te4[2][(s3 >> 8) & 0xff] ^
                           T.te4[3][s0 & 0xff] ^ k[1]);
    storeBE32(out + 8, T.te4[0][s2 >> 24] ^ T.te4[1][(s3 >> 16) & 0xff] ^ T.te4[2][(s0 >> 8) & 0xff] ^
                           T.te4[3][s1 & 0xff] ^ k[2]);
    storeBE32(out + 12, T.te4[0][s3 >> 24] ^ T.te4[1][(s0 >> 16) & 0xff] ^ T.te4[2][(s1 >> 8) & 0xff] ^
                            T.te4[3][s2 & 0xff] ^ k[3]);
}

// The mirror of encryptRounds, for round keys prepared by expandDecryptKey; with the encryption
// schedule it would give wrong text.
template <int Rounds>
inline void decryptRounds(const AesTables& T, const uint32_t* rk, const uint8_t* in, uint8_t* out)
{
    uint32_t s0 = loadBE32(in) ^ rk[0];
    uint32_t s1 = loadBE32(in + 4) ^ rk[1];
    uint32_t s2 = loadBE32(in + 8) ^ rk[2];
    uint32_t s3 = loadBE32(in + 12) ^ rk[3];
#pragma GCC unroll 16
    for (int r = 1; r < Rounds; ++r)
    {
        const uint32_t* k = rk + 4 * r;
        // Rows move the other way here, so the columns are read in the order 0, 3, 2, 1.
        const uint32_t t0 = T.td[0][s0 >> 24] ^ T.td[1][(s3 >> 16) & 0xff] ^ T.td[2][(s2 >> 8) & 0xff] ^
                            T.td[3][s1 & 0xff] ^ k[0];
        const uint32_t t1 = T.td[0][s1 >> 24] ^ T.td[1][(s0 >> 16) & 0xff] ^ T.td[2][(s3 >> 8) & 0xff] ^
                            T.td[3][s2 & 0xff] ^ k[1];
        const uint32_t t2 = T.td[0][s2 >> 24] ^ T.td[1][(s1 >> 16) & 0xff] ^ T.td[2][(s0 >> 8) & 0xff] ^
                            T.td[3][s3 & 0xff] ^ k[2];
        const uint32_t t3 = T.td[0][s3 >> 24] ^ T.td[1][(s2 >> 16) & 0xff] ^ T.td[2][(s1 >> 8) & 0xff] ^
                            T.td[3][s0 & 0xff] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    const uint32_t* k = rk + 4 * Rounds;
    storeBE32(out, T.td4[0][s0 >> 24] ^ T.td4[1][(s3 >> 16) & 0xff] ^ T.td4[2][(s2 >> 8) & 0xff] ^
                       T.td4[3][s1 & 0xff] ^ k[0]);
    storeBE32(out + 4, T.td4[0][s1 >> 24] ^ T.td4[1][(s0 >> 16) & 0xff] ^ T.td4[2][(s3 >> 8) & 0xff] ^
                           T.td4[3][s2 & 0xff] ^ k[1]);
    storeBE32(out + 8, T.td4[0][s2 >> 24] ^ T.td4[1][(s1 >> 16) & 0xff] ^ T.td4[2][(s0 >> 8) & 0xff] ^
                           T.td4[3][s3 & 0xff] ^ k[2]);
    storeBE32(out + 12, T.td4[0][s3 >> 24] ^ T.td4[1][(s2 >> 16) & 0xff] ^ T.td4[2][(s1 >> 8) & 0xff] ^
                            T.td4[3][s0 & 0xff] ^ k[3]);
}

inline void xorBlock(uint8_t* dst, const uint8_t* a, const uint8_t* b)
{
    for (size_t i = 0; i < AesContext::BLOCK_SIZE; ++i)
        dst[i] = uint8_t(a[i] ^ b[i]);
}

void secureZero(void* p, size_t n)
{
    ::explicit_bzero(p, n); // a plain memset the compiler may not drop
}

// Turns the run-time round count into one of the three fixed-length versions. Any other count
// leaves out untouched.
template <bool Encrypt> void tableBlock(int rounds, const uint32_t* rk, const uint8_t* in, uint8_t* out)
{
    const AesTables& t = tables();
    auto rounds10 = Encrypt ? encryptRounds<10> : decryptRounds<10>;
    auto rounds12 = Encrypt ? encryptRounds<12> : decryptRounds<12>;
    auto rounds14 = Encrypt ? encryptRounds<14> : decryptRounds<14>;
    switch (rounds)
    {
    case 10:
        rounds10(t, rk, in, out);
        break;
    case 12:
        rounds12(t, rk, in, out);
        break;
    case 14:
        rounds14(t, rk, in, out);
        break;
    default:
        break;
    }
}

constexpr auto tableEncryptBlock = tableBlock<true>;
constexpr auto tableDecryptBlock = tableBlock<false>;

// The CPU's AES instructions, used where the processor has them; the tables serve everywhere else. The
// round keys are the same either way: the instructions take each round key as the bytes of its four
// big-endian words, and the decryption schedule (reversed, with InvMixColumns on the middle keys) is the
// one the instructions' equivalent inverse cipher expects.
bool detectAesInstructions()
{
#if defined(__x86_64__) || defined(__i386__)
    // The processor data must be set up before the checks below if they can run ahead of the
    // program's constructors.
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}

// Returns a reference to one process-wide switch, so that setAesInstructionsAllowed can write
// through it.
bool& aesInstructionsAllowed()
{
    static bool allowed = true;
    return allowed;
}

// The processor is examined once, but the switch is read on each call, so a change takes effect
// with the next run of blocks. Both paths use the same round keys, so none have to be expanded
// again.
bool useAesInstructions()
{
    static const bool present = detectAesInstructions();
    return present && aesInstructionsAllowed();
}

#if defined(__x86_64__) || defined(__i386__)
// Lets the marked functions use the AES intrinsics even when the file is built for a processor
// without them. They may therefore be entered only after useAesInstructions has returned true.
#define TORVO_AES_TARGET __attribute__((target("aes,sse2")))

// The round keys as the instructions take them; wiped by the caller.
struct HwRoundKeys
{
    // Fifteen is the largest need: 14 rounds and the key applied before the first.
    __m128i k[15];
    explicit HwRoundKeys(const uint32_t* rk, int rounds)
    {
        for (int r = 0; r <= rounds; ++r)
        {
            uint8_t bytes[16];
            for (int w = 0; w < 4; ++w)
                storeBE32(bytes + 4 * w, rk[4 * r + w]);
            k[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            secureZero(bytes, sizeof(bytes));
        }
    }
    // Runs as the function that built the keys returns, so this second copy of them does not stay
    // on the stack.
    ~HwRoundKeys() { secureZero(k, sizeof(k)); }
};

// One block through every round, forwards or backwards.
template <bool Encrypt, int Rounds>
TORVO_AES_TARGET inline __m128i hwBlock(const HwRoundKeys& keys, __m128i x)
{
    // The loop handles the middle rounds; the last one has its own instruction because it omits
    // the column mixing.
    x = _mm_xor_si128(x, keys.k[0]);
#pragma GCC unroll 16
    for (int r = 1; r < Rounds; ++r)
        x = Encrypt ? _mm_aesenc_si128(x, keys.k[r]) : _mm_aesdec_si128(x, keys.k[r]);
    return Encrypt ? _mm_aesenclast_si128(x, keys.k[Rounds]) : _mm_aesdeclast_si128(x, keys.k[Rounds]);
}

inline __m128i load128(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store128(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Chained encryption is serial: each block waits for the one before it.
template <int Rounds>
TORVO_AES_TARGET void hwEncryptRun(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                                   uint8_t chain[16], bool chained)
{
    const HwRoundKeys keys(rk, Rounds);
    // chain carries the previous ciphertext block in and the last one out, so a message can be
    // encrypted in several runs, as AesCipher::encrypt does.
    __m128i c = load128(chain);
    for (size_t b = 0; b < blocks; ++b)
    {
        __m128i x = load128(in + 16 * b);
        if (chained)
            x = _mm_xor_si128(x, c);
        c = hwBlock<true, Rounds>(keys, x);
        store128(out + 16 * b, c);
    }
    store128(chain, c);
}

// Chained decryption of eight blocks at a time keeps the instruction pipeline full. Every block of a
// group is loaded before any is stored, so the input may be the output buffer itself.
template <int Rounds>
TORVO_AES_TARGET void hwDecryptRun(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                                   uint8_t chain[16], bool chained)
{
    const HwRoundKeys keys(rk, Rounds);
    __m128i prev = load128(chain);
    size_t b = 0;
    // Of 19 blocks, 16 go through here in two groups and the last 3 through the loop below.
    for (; b + 8 <= blocks; b += 8)
    {
        const uint8_t* src = in + 16 * b;
        const __m128i c0 = load128(src), c1 = load128(src + 16), c2 = load128(src + 32),
                      c3 = load128(src + 48), c4 = load128(src + 64), c5 = load128(src + 80),
                      c6 = load128(src + 96), c7 = load128(src + 112);
        __m128i k = keys.k[0];
        __m128i x0 = _mm_xor_si128(c0, k), x1 = _mm_xor_si128(c1, k), x2 = _mm_xor_si128(c2, k),
                x3 = _mm_xor_si128(c3, k), x4 = _mm_xor_si128(c4, k), x5 = _mm_xor_si128(c5, k),
                x6 = _mm_xor_si128(c6, k), x7 = _mm_xor_si128(c7, k);
#pragma GCC unroll 16
        for (int r = 1; r < Rounds; ++r)
        {
            k = keys.k[r];
            x0 = _mm_aesdec_si128(x0, k);
            x1 = _mm_aesdec_si128(x1, k);
            x2 = _mm_aesdec_si128(x2, k);
            x3 = _mm_aesdec_si128(x3, k);
            x4 = _mm_aesdec_si128(x4, k);
            x5 = _mm_aesdec_si128(x5, k);
            x6 = _mm_aesdec_si128(x6, k);
            x7 = _mm_aesdec_si128(x7, k);
        }
        k = keys.k[Rounds];
        x0 = _mm_aesdeclast_si128(x0, k);
        x1 = _mm_aesdeclast_si128(x1, k);
        x2 = _mm_aesdeclast_si128(x2, k);
        x3 = _mm_aesdeclast_si128(x3, k);
        x4 = _mm_aesdeclast_si128(x4, k);
        x5 = _mm_aesdeclast_si128(x5, k);
        x6 = _mm_aesdeclast_si128(x6, k);
        x7 = _mm_aesdeclast_si128(x7, k);
        if (chained)
        {
            // Each block is XORed with the ciphertext before it. The first takes it from the
            // previous group through prev, the others from the copies loaded above, since an
            // in-place run is about to overwrite the input.
            x0 = _mm_xor_si128(x0, prev);
            x1 = _mm_xor_si128(x1, c0);
            x2 = _mm_xor_si128(x2, c1);
            x3 = _mm_xor_si128(x3, c2);
            x4 = _mm_xor_si128(x4, c3);
            x5 = _mm_xor_si128(x5, c4);
            x6 = _mm_xor_si128(x6, c5);
            x7 = _mm_xor_si128(x7, c6);
            prev = c7;
        }
        uint8_t* dst = out + 16 * b;
        store128(dst, x0);
        store128(dst + 16, x1);
        store128(dst + 32, x2);
        store128(dst + 48, x3);
        store128(dst + 64, x4);
        store128(dst + 80, x5);
        store128(dst + 96, x6);
        store128(dst + 112, x7);
    }
    for (; b < blocks; ++b)
    {
        const __m128i c = load128(in + 16 * b);
        __m128i x = hwBlock<false, Rounds>(keys, c);
        if (chained)
        {
            x = _mm_xor_si128(x, prev);
            prev = c;
        }
        store128(out + 16 * b, x);
    }
    store128(chain, prev);
}
#undef TORVO_AES_TARGET
#endif

// Table path of a run of blocks, chained or not, with the same chain-in, chain-out contract.
void tableEncryptRun(int rounds, const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                     uint8_t chain[16], bool chained)
{
    uint8_t tmp[16];
    for (size_t b = 0; b < blocks; ++b)
    {
        if (chained)
            xorBlock(tmp, in + 16 * b, chain);
        else
            std::memcpy(tmp, in + 16 * b, 16);
        tableEncryptBlock(rounds, rk, tmp, out + 16 * b);
        // The block just written is the chaining value for the next one, and after the last block
        // it is what the caller gets back.
        std::memcpy(chain, out + 16 * b, 16);
    }
    secureZero(tmp, sizeof(tmp));
}

void tableDecryptRun(int rounds, const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
                     uint8_t chain[16], bool chained)
{
    // The ciphertext block is kept aside so that in and out may be the same buffer.
    uint8_t cipher[16];
    uint8_t tmp[16];
    for (size_t b = 0; b < blocks; ++b)
    {
        std::memcpy(cipher, in + 16 * b, 16);
        tableDecryptBlock(rounds, rk, cipher, tmp);
        if (chained)
            xorBlock(out + 16 * b, tmp, chain);
        else
            std::memcpy(out + 16 * b, tmp, 16);
        // Chaining on decryption needs the ciphertext, not the plain text, and in an in-place run
        // only this copy still has it.
        std::memcpy(chain, cipher, 16);
    }
    // tmp held deciphered text before chaining, so it is erased; cipher is only a copy of the
    // input.
    secureZero(tmp, sizeof(tmp));
}

// One run of blocks with the context's current round keys (encryption or decryption schedule).
template <bool Encrypt, int Rounds>
void hwRun(const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks, uint8_t chain[16],
           bool chained)
{
#if defined(__x86_64__) || defined(__i386__)
    // Elsewhere the body is empty, which is harmless because useAesInstructions is false there and
    // this function is not reached.
    if constexpr (Encrypt)
        hwEncryptRun<Rounds>(rk, in, out, blocks, chain, chained);
    else
        hwDecryptRun<Rounds>(rk, in, out, blocks, chain, chained);
#endif
}

// The single entry for runs of blocks. The round keys must already be expanded for the same
// direction as Encrypt.
template <bool Encrypt>
void blockRun(int rounds, const uint32_t* rk, const uint8_t* in, uint8_t* out, size_t blocks,
              uint8_t chain[16], bool chained)
{
    if (useAesInstructions())
        switch (rounds)
        {
        case 10:
            return hwRun<Encrypt, 10>(rk, in, out, blocks, chain, chained);
        case 12:
            return hwRun<Encrypt, 12>(rk, in, out, blocks, chain, chained);
        case 14:
            return hwRun<Encrypt, 14>(rk, in, out, blocks, chain, chained);
        // A round count of 0, which setup leaves for sizes it refuses, ends here with nothing
        // written.
        default:
            return;
        }
    if constexpr (Encrypt)
        tableEncryptRun(rounds, rk, in, out, blocks, chain, chained);
    else
        tableDecryptRun(rounds, rk, in, out, blocks, chain, chained);
}

constexpr auto encryptRun = blockRun<true>;
constexpr auto decryptRun = blockRun<false>;

} // namespace

// Cleared first, so that a refused size leaves m_rounds at 0, which the expand calls take as a
// sign to do nothing. A 192-bit key has 6 words against 4 for a 128-bit block and so gets 12
// rounds.
void AesContext::setup(int keyBits, int blockBits)
{
    m_blockWords = 0;
    m_keyWords = 0;
    m_rounds = 0;
    auto words = [](int bits) { return (bits == 128 || bits == 192 || bits == 256) ? bits / 32 : 0; };
    const int kw = words(keyBits);
    const int bw = words(blockBits);
    if (kw == 0 || bw == 0)
        return;
    m_blockWords = bw;
    m_keyWords = kw;
    // 6 plus the larger of the two word counts: 10, 12 or 14 rounds with the 128-bit block.
    m_rounds = 6 + (kw > bw ? kw : bw);
}

void AesContext::expandEncryptKey(const uint8_t* key)
{
    if (m_rounds == 0)
        return;
    const AesTables& t = tables();
    const int nk = m_keyWords;
    // One four-word key per round and one before the first: 44, 52 or 60 words for 10, 12 or 14
    // rounds.
    const int total = 4 * (m_rounds + 1);
    uint32_t* rk = m_roundKeys;
    for (int i = 0; i < nk; ++i)
        rk[i] = loadBE32(key + 4 * i);
    for (int i = nk; i < total; ++i)
    {
        uint32_t temp = rk[i - 1];
        // Once per key length the previous word is rotated left by a byte, substituted and mixed
        // with a round constant. With a 128-bit key this happens at i = 4 to 40, using rcon[0] to
        // rcon[9].
        if (i % nk == 0)
            temp = subWord(t, (temp << 8) | (temp >> 24)) ^ t.rcon[i / nk - 1];
        else if (nk > 6 && i % nk == 4)
            temp = subWord(t, temp);
        rk[i] = rk[i - nk] ^ temp;
    }
}

void AesContext::expandDecryptKey(const uint8_t* key)
{
    if (m_rounds == 0)
        return;
    // Starts from the encryption schedule in m_roundKeys and converts it in place, so a context is
    // ready for one direction at a time.
    expandEncryptKey(key);
    const AesTables& t = tables();
    uint32_t* rk = m_roundKeys;
    // InvMixColumns on the middle round keys (the equivalent inverse cipher) ...
    for (int i = 4; i < 4 * m_rounds; ++i)
    {
        const uint32_t w = rk[i];
        // td applies the inverse S-box before InvMixColumns. Looking the byte up in sbox first
        // cancels that, leaving InvMixColumns alone.
        rk[i] = t.td[0][t.sbox[w >> 24]] ^ t.td[1][t.sbox[(w >> 16) & 0xff]] ^
                t.td[2][t.sbox[(w >> 8) & 0xff]] ^ t.td[3][t.sbox[w & 0xff]];
    }
    // ... and the round keys in reverse order.
    for (int i = 0, j = 4 * m_rounds; i < j; i += 4, j -= 4)
    {
        // Whole round keys are swapped, while the four words inside each keep their order. For 10
        // rounds words 0 to 3 change places with 40 to 43, and the middle key at 20 stays.
        for (int k = 0; k < 4; ++k)
        {
            const uint32_t tmp = rk[i + k];
            rk[i + k] = rk[j + k];
            rk[j + k] = tmp;
        }
    }
}

void AesContext::encryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    // Only scratch space that blockRun requires; with chaining off it does not affect the result.
    uint8_t chain[BLOCK_SIZE] = {};
    encryptRun(m_rounds, m_roundKeys, in, out, 1, chain, false);
}

void AesContext::decryptBlock(const uint8_t in[16], uint8_t out[16]) const
{
    uint8_t chain[BLOCK_SIZE] = {};
    decryptRun(m_rounds, m_roundKeys, in, out, 1, chain, false);
}

void AesContext::encryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const
{
    if (mode != MODE_ECB && mode != MODE_CBC)
        return;
    // Chaining starts afresh on each call, so one chained message must be passed whole and not in
    // pieces. A mode other than the two tested above returns with out unchanged.
    uint8_t chain[BLOCK_SIZE] = {};
    encryptRun(m_rounds, m_roundKeys, in, out, blocks, chain, mode == MODE_CBC);
}

void AesContext::decryptBlocks(const uint8_t* in, uint8_t* out, size_t blocks, int mode) const
{
    if (mode != MODE_ECB && mode != MODE_CBC)
        return;
    uint8_t chain[BLOCK_SIZE] = {};
    decryptRun(m_rounds, m_roundKeys, in, out, blocks, chain, mode == MODE_CBC);
}

void AesContext::setAesInstructionsAllowed(bool allowed)
{
    aesInstructionsAllowed() = allowed;
}

bool AesContext::usesAesInstructions()
{
    return useAesInstructions();
}

// After this the context needs a new expand call before it can process blocks.
void AesContext::wipeRoundKeys()
{
    secureZero(m_roundKeys, sizeof(m_roundKeys));
}

AesCipher::AesCipher(const uint8_t* key, size_t keyLength, int keyLengthBits, int padMode)
    : m_key(key, key + keyLength), m_padMode(padMode)
{
    // Builds the tables now, so that the first message does not have to wait for them.
    tables();
    int bits = 0;
    switch (keyLengthBits)
    {
    case KEY_LENGTH_FROM_KEY:
        bits = static_cast<int>(keyLength * 8);
        if (keyLength != 16 && keyLength != 24 && keyLength != 32)
        {
            // The destructor does not run for an object whose constructor throws, so the copied
            // key is erased by hand before each throw.
            wipeKey();
            throw lang::Exception(
                lang::Format("Key length ({0}) is not either 16, 24 or 32 octets", keyLength));
        }
        break;
    case KEY_LENGTH_128:
        bits = 128;
        break;
    case KEY_LENGTH_192:
        bits = 192;
        break;
    case KEY_LENGTH_256:
        bits = 256;
        break;
    default:
        wipeKey();
        throw lang::Exception(lang::Format("Unexpected KeyLengthBits value"));
    }
    // Catches a fixed setting that disagrees with the key, such as 16 bytes with KEY_LENGTH_256,
    // where 32 are expected. A length taken from the key itself passes.
    if (keyLength != static_cast<size_t>(bits / 8))
    {
        wipeKey();
        throw lang::Exception(
            lang::Format("Invalid key length for decrypter: {0}, expected: {1}", keyLength, bits / 8));
    }
    setup(bits, 128);
}

AesCipher::~AesCipher()
{
    wipeKey();
    wipeRoundKeys();
}

// Overwrites the bytes but keeps the vector's length. An empty vector is skipped, as its data
// pointer may be null.
void AesCipher::wipeKey()
{
    if (!m_key.empty())
        secureZero(m_key.data(), m_key.size());
}

AesCipher::Ptr AesCipher::create(const uint8_t* key, size_t keyLength, int keyLengthBits, int padMode)
{
    return Ptr(new AesCipher(key, keyLength, keyLengthBits, padMode));
}

void AesCipher::destroy(AesCipher* cipher)
{
    delete cipher; // the destructor overwrites the key and the round keys
}

// Encrypts a whole message as one chain and replaces the contents of out. Empty input returns at
// once: no padding block is made and out keeps what it held.
void AesCipher::encrypt(const uint8_t* in, size_t length, std::vector<uint8_t>& out)
{
    if (length == 0)
        return;
    std::vector<uint8_t> aliased;
    if (!out.empty() && in >= out.data() && in < out.data() + out.size())
    {
        aliased.assign(in, in + length); // resizing the output would move the input
        in = aliased.data();
    }
    const bool padded = m_padMode == PAD_MODE_PKCS7 || m_padMode == PAD_MODE_ISO10126;
    if (!padded && length % BLOCK_SIZE != 0)
        throw lang::Exception(lang::Format(
            "Encryption with PadMode = PAD_MODE_NOPAD requires input size to be multiple of BLOCK_SIZE"));

    const size_t whole = length / BLOCK_SIZE;
    // Padding is 1 to 16 bytes: 20 bytes of input get 12, making 32, and 16 bytes get a full extra
    // block, also making 32. Without the extra block, decrypt could not tell text from padding.
    const size_t pad = padded ? BLOCK_SIZE - length % BLOCK_SIZE : 0;
    const size_t total = length + pad;

    // The last block, holding the remaining input and the padding.
    uint8_t last[BLOCK_SIZE];
    if (padded)
    {
        const size_t rest = length % BLOCK_SIZE;
        std::memcpy(last, in + whole * BLOCK_SIZE, rest);
        if (m_padMode == PAD_MODE_PKCS7)
        {
            // Each padding byte holds the count, so 20 bytes of input end in twelve bytes of value
            // 12.
            std::memset(last + rest, static_cast<int>(pad), pad);
        }
        else
        {
            std::call_once(g_paddingRandomOnce, startPaddingRandom);
            // Stops one short of the end, because the last byte must hold the count that decrypt
            // reads.
            for (size_t i = rest; i + 1 < BLOCK_SIZE; ++i)
                last[i] = static_cast<uint8_t>(std::rand() % 255);
            last[BLOCK_SIZE - 1] = static_cast<uint8_t>(pad);
        }
    }

    out.resize(total);
    expandEncryptKey(m_key.data());
    uint8_t chain[BLOCK_SIZE] = {};
    uint8_t* dst = out.data();
    // Leaves its last ciphertext block in chain, from which the padded block continues. Input
    // shorter than 16 bytes has no whole blocks, and chain passes through unchanged.
    encryptRun(m_rounds, m_roundKeys, in, dst, whole, chain, true);
    if (padded)
        encryptRun(m_rounds, m_roundKeys, last, dst + whole * BLOCK_SIZE, 1, chain, true);
    secureZero(last, sizeof(last));
    if (!aliased.empty())
        secureZero(aliased.data(), aliased.size());
}

// Reverses encrypt. A length that is not a multiple of 16 returns false before out is touched,
// whereas encrypt throws for bad input in its unpadded mode. Empty input counts as success and
// also leaves out alone.
bool AesCipher::decrypt(const uint8_t* in, size_t length, std::vector<uint8_t>& out)
{
    if (length == 0)
        return true;
    if (length % BLOCK_SIZE != 0)
        return false;
    expandDecryptKey(m_key.data());
    uint8_t chain[BLOCK_SIZE] = {};
    // True when the two ranges share bytes but do not start together. Writing then could destroy
    // ciphertext that has not been read yet.
    if (!out.empty() && in < out.data() + out.size() && out.data() < in + length && in != out.data())
    {
        // A partial overlap: decipher into a separate buffer first, as resizing the output may move it.
        std::vector<uint8_t> plain(length);
        decryptRun(m_rounds, m_roundKeys, in, plain.data(), length / BLOCK_SIZE, chain, true);
        out.swap(plain);
        // After the swap this vector holds the old contents of out, which are erased before it is
        // freed.
        secureZero(plain.data(), plain.size());
    }
    else
    {
        // Straight into the output (the runs allow in == out). Plain text the output held beyond the
        // new length is overwritten before the output shrinks over it.
        if (out.size() > length)
            secureZero(out.data() + length, out.size() - length);
        out.resize(length);
        decryptRun(m_rounds, m_roundKeys, in, out.data(), length / BLOCK_SIZE, chain, true);
    }
    if (m_padMode != PAD_MODE_PKCS7 && m_padMode != PAD_MODE_ISO10126)
        return true;
    // Both padding modes keep the count in the last byte, so one test serves them. When it is
    // above 16 the call fails with the full deciphered text still in out.
    const uint8_t p = out.back();
    if (p > BLOCK_SIZE)
        return false;
    // Undoes the growth made by encrypt: of 32 bytes ending in 12, the first 20 remain.
    out.resize(out.size() - p);
    return true;
}
