/*
 * Writes the files a sample serves to the game: texts sealed with a cipher and a digest, and small
 * generated pictures. Both kinds of sealed file pass through one helper and differ in the source
 * of the key and in where they land. Each writer splits its line at the bars, checks the fields
 * before touching the disk, and answers false with the reason in `error`. For asset server lines,
 * IsSealedAssetServerFile must be asked first, since it decides which writer fits.
 */
#include "tools/databuilder/SealedDataFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

#include "tools/imagediff/ImageDiff.h"
#include "engine/textures/Image.h"
#include "game/core/SaveCipher.h"
#include "game/ui/GameConfiguration.h"
#include "tools/databuilder/BundleFiles.h"
#include "tools/databuilder/SampleObjectLines.h"

namespace
{
// The bytes of a file sealed as the game's stored and downloaded files are: the 20-byte SHA-1 of the cipher
// text, then the text enciphered under the key text. Needs the script runtime running.
std::string SealedFileBytes(const char* keyText, const std::string& text)
{
    auto* plain = rt::NewArray<uint8_t>(static_cast<int32_t>(text.size()));
    std::copy(text.begin(), text.end(), plain->Data());
    auto* cipher = rt::NewObject<SaveCipher>(rt::StringNew(keyText));
    rt::Array<uint8_t>* body = cipher->Encrypt(plain);
    // The digest is taken over the cipher text, not the plain text, so a reader can check the file
    // before deciphering it.
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(body);
    // The result is copied into an ordinary string, so the caller holds no runtime arrays. The
    // digest comes first and the cipher text starts at byte 20.
    std::string bytes(reinterpret_cast<const char*>(digest->Data()), static_cast<size_t>(digest->Length()));
    bytes.append(reinterpret_cast<const char*>(body->Data()), static_cast<size_t>(body->Length()));
    return bytes;
}
} // namespace

bool WriteDataFile(const std::string& rawFolder, const std::string& value, std::string* error)
{
    const std::vector<std::string> f = SplitFields(value, '|');
    if (f.size() < 2 || f.size() > 3 || f[0].empty() || f[1].empty() || (f.size() == 3 && f[2] != "damaged"))
    {
        *error = "expected \"PATH | FILE [| damaged]\"";
        return false;
    }
    // The path stays inside the streaming assets.
    const std::filesystem::path target(f[0]);
    // The test looks for two dots anywhere in the text, so a name such as "a..b" is refused as
    // well.
    if (target.is_absolute() || f[0].find("..") != std::string::npos)
    {
        *error = "the path must be relative, without \"..\": " + f[0];
        return false;
    }
    // A leading slash means the path is used as given; anything else is looked up in the sample
    // folder.
    const std::string source = f[1][0] == '/' ? f[1] : s_SampleFolder + "/" + f[1];
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        *error = "cannot read " + source;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string bytes = SealedFileBytes(GameConfiguration::kPassPhrase, text);
    // Flips bits in the last byte after the digest was made, so digest and cipher text no longer
    // agree while the length stays the same. The digest guarantees there is a last byte.
    if (f.size() == 3)
        bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
    const std::filesystem::path path = std::filesystem::path(rawFolder) / target;
    // The error code keeps a failure here from throwing; a missing folder then shows up in the
    // stream test below.
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool WriteAssetServerPicture(const std::string& folder, const std::string& value, std::string* error)
{
    const std::vector<std::string> f = SplitFields(value, '|');
    float size[2] = {0, 0}, colour[4] = {0, 0, 0, 0};
    if (f.size() != 3 || !ParseFloats(f[1], size, 2) || !ParseFloats(f[2], colour, 4))
    {
        *error = "expected \"NAME | width height | r g b a\"";
        return false;
    }
    const std::string& name = f[0];
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    {
        *error = "the name \"" + name + "\" is not a plain file name";
        return false;
    }
    // The range is tested before the casts, so only values that fit an int32_t are converted.
    // Writing it as a negated "inside" test also refuses NaN, and the casts refuse fractions such
    // as 1.5.
    if (!(size[0] >= 1 && size[0] <= 1024 && size[1] >= 1 && size[1] <= 1024) || size[0] != (float)(int32_t)size[0] ||
        size[1] != (float)(int32_t)size[1])
    {
        *error = "a side is a whole number from 1 to 1024";
        return false;
    }
    for (float c : colour)
        if (!(c >= 0 && c <= 1))
        {
            *error = "a colour channel lies outside 0 to 1";
            return false;
        }
    imagediff::Image picture;
    picture.width = static_cast<int32_t>(size[0]);
    picture.height = static_cast<int32_t>(size[1]);
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
        {
            // Integer arithmetic follows the diagonal from the top left. In a 64 x 32 picture,
            // column 32 meets it at row 16, and the half width 32 / 8 + 1 = 5 darkens rows 12 to
            // 20. The added 1 keeps a band in pictures less than 8 high.
            const bool band = std::abs(x * picture.height / picture.width - y) < picture.height / 8 + 1;
            uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
            // Adding 0.5 rounds to the nearest byte: a full channel gives 255, or 153 inside the
            // band. Alpha is left out of the darkening.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(colour[k] * (band ? 0.6f : 1.0f) * 255.0f + 0.5f);
            p[3] = static_cast<uint8_t>(colour[3] * 255.0f + 0.5f);
        }
    ::mkdir((folder.substr(0, folder.find_last_of('/'))).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    return imagediff::WritePng(folder + "/" + name, picture, error);
}

// Looks only at the shape of the line. A picture line also has three fields, but holds its size
// where this one has "sealed " and the key.
bool IsSealedAssetServerFile(const std::string& value)
{
    const std::vector<std::string> f = SplitFields(value, '|');
    return f.size() == 3 && f[1].rfind("sealed ", 0) == 0;
}

// Call it only for a line IsSealedAssetServerFile accepted: the fields are indexed without
// counting them, and the 7 characters of "sealed " are cut off unchecked.
bool WriteSealedAssetServerFile(const std::string& folder, const std::string& value, std::string* error)
{
    const std::vector<std::string> f = SplitFields(value, '|');
    const std::string& name = f[0];
    const std::string keyText = f[1].substr(7);
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    {
        *error = "the name \"" + name + "\" is not a plain file name";
        return false;
    }
    if (keyText.empty())
    {
        *error = "expected \"NAME | sealed KEY | PATH\" with a key text";
        return false;
    }
    const std::string file = f[2][0] == '/' ? f[2] : s_SampleFolder + "/" + f[2];
    struct stat st;
    // Requires a regular file before reading, so a folder is refused here; an empty PATH ends up
    // here too, as it resolves to the sample folder itself.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    {
        *error = "cannot read " + file;
        return false;
    }
    const std::string bytes = SealedFileBytes(keyText.c_str(), ReadTextFile(file));
    ::mkdir((folder.substr(0, folder.find_last_of('/'))).c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    // The results of the two mkdir calls are not looked at, as the folders may already exist; a
    // folder that is really missing makes the stream test below fail.
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        *error = "cannot write " + folder + "/" + name;
        return false;
    }
    return true;
}
