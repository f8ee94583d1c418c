#pragma once
// The download a clip reads its sound data from while it arrives. Implementations hand out the bytes
// received so far; the kit's stream and file threads read them between LockPartialData and
// UnlockPartialData while the network side appends, so an implementation whose buffer can move must
// hold its lock for that span.
#include <cstddef>
#include <cstdint>

class IWWWStream
{
public:
    virtual ~IWWWStream() = default;
    virtual bool IsDone() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual uint32_t GetExpectedSize() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetReceivedSize() const = 0;
};

// A movie whose audio track feeds a clip: its decoder hands the clip the track's bytes (16-bit PCM, one
// channel, 22050 Hz) with AudioClip::QueueAudioData while the movie plays.
class IMovieAudioSource
{
public:
    virtual ~IMovieAudioSource() = default;
};

// The whole size a download will have, estimated from what has arrived: received / progress. A progress
// that is not above 0 or not finite gives the received size; the result saturates at the 32-bit range.
uint32_t EstimateDownloadSize(size_t received, float progress);
