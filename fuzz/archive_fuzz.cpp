// The archive header, block table and directory readers and the decompressors, fed outside bytes.
// The first byte picks the target: 0-3 a whole archive through the storage reader, 4 the LZ4 decoder,
// 5 the LZMA one-call decoder, 6 the LZMA stream decoder in small steps, 7 the stream converter fed in
// small steps, recompressing into an LZ4 archive in memory.
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/files/FileSystemEntry.h"
#include "engine/files/MemoryFile.h"
#include "engine/files/archive/ArchiveStorageConverter.h"
#include "engine/files/archive/ArchiveStorageReader.h"
#include "engine/files/archive/Compression.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "fuzz/QuietLog.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr size_t kMaxInput = 1 << 20;

struct Span
{
    uint8_t* bytes;
    size_t length;
    uint8_t* data() const { return bytes; }
    size_t size() const { return length; }
};
constexpr uint64_t kMaxBlockBytes = 1 << 24;

void FuzzArchive(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> copy(data, data + size);
    FileSystemEntry entry = CreateMemoryEntry(kMemTempAlloc, kFileOpenRead, copy.data(), copy.size(), false);
    ArchiveStorageReader* reader = LabeledNew<ArchiveStorageReader>(kMemFile);
    if (reader->Open(entry, 0) == 0)
    {
        bool small = true;
        for (const ArchiveBlock& block : reader->GetBlockTable().blocks)
            if (!block.IsStreamed() && block.uncompressedSize > kMaxBlockBytes)
                small = false;
        if (small)
        {
            std::vector<uint8_t> out(0x10000);
            const uint64_t total = std::min<uint64_t>(reader->GetDataSize(), 1 << 24);
            for (uint64_t offset = 0; offset < total; offset += out.size())
            {
                uint64_t got = 0;
                if (!reader->Read(offset, out.size(), out.data(), &got) || got == 0)
                    break;
            }
        }
        reader->CloseFile();
    }
    reader->Release();
}

class FuzzListener : public IArchiveStorageConverterListener
{
public:
    bool OnArchiveHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        // Outputs are kept small: a stream that claims more is refused.
        if (converter.GetExpectedOutputSize() > (64u << 20))
            return false;
        return converter.OpenOutput("mem:/fuzz_out.torvo3d", 2, 0x20000);
    }
    bool OnArchiveDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

void FuzzConverter(const uint8_t* data, size_t size)
{
    static bool created = []
    {
        FileSystem::Create();
        GetFileSystem()->GetMemoryFileSystem();
        return true;
    }();
    (void)created;
    FuzzListener listener;
    {
        ArchiveStorageConverter converter(&listener, false);
        size_t at = 0;
        int result = 0;
        while (at < size && result >= 0)
        {
            const size_t step = std::min<size_t>(size - at, 1 + (size_t)data[at] * 64);
            result = converter.Feed(data + at, step);
            at += step;
        }
        if (result >= 0)
            converter.Finish(nullptr);
    }
    DeletePath("mem:/fuzz_out.torvo3d", false);
}

void FuzzDecompressor(uint32_t type, bool stream, const uint8_t* data, size_t size)
{
    IDecompressor* d = CreateDecompressor(type, kMemFile);
    // Left unfilled: zeroing a quarter megabyte for every input would cost more than decoding it.
    constexpr size_t kOutSize = 1 << 18;
    const std::unique_ptr<uint8_t[]> outBytes(new uint8_t[kOutSize]);
    const Span out{outBytes.get(), kOutSize};
    if (!stream)
    {
        uint64_t inSize = size, outSize = out.size();
        d->Decompress(data, &inSize, out.data(), &outSize);
    }
    else
    {
        void* state = nullptr;
        d->CreateStream(&state);
        size_t fed = 0;
        std::vector<uint8_t> pending;
        uint64_t produced = 0;
        while (fed < size && produced < out.size())
        {
            const size_t step = std::min<size_t>(size - fed, 1 + data[fed] % 64);
            pending.insert(pending.end(), data + fed, data + fed + step);
            fed += step;
            uint64_t inSize = pending.size(), outSize = out.size() - produced;
            if (!d->DecompressStream(state, pending.data(), &inSize, out.data() + produced, &outSize,
                                     fed == size))
            {
                if (pending.size() >= 5)
                    break;
                continue;
            }
            pending.erase(pending.begin(), pending.begin() + (ptrdiff_t)inSize);
            produced += outSize;
        }
        d->DestroyStream(state);
    }
    DestroyDecompressor(d, kMemFile);
}
} // namespace

// The engine's own start-up of memory: without it every allocation is served by the fallback heap,
// which builds and zeroes a fresh pool for each input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietEngineLog();
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    const uint8_t mode = data[0] % 8;
    if (mode < 4)
        FuzzArchive(data + 1, size - 1);
    else if (mode == 7)
        FuzzConverter(data + 1, size - 1);
    else if (mode == 4)
        FuzzDecompressor(2, false, data + 1, size - 1);
    else if (mode == 5)
        FuzzDecompressor(1, false, data + 1, size - 1);
    else
        FuzzDecompressor(1, true, data + 1, size - 1);
    return 0;
}
