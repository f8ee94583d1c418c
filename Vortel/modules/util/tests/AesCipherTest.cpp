/*
 * Checks AesContext block by block and AesCipher with its padding modes, using published vectors
 * and OpenSSL as references. fromHex and sequence make repeatable keys and texts, opensslCbc
 * computes the expected ciphertext, and messageOf turns a thrown lang::Exception into text that
 * can be compared. onEachPath repeats a body with the AES instructions switched off and then on, a
 * static setting of AesContext that it leaves switched on. Where the padding itself is under test,
 * a second cipher with the same key and PAD_MODE_NOPAD exposes or builds the last block.
 */
#include "Vortel/modules/util/AesCipher.h"

#include "Vortel/modules/lang/Exception.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// Reads two digits per byte and drops an odd last digit, so "abc" gives the single byte 0xAB.
// Writing the bound as i + 1 < size() also keeps an empty string from wrapping the unsigned size.
Bytes fromHex(const std::string& hex)
{
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Byte i is start + step * i modulo 256: sequence(32, 200, 3) runs 200, 203 up to 254 at index 18
// and goes on with 1.
Bytes sequence(size_t n, uint8_t start = 0, uint8_t step = 1)
{
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(start + step * i);
    return out;
}

// CBC with a zero vector through OpenSSL, standard (PKCS#7) padding or none.
Bytes opensslCbc(const Bytes& key, const Bytes& in, bool encrypt, bool pad)
{
    // Any size other than 16 or 24 selects AES-256, which reads 32 key bytes, so callers must pass
    // a key of 16, 24 or 32 bytes.
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                               : key.size() == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv, encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    // Padding adds at most one block of 16 bytes, so 32 spare bytes are enough; the resize below
    // cuts the buffer to what was really written.
    Bytes out(in.size() + 32);
    int n = 0, m = 0;
    EVP_CipherUpdate(ctx, out.data(), &n, in.data(), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx, out.data() + n, &m);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n + m));
    return out;
}

// Only lang::Exception is caught; another exception type leaves the helper and fails the test.
// When nothing is thrown, the placeholder text makes the caller's comparison fail with a readable
// message.
std::string messageOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const lang::Exception& e)
    {
        return e.what();
    }
    return "(no exception)";
}

// Runs a body once on the table path and, where the CPU has them, once on its AES instructions.
void onEachPath(const std::function<void(const char* path)>& body)
{
    // The switch has to come before the body, which sets up its own contexts and ciphers. A failed
    // ASSERT in a body returns from that lambda only, so the instructions are still allowed again
    // afterwards.
    AesContext::setAesInstructionsAllowed(false);
    body("tables");
    AesContext::setAesInstructionsAllowed(true);
    if (AesContext::usesAesInstructions())
        body("instructions");
}

TEST(AesContext, Fips197AppendixCVectorsBothDirections)
{
    onEachPath(
        [](const char* path)
        {
            struct Case
            {
                int keyBits;
                const char* cipher;
                int rounds;
            };
            // The round count is the key length in words plus 6: 128 bits are 4 words and give 10
            // rounds, 256 bits are 8 words and give 14.
            const Case cases[] = {
                {128, "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
                {192, "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
                {256, "8ea2b7ca516745bfeafc49904b496089", 14},
            };
            const Bytes plain = fromHex("00112233445566778899aabbccddeeff");
            for (const Case& c : cases)
            {
                // Counting up from zero gives the key of the published example: 00 01 02 and so
                // on, up to 0f, 17 or 1f.
                const Bytes key = sequence(static_cast<size_t>(c.keyBits / 8));
                AesContext ctx;
                ctx.setup(c.keyBits, 128);
                EXPECT_EQ(ctx.rounds(), c.rounds);
                EXPECT_EQ(ctx.blockWords(), 4);
                EXPECT_EQ(ctx.keyWords(), c.keyBits / 32);

                uint8_t out[16];
                ctx.expandEncryptKey(key.data());
                ctx.encryptBlock(plain.data(), out);
                EXPECT_EQ(Bytes(out, out + 16), fromHex(c.cipher)) << c.keyBits << " " << path;

                uint8_t back[16];
                // The same context is keyed again for the other direction; decryptBlock needs the
                // decrypt schedule, not the one left by expandEncryptKey.
                ctx.expandDecryptKey(key.data());
                ctx.decryptBlock(out, back);
                EXPECT_EQ(Bytes(back, back + 16), plain) << c.keyBits << " " << path;
            }
        });
}

TEST(AesContext, SetupRejectsOtherSizes)
{
    AesContext ctx;
    ctx.setup(128, 128);
    // The valid setup before this one makes the zeros meaningful: a refused size must clear the
    // earlier values, not just leave a new context empty.
    ctx.setup(160, 128);
    EXPECT_EQ(ctx.rounds(), 0);
    EXPECT_EQ(ctx.keyWords(), 0);
    EXPECT_EQ(ctx.blockWords(), 0);
    ctx.setup(128, 64);
    EXPECT_EQ(ctx.rounds(), 0);
}

TEST(AesContext, EcbAndCbcBlockRuns)
{
    const Bytes key = sequence(32, 9, 5);
    const Bytes plain = sequence(64, 1, 3);
    AesContext ctx;
    ctx.setup(256, 128);
    ctx.expandEncryptKey(key.data());
    Bytes cbc(64), ecb(64);
    ctx.encryptBlocks(plain.data(), cbc.data(), 4, AesContext::MODE_CBC);
    ctx.encryptBlocks(plain.data(), ecb.data(), 4, AesContext::MODE_ECB);
    EXPECT_EQ(cbc, opensslCbc(key, plain, true, false));
    EXPECT_TRUE(std::equal(cbc.begin(), cbc.begin() + 16, ecb.begin())); // first block: zero vector
    // From the second block on, CBC mixes in the previous ciphertext block while ECB does not, so
    // the outputs must part there.
    EXPECT_NE(cbc, ecb);

    // The 0xAA fill makes any write by the refused call visible.
    Bytes untouched(64, 0xAA);
    ctx.encryptBlocks(plain.data(), untouched.data(), 4, 2); // unknown mode does nothing
    EXPECT_EQ(untouched, Bytes(64, 0xAA));

    ctx.expandDecryptKey(key.data());
    Bytes back(64);
    ctx.decryptBlocks(cbc.data(), back.data(), 4, AesContext::MODE_CBC);
    EXPECT_EQ(back, plain);
    ctx.decryptBlocks(ecb.data(), back.data(), 4, AesContext::MODE_ECB);
    EXPECT_EQ(back, plain);
}

TEST(AesCipher, Pkcs7MatchesOpensslForAllKeySizesAndLengths)
{
    for (size_t keyLength : {16u, 24u, 32u})
    {
        const Bytes key = sequence(keyLength, 0x31, 7);
        auto cipher = AesCipher::create(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
        // Lengths 1 to 70 meet every remainder modulo 16 and give one to five output blocks; 16
        // gives (16 / 16 + 1) * 16 = 32 bytes. Zero is left out because AesCipher writes nothing
        // for empty input, while OpenSSL would give a whole padding block.
        for (size_t length = 1; length <= 70; ++length)
        {
            const Bytes plain = sequence(length, static_cast<uint8_t>(length), 11);
            Bytes out;
            cipher->encrypt(plain, out);
            ASSERT_EQ(out, opensslCbc(key, plain, true, true)) << keyLength << "/" << length;
            ASSERT_EQ(out.size(), (length / 16 + 1) * 16);
            Bytes back;
            ASSERT_TRUE(cipher->decrypt(out, back));
            ASSERT_EQ(back, plain);
        }
    }
}

// Runs long enough to cross the instruction path's groups of eight blocks, into a fresh buffer, into a
// reused larger one and in place, on both paths and with every key size.
TEST(AesCipher, LongRunsMatchOpensslOnEachPath)
{
    onEachPath(
        [](const char* path)
        {
            for (size_t keyLength : {16u, 24u, 32u})
            {
                const Bytes key = sequence(keyLength, 0x47, 3);
                auto cipher =
                    AesCipher::create(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
                // Starts larger than any result and filled with 0xEE, so decrypt must shrink it to
                // the exact text length; later rounds reuse it at the size the previous one left.
                Bytes reused(4096, 0xEE);
                // With padding these make 8, 9, 9, 9, 18, 65 and 63 blocks, so there are runs of
                // exactly one group of eight, runs just past a group and runs with a remainder of
                // seven.
                for (size_t length : {127u, 128u, 129u, 143u, 16u * 17 + 5, 16u * 64, 1000u})
                {
                    const Bytes plain = sequence(length, static_cast<uint8_t>(length), 13);
                    const Bytes expected = opensslCbc(key, plain, true, true);
                    Bytes out;
                    cipher->encrypt(plain, out);
                    ASSERT_EQ(out, expected) << path << " " << keyLength << "/" << length;
                    ASSERT_TRUE(cipher->decrypt(out, reused)) << path << " " << length;
                    ASSERT_EQ(reused, plain) << path << " " << keyLength << "/" << length;
                    // Source and target are the same memory. CBC needs each ciphertext block again
                    // to recover the block after it, so it must not be lost when the plain text
                    // overwrites it.
                    Bytes buffer = expected;
                    ASSERT_TRUE(cipher->decrypt(buffer.data(), buffer.size(), buffer));
                    ASSERT_EQ(buffer, plain) << path << " in place " << keyLength << "/" << length;
                    // The input starts one block into the output vector, so plain block i lands
                    // where ciphertext block i - 1 lay, which is the very block that CBC mixes
                    // into it.
                    Bytes shifted(16, 0x5A);
                    shifted.insert(shifted.end(), expected.begin(), expected.end());
                    ASSERT_TRUE(cipher->decrypt(shifted.data() + 16, expected.size(), shifted));
                    ASSERT_EQ(shifted, plain) << path << " overlapping " << keyLength << "/" << length;
                }
            }
        });
}

TEST(AesCipher, FullBlockGainsAPaddingBlock)
{
    const Bytes key = sequence(16);
    auto cipher = AesCipher::create(key, AesCipher::KEY_LENGTH_128, AesCipher::PAD_MODE_PKCS7);
    const Bytes plain = sequence(16, 100);
    Bytes out;
    cipher->encrypt(plain, out);
    ASSERT_EQ(out.size(), 32u);
    // The second block is sixteen bytes of 16 chained to the first ciphertext block.
    Bytes withPad = plain;
    // The padding is written out by hand and OpenSSL's own is turned off, so the expected bytes do
    // not depend on another padding routine.
    withPad.insert(withPad.end(), 16, 16);
    EXPECT_EQ(out, opensslCbc(key, withPad, true, false));

    // Five bytes are filled up with eleven bytes of value 11, which makes one block.
    Bytes five;
    cipher->encrypt(sequence(5), five);
    EXPECT_EQ(five.size(), 16u);
    Bytes back;
    EXPECT_TRUE(cipher->decrypt(five, back));
    EXPECT_EQ(back, sequence(5));
}

TEST(AesCipher, Iso10126RandomFillerThenCount)
{
    const Bytes key = sequence(32, 200, 3);
    auto iso = AesCipher::create(key, AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_ISO10126);
    auto raw = AesCipher::create(key, AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_NOPAD);
    auto pkcs = AesCipher::create(key, AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_PKCS7);
    const Bytes plain = sequence(37, 5);

    std::srand(1);
    Bytes a, b;
    iso->encrypt(plain, a);
    iso->encrypt(plain, b);
    ASSERT_EQ(a.size(), 48u);
    ASSERT_EQ(b.size(), 48u);
    // The 37 bytes fill two blocks and put 5 bytes in the third, followed by 10 filler bytes and
    // the count 11. Equal key, vector and text make the first 32 ciphertext bytes equal.
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 32, b.begin())); // only the last block may differ
    EXPECT_NE(a, b);

    for (const Bytes* c : {&a, &b})
    {
        Bytes padded;
        // Deciphering without a pad mode keeps the filler and the count, which the padded modes
        // strip.
        ASSERT_TRUE(raw->decrypt(*c, padded));
        ASSERT_EQ(padded.size(), 48u);
        EXPECT_EQ(padded.back(), 11); // 16 - 37 % 16
        // Covers the ten filler bytes at 37 to 46, whose values must stay below 255; byte 47 is
        // the count checked above.
        for (size_t i = 37; i + 1 < 48; ++i)
            EXPECT_LT(padded[i], 255);
        Bytes back;
        ASSERT_TRUE(iso->decrypt(*c, back));
        EXPECT_EQ(back, plain);
        ASSERT_TRUE(pkcs->decrypt(*c, back)); // the filler is not checked
        EXPECT_EQ(back, plain);
    }
}

// Each process pads with its own filler: the same text enciphered in two fresh processes (re-run test
// programs) ends in different last blocks. The folder for their outputs is passed on in the environment.
TEST(AesCipher, Iso10126FillerDiffersBetweenProcesses)
{
    // In this style the child process starts the test program afresh and runs this test from the
    // top up to its own EXPECT_EXIT, so it does not inherit the parent's memory or random state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const kFolderVariable = "VORTEL_AES_FILLER_DIR";
    std::string folder;
    // A child finds the variable set and uses the parent's folder; without it, each child would
    // create a folder that the parent never reads.
    if (const char* inherited = std::getenv(kFolderVariable))
    {
        folder = inherited;
    }
    else
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/vortel-aes-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        folder = templ;
        ::setenv(kFolderVariable, templ, 1);
    }
    const Bytes key = sequence(32, 7, 5);
    const Bytes plain = sequence(20, 1);
    for (int run = 0; run < 2; ++run)
    {
        const std::string path = folder + "/" + std::to_string(run);
        // The block runs in the child, whose variables are lost when it ends, so the ciphertext
        // comes back through a file. The stream is tested after close, which flushes it, so exit
        // code 0 also means that the write succeeded.
        EXPECT_EXIT(
            {
                auto iso = AesCipher::create(key, AesCipher::KEY_LENGTH_256, AesCipher::PAD_MODE_ISO10126);
                Bytes cipher;
                iso->encrypt(plain, cipher);
                std::ofstream out(path, std::ios::binary);
                out.write(reinterpret_cast<const char*>(cipher.data()),
                          static_cast<std::streamsize>(cipher.size()));
                out.close();
                std::exit(out ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
    ::unsetenv(kFolderVariable);
    auto readAll = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const Bytes first = readAll(folder + "/0");
    const Bytes second = readAll(folder + "/1");
    // Removed before the assertions, since a failed ASSERT returns at once and would leave the
    // folder behind. A file that could not be opened reads as empty and fails the size check.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(first.size(), 32u);
    ASSERT_EQ(second.size(), 32u);
    // Of the 20 bytes, 16 fill the first block, which must match. The second holds the other 4,
    // then 11 filler bytes and the count 12.
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 16, second.begin()));
    EXPECT_NE(first, second);
}

TEST(AesCipher, NoPadModeAndBadInputs)
{
    const Bytes key = sequence(24, 77);
    auto raw = AesCipher::create(key, AesCipher::KEY_LENGTH_192, AesCipher::PAD_MODE_NOPAD);
    // The two directions refuse a partial block differently: encrypt throws, while decrypt returns
    // false and leaves the output as it was.
    EXPECT_EQ(messageOf(
                  [&]
                  {
                      Bytes out;
                      raw->encrypt(sequence(20), out);
                  }),
              "Encryption with PadMode = PAD_MODE_NOPAD requires input size to be multiple of BLOCK_SIZE");
    Bytes out = {1, 2, 3};
    EXPECT_FALSE(raw->decrypt(sequence(20), out));
    EXPECT_EQ(out, (Bytes{1, 2, 3}));

    Bytes exact;
    raw->encrypt(sequence(32), exact);
    EXPECT_EQ(exact, opensslCbc(key, sequence(32), true, false));

    // A block whose last deciphered byte is 17 is rejected by the padded modes.
    Bytes block = sequence(16);
    block[15] = 17;
    Bytes enciphered;
    // Without a pad mode the block is enciphered as it stands, which lets the test choose the last
    // byte that the PKCS#7 cipher, using the same key, then takes for a pad count.
    raw->encrypt(block, enciphered);
    auto pkcs = AesCipher::create(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
    Bytes plain;
    EXPECT_FALSE(pkcs->decrypt(enciphered, plain));
    // A last byte of 0 removes nothing.
    block[15] = 0;
    raw->encrypt(block, enciphered);
    EXPECT_TRUE(pkcs->decrypt(enciphered, plain));
    EXPECT_EQ(plain, block);
}

// Empty input counts as success in decrypt, so a caller that reuses a buffer still finds its old
// content there. The registry's decryptChecked passes a new vector, which stays empty and becomes
// Null.
TEST(AesCipher, EmptyInputLeavesOutputAlone)
{
    auto cipher = AesCipher::create(sequence(16), AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
    Bytes out = {9, 9};
    cipher->encrypt(Bytes{}, out);
    EXPECT_EQ(out, (Bytes{9, 9}));
    EXPECT_TRUE(cipher->decrypt(Bytes{}, out));
    EXPECT_EQ(out, (Bytes{9, 9}));
}

TEST(AesCipher, InPlaceUseOfOneBuffer)
{
    const Bytes key = sequence(16, 3);
    auto cipher = AesCipher::create(key, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_PKCS7);
    const Bytes plain = sequence(40, 1);
    Bytes buffer = plain;
    // The vector must grow from 40 to 48 bytes while the input pointer points into it; if it were
    // reallocated before the input had been read, that pointer would dangle.
    cipher->encrypt(buffer.data(), buffer.size(), buffer);
    EXPECT_EQ(buffer, opensslCbc(key, plain, true, true));
    EXPECT_TRUE(cipher->decrypt(buffer.data(), buffer.size(), buffer));
    EXPECT_EQ(buffer, plain);
}

TEST(AesCipher, KeyLengthErrors)
{
    struct Case
    {
        size_t keyLength;
        int keyLengthBits;
        const char* message;
    };
    // The first two rows let the key's own size decide, the next two ask for a size that the key
    // does not have. The last two pair a valid 16-byte key with an unknown selector, so only the
    // selector can cause the error.
    const Case cases[] = {
        {20, AesCipher::KEY_LENGTH_FROM_KEY, "Key length (20) is not either 16, 24 or 32 octets"},
        {0, AesCipher::KEY_LENGTH_FROM_KEY, "Key length (0) is not either 16, 24 or 32 octets"},
        {16, AesCipher::KEY_LENGTH_256, "Invalid key length for decrypter: 16, expected: 32"},
        {32, AesCipher::KEY_LENGTH_128, "Invalid key length for decrypter: 32, expected: 16"},
        {16, 4, "Unexpected KeyLengthBits value"},
        {16, -1, "Unexpected KeyLengthBits value"},
    };
    for (const Case& c : cases)
    {
        const Bytes key = sequence(c.keyLength);
        EXPECT_EQ(messageOf([&] { AesCipher::create(key, c.keyLengthBits, AesCipher::PAD_MODE_PKCS7); }),
                  c.message);
    }
}

TEST(AesCipher, UnknownPadModeStaysInsideItsBuffers)
{
    // create accepts an unknown pad mode and keeps it. Whole blocks then pass through without
    // padding: 32 bytes stay 32, and the last text byte, 31, is not taken for a pad count, which
    // would be refused as greater than 16.
    auto cipher = AesCipher::create(sequence(16), AesCipher::KEY_LENGTH_FROM_KEY, 9);
    EXPECT_EQ(cipher->padMode(), 9);
    Bytes out;
    cipher->encrypt(sequence(32), out);
    EXPECT_EQ(out.size(), 32u);
    Bytes back;
    EXPECT_TRUE(cipher->decrypt(out, back));
    EXPECT_EQ(back, sequence(32));
}

} // namespace
