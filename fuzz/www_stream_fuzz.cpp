// Outside bytes arriving at a download in chunks of pseudo-random sizes (the first byte seeds them): the
// download judges the archive signature once enough has arrived and streams an archive into a bundle
// load. Nothing may crash or leak, a streamed download hands every byte to its load exactly once, and
// each download is done after the frame's pass that follows its end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/WWW.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "fuzz/EngineObjects.h"

namespace
{
constexpr size_t kMaxInput = 1 << 20;

class ChunkedDownload : public WWW
{
public:
    ChunkedDownload() : WWW(false, Hash128(), 0) {}
    const std::string& GetUrl() const override { return m_Url; }
    bool IsTransferDone() const override { return m_Done; }
    void Finish()
    {
        OnDownloadFinished();
        m_Done = true;
    }

private:
    std::string m_Url = "http://127.0.0.1/fuzz.bundle";
    bool m_Done = false;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartEngineObjects({RegisterAssetBundleClassCallbacks});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return 0;
    uint32_t state = data[0] * 2654435761u + 1;
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    ChunkedDownload* download = new ChunkedDownload();
    for (size_t at = 0; at < length;)
    {
        state = state * 1103515245u + 12345u;
        // Mostly small chunks (curl's chunking varies), now and then a large one.
        const size_t step = (state >> 16) % 8 == 0 ? (state >> 8) % 65536 + 1 : (state >> 16) % 23 + 1;
        const size_t n = std::min(step, length - at);
        download->OnBytesReceived(bytes + at, n);
        at += n;
    }
    download->Finish();
    if (StreamedBundleLoad* handler = download->GetStreamedBundle())
    {
        if (handler->GetBytesFed() != length || !handler->IsFinished())
            __builtin_trap();
    }
    // After the frame's pass every ended download is done, streamed or not.
    UpdatePendingStreamedBundles();
    if (!download->IsDone())
        __builtin_trap();
    download->Release();
    return 0;
}
