// What the controls ask of the library's sprite image (its swap sprite, its mode and fill fraction),
// reached through the image's registered class by name, so that the controls do not depend on the image
// graphic's declarations. Without an image class registered every graphic counts as no image.
#pragma once

#include "engine/scripting/api/rendering/Sprite.h"

namespace guisystem
{
struct Graphic;

struct ImageAccess
{
    static constexpr int32_t kFillMode = 3;

    // The graphic when it is an image (of the image class or one derived from it), else null.
    static Graphic* AsImage(Graphic* graphic);
    static void SetSwapSprite(Graphic* image, TorvoEngine::Sprite* sprite);
    static bool IsFilled(Graphic* image);
    static float FillFraction(Graphic* image);
    static void SetFillFraction(Graphic* image, float value);
};
} // namespace guisystem
