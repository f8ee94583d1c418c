// The drawer's JSON downloads of outside text, the same input read as its content document and as an
// atlas description: reading never throws; what fails gives empty records and a reason; a description
// that reads has distinct frame names, and content that reads counts two or three image uses per item.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fuzz/GameScriptsFuzz.h"
#include "game/services/CrossPromoContent.h"
#include "game/services/PromoAtlas.h"
#include "platform/runtime/lib/Text.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    promo::ContentRecord content;
    std::string contentError;
    const promo::ContentRead contentRead =
        promo::ReadContent(rt::StringNewWithLength(input.data(), input.size()), &content, &contentError);
    check((contentRead == promo::ContentRead::Failed) == !contentError.empty());
    if (contentRead != promo::ContentRead::Read)
        check(content.items.empty() && content.atlases.empty());
    else
    {
        check(content.style.columns > 0 && content.style.rows > 0);
        size_t uses = 0;
        for (const auto& [image, count] : content.imageUses)
            uses += static_cast<size_t>(count);
        // Each item uses two or three images; an outdated image equal to its installed one shares it.
        check(uses >= 2 * content.items.size() && uses <= 3 * content.items.size());
    }
    std::vector<promo::AtlasFrameRecord> frames;
    std::string error;
    const bool read =
        promo::ReadAtlasDescription(rt::StringNewWithLength(input.data(), input.size()), &frames, &error);
    if (!read)
    {
        check(!error.empty());
        check(frames.empty());
        return 0;
    }
    std::set<std::string> names;
    for (const promo::AtlasFrameRecord& f : frames)
        check(names.insert(f.name).second);
    return 0;
}
