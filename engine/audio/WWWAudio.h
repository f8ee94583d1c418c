#pragma once
// The adapter through which an audio clip reads a web download while it arrives. It holds one reference
// on the download. The kit's stream and file threads read between LockPartialData and UnlockPartialData
// while the connection's threads append, so the adapter keeps, under its own lock, a view of the bytes
// received so far that does not change while locked: a copy of the partial body while the transfer runs,
// the download's own (then final) buffer once it is done.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/audio/AudioStreamSource.h"

class WWW;

class WWWAudio : public IWWWStream
{
public:
    // Takes one reference on the download.
    explicit WWWAudio(WWW& download);
    // Detaches the clip from the download and drops the reference.
    ~WWWAudio() override;
    WWWAudio(const WWWAudio&) = delete;
    WWWAudio& operator=(const WWWAudio&) = delete;

    bool IsDone() const override;
    void LockPartialData() override;
    void UnlockPartialData() override;
    uint32_t GetExpectedSize() const override;
    const uint8_t* GetData() const override;
    size_t GetReceivedSize() const override;

    WWW& GetDownload() const { return m_Download; }

private:
    // Brings the view up to date with the download; only at the outermost lock level, so that a view
    // handed out under the lock stays valid until the matching unlock.
    void Refresh() const;

    WWW& m_Download;
    mutable std::recursive_mutex m_Mutex;
    mutable int m_LockDepth = 0;
    mutable std::string m_Partial; // the bytes received so far while the transfer runs
    mutable const uint8_t* m_Data = nullptr;
    mutable size_t m_Size = 0;
    mutable bool m_Done = false;
    mutable uint64_t m_AnnouncedLength = 0; // the response's announced body length, 0 when unknown
};
