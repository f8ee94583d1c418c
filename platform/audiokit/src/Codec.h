// The kit's compressed codecs: Ogg Vorbis (libvorbisfile) and MPEG audio (libmpg123), read through the
// kit's file callbacks or from bytes in memory, decoded to interleaved floats. Also the detection of a
// sound's type from its first bytes.
#pragma once

#include "platform/audiokit/AudioKit.h"

#include <cstddef>
#include <cstdint>

namespace audiokit
{

// The bytes of one sound: a slice [base, base + length) of a file read through the file callbacks, or
// bytes in memory. Positions are relative to the start of the slice.
struct ByteSource
{
    const unsigned char* memory = nullptr; // bytes in memory (then no callbacks)
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    void* handle = nullptr;
    void* user = nullptr;
    uint64_t base = 0;
    uint64_t length = 0;
    uint64_t pos = 0;
    // The last read found fewer bytes than are due: the file is still arriving (a read answering
    // FMOD_ERR_NOTREADY, or a short read before the slice's end).
    bool starved = false;
    bool failed = false; // a read or seek answered an error

    bool seekable() const { return memory || seek; }
    // Whether the whole slice can be reached now: false for a file still arriving (its end cannot be
    // sought yet). Leaves the position at the start; false as well when that fails.
    bool reachesEnd();
    std::size_t readBytes(void* dst, std::size_t n);
    bool seekTo(uint64_t to);
};

// One opened compressed sound.
class Decoder
{
public:
    virtual ~Decoder() = default;
    // Decodes up to `maxFrames` interleaved frames into `out`. FMOD_OK with *got = 0 is the end;
    // FMOD_ERR_NOTREADY means the bytes have not arrived yet (a later call goes on); FMOD_ERR_FORMAT and
    // FMOD_ERR_FILE_BAD end the sound where it stands.
    virtual FMOD_RESULT read(float* out, unsigned maxFrames, unsigned* got) = 0;
    // Moves to a frame of the sound; false when the source cannot seek or the frame lies beyond it.
    virtual bool seek(uint64_t frame) = 0;

    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0; // the length its headers give, 0 when unknown
    ByteSource source;
};

// The type the first bytes show: FMOD_SOUND_TYPE_WAV, _OGGVORBIS, _MPEG or _UNKNOWN.
FMOD_SOUND_TYPE detectType(const unsigned char* head, std::size_t size);

// True for the types this kit refuses with FMOD_ERR_FORMAT whatever the bytes: sample banks and
// tracker modules.
bool refusedType(FMOD_SOUND_TYPE type);

// Opens `source` (copied into the decoder) as `type` (Ogg Vorbis or MPEG). Answers FMOD_ERR_FORMAT for
// bytes that are not such a sound or describe 0 or more than 8 channels or rate 0, FMOD_ERR_MEMORY, or
// FMOD_ERR_NOTREADY when the headers have not arrived yet.
FMOD_RESULT openDecoder(FMOD_SOUND_TYPE type, const ByteSource& source, FMOD_MODE mode, Decoder** out);
void closeDecoder(Decoder* decoder);

// Decodes the whole sound into a kit sample block of interleaved floats (`*frames` frames).
FMOD_RESULT decodeAll(Decoder* decoder, float** data, unsigned* frames);

} // namespace audiokit
