#pragma once
// Shared by the audio reader targets: open outside bytes as a clip of one type and read it through.
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz
{

constexpr size_t kMaxAudioInput = 1024 * 1024;

// Reads the whole clip in blocks of odd sizes; the cursor must stay inside the data when its size is known.
inline void readClipThrough(const uint8_t* data, size_t size, int type)
{
    lang::Ptr<io::InputStream> s(
        new io::ByteArrayInputStream(std::vector<uint8_t>(data, data + size), "fuzz"));
    try
    {
        lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(s, type));
        audio::AudioClipCursor cursor;
        std::vector<uint8_t> block(4099);
        // Bounded: a decoded stream can be much longer than its bytes.
        for (int i = 0; i < 4096; ++i)
        {
            const int n = clip->read(block.data(), int(block.size()) - (i % 7), cursor);
            if (n < 0 || n > int(block.size()))
                std::abort();
            if (clip->getDataSize() >= 0 && cursor.position > clip->getDataSize())
                std::abort();
            if (n == 0)
                break;
        }
        audio::AudioClipCursor again;
        clip->read(block.data(), 64, again);
    }
    catch (const lang::Exception&)
    {
        // io::IOException and the WAV format errors: refused input.
    }
}

} // namespace fuzz
