#include "Classes/VideoPlayer.h"

#include <cmath>

bool VideoPlayer::CheckScalingModeAspectFill(float width, float height, float screenWidth, float screenHeight)
{
    const float ratio = (width / height) / (screenWidth / screenHeight);
    const float scaledWidth = width * ratio;
    const float scaledHeight = height * ratio;
    return width == std::ceil(scaledWidth) && height == std::ceil(scaledHeight);
}
