#pragma once
// What the runtime manager keeps per GI atlas: the instance IDs of its three textures (output kinds 0 and
// 1, and the static texture of the systems' RGBX data), whether each must be uploaded again, and how many
// references systems hold on it (two per system). A system can be destroyed on the GI worker thread, so
// the references and the changed flags are atomic; the record itself is made and freed on the main thread.
#include <atomic>
#include <cstdint>
#include <vector>

namespace gi
{
struct AtlasTextureRecord
{
    int32_t textures[3] = {0, 0, 0};
    std::atomic<uint8_t> changed[3] = {0, 0, 0};
    std::atomic<int32_t> references{1};
    // The images of output kinds 0 and 1 the kit writes into (atlas size squared x 4 bytes each); copied
    // into the textures when they are uploaded, so that the kit never writes into texture memory the
    // engine may move.
    std::vector<uint8_t> pixels[2];
};
} // namespace gi
