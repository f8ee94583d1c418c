// The game's photo plug-in: CameraRollSaveSnapshot (its C entry point, which ignores its text) makes the
// plug-in object on the first call and saves a snapshot of the current frame into the photo album: the
// key window's first view at the main screen's scale, read from the graphics device as 8-bit RGBA, the
// rows swapped top to bottom, encoded as an RGB PNG (no alpha) and handed to the album, which reports back
// ("Snapshot saved successfully" or "Snapshot saving failed" in the log). Nothing returns to the game.
// On this machine the album is a folder: TORVO_PHOTO_ALBUM when set, else "PhotoAlbum" in the persistent
// data folder; each snapshot is a new numbered PNG there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" void CameraRollSaveSnapshot(const char* unused);

namespace game
{
class CameraRoll
{
public:
    static constexpr const char* kSavedText = "Snapshot saved successfully";
    static constexpr const char* kFailedText = "Snapshot saving failed";

    // The plug-in object, made on first use and kept.
    static CameraRoll& Shared();
    // Reads (scale x view height) by (scale x view width) pixels of the current frame and saves them.
    void saveSnapshot();
    // The PNG of width x height RGBA pixels (rows in the order given, flipped when asked), alpha dropped;
    // empty when the encoder fails.
    static std::vector<uint8_t> EncodePng(const uint8_t* rgba, int32_t width, int32_t height, bool flipRows);
    // The album's folder and the path the next snapshot takes there.
    static std::string AlbumFolder();
    std::string lastPath() const { return m_lastPath; }

private:
    bool saveToAlbum(const std::vector<uint8_t>& png);
    std::string m_lastPath;
};
} // namespace game
