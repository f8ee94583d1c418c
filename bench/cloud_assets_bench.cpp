// The asset cache and storage codec against their bare parts, each pair on the same work:
//   Md5File_Ours / Md5File_Evp: the MD5 check of a 64 MiB cached file (read in 64 KiB blocks) against EVP
//     MD5 over the same file read in 1 MiB blocks. Goal <= 1.1.
//   SDKv2_Ours / SDKv2_Liblzma: encodeValue plus decodeValue of a 64 KiB value against liblzma's .lzma
//     encoder (level 5, 16 KiB dictionary) and decoder with OpenSSL's base64 both ways. Goal <= 1.2.
#include "Nimbrel/source/assets/AssetCache.h"
#include "Nimbrel/source/storage/StorageFormats.h"
#include "Vortel/modules/io/StorageRoots.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Fills the text by formula, so both sides of a pair get identical bytes on every run. Values lie
// between 32 and 128: index 0 gives 32 and index 1 gives 131 % 97 + 32 = 66. The i / 256 term
// shifts the sequence by one every 256 bytes, which breaks up the plain 97-byte repeat.
std::string pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = char((i * 131 + i / 256) % 97 + 32);
    return text;
}

// Kept at file level because an atexit handler takes no arguments and has to find the folder by
// itself.
std::string g_scratch;

void removeScratch()
{
    // The overload with an error code is used so that a failed removal does not throw out of an
    // exit handler, which would end the process through terminate.
    std::error_code ignored;
    std::filesystem::remove_all(g_scratch, ignored);
}

// A 64 MiB asset in a scratch application-data folder, made once and removed at exit.
const std::string& cachedAsset()
{
    // The initialiser runs on the first call only. What it returns is the asset's name, not its
    // path: fileMd5 takes the name as it is, while the EVP benchmark passes it through
    // absolutePath.
    static const std::string name = []
    {
        char templ[] = "/tmp/torvo-cloud-assets-XXXXXX";
        if (!::mkdtemp(templ))
            std::abort();
        // The name has to be stored before the handler that reads it is registered.
        g_scratch = templ;
        std::atexit(&removeScratch);
        // The root is set before absolutePath is asked for the file, and the folder is made before
        // fopen, which creates files but no directories.
        io::setAppDataRoot(templ);
        std::filesystem::create_directories(std::string(templ) + "/assets_service");
        std::FILE* file = std::fopen(hxn::assets::absolutePath("big.bin").c_str(), "wb");
        const std::string block = pattern(size_t(1) << 20);
        // Sixty-four blocks of 1 MiB make 67,108,864 bytes, the figure both MD5 benchmarks report
        // per iteration.
        for (int i = 0; i < 64; ++i)
            std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
        return std::string("big.bin");
    }();
    return name;
}

void Md5File_Ours(benchmark::State& state)
{
    const std::string& name = cachedAsset();
    for (auto _ : state)
        benchmark::DoNotOptimize(hxn::assets::fileMd5(name));
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(64) << 20));
}
BENCHMARK(Md5File_Ours)->Unit(benchmark::kMillisecond);

void Md5File_Evp(benchmark::State& state)
{
    const std::string path = hxn::assets::absolutePath(cachedAsset());
    // Buffer and digest context are set up once outside the loop; EVP_DigestInit_ex restarts the
    // context for each pass over the file.
    std::vector<char> block(size_t(1) << 20);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    for (auto _ : state)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        size_t read = 0;
        while ((read = std::fread(block.data(), 1, block.size(), file)) > 0)
            EVP_DigestUpdate(context, block.data(), read);
        EVP_DigestFinal_ex(context, digest, &size);
        std::fclose(file);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * (int64_t(64) << 20));
}
BENCHMARK(Md5File_Evp)->Unit(benchmark::kMillisecond);

void SDKv2_Ours(benchmark::State& state)
{
    const std::string value = pattern(65536);
    for (auto _ : state)
    {
        // The format name has to be the same for encoding and decoding, or the text would be read
        // as something it is not.
        const std::string encoded = hxn::storage::encodeValue(value, "SDKv2");
        benchmark::DoNotOptimize(hxn::storage::decodeValue(encoded, "SDKv2"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 65536);
}
BENCHMARK(SDKv2_Ours);

// Every started group of 3 bytes becomes 4 characters, and the extra byte holds the terminator
// that EVP_EncodeBlock writes. For 4 bytes the buffer is 9 long, the call returns 8, and the
// resize cuts the terminator off.
std::string base64(const std::string& bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    out.resize(size_t(written));
    return out;
}

// EVP_DecodeBlock does not take padding off its count: 8 characters that stand for 4 bytes come
// back as 6, the last two zero. The result can thus be up to two bytes longer than what was
// encoded.
std::string unbase64(const std::string& text)
{
    std::string out(text.size() / 4 * 3 + 1, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    out.resize(size_t(written));
    return out;
}

void SDKv2_Liblzma(benchmark::State& state)
{
    const std::string value = pattern(65536);
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 5);
    // Has to follow the preset call, which fills in the whole structure and would overwrite it.
    options.dict_size = 16384;
    // For 65,536 bytes this reserves 87,509, leaving room for input that grows when compressed.
    // Both buffers are allocated once and reused.
    std::string compressed(value.size() + value.size() / 3 + 128, '\0');
    std::string decoded(value.size() + 16, '\0');
    for (auto _ : state)
    {
        lzma_stream encoder = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&encoder, &options) != LZMA_OK)
        {
            state.SkipWithError("lzma_alone_encoder");
            break;
        }
        encoder.next_in = reinterpret_cast<const uint8_t*>(value.data());
        encoder.avail_in = value.size();
        encoder.next_out = reinterpret_cast<uint8_t*>(compressed.data());
        encoder.avail_out = compressed.size();
        // All the input and enough output space are given at once, so one call has to reach the
        // end of the stream. Any other result counts as a failure.
        if (lzma_code(&encoder, LZMA_FINISH) != LZMA_STREAM_END)
        {
            state.SkipWithError("encoding");
            lzma_end(&encoder);
            break;
        }
        // The buffer keeps its full size and may hold bytes from an earlier round, so the text is
        // made from the used part only: capacity minus what is left in avail_out.
        const std::string text = base64(compressed.substr(0, compressed.size() - encoder.avail_out));
        lzma_end(&encoder);

        const std::string container = unbase64(text);
        lzma_stream decoder = LZMA_STREAM_INIT;
        // The limit of UINT64_MAX means the decoder is never refused for its memory use.
        if (lzma_alone_decoder(&decoder, UINT64_MAX) != LZMA_OK)
        {
            state.SkipWithError("lzma_alone_decoder");
            break;
        }
        decoder.next_in = reinterpret_cast<const uint8_t*>(container.data());
        decoder.avail_in = container.size();
        decoder.next_out = reinterpret_cast<uint8_t*>(decoded.data());
        decoder.avail_out = decoded.size();
        // The result is kept so that lzma_end can release the decoder before either way out. Zero
        // bytes left over from the base64 step do no harm, since decoding stops at the stream's
        // own end.
        const lzma_ret decodedResult = lzma_code(&decoder, LZMA_FINISH);
        lzma_end(&decoder);
        if (decodedResult != LZMA_STREAM_END)
        {
            state.SkipWithError("decoding");
            break;
        }
        benchmark::DoNotOptimize(decoded.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 65536);
}
BENCHMARK(SDKv2_Liblzma);

} // namespace

BENCHMARK_MAIN();
