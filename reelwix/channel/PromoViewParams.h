#pragma once
// One promotion element: an image shown over a video at a "promotion" cue point, with its place, size,
// animation, duration and tap targets. The content parser fills it from the cue point's metadata.
#include <string>

struct PromoViewParams
{
    int x = 0; // used only when neither alignment is given
    int y = 0;
    int reserved0 = 0; // not read by the banner
    int reserved1 = 0;
    int referenceWidth = 2048; // the design the height factors refer to
    int referenceHeight = 1536;
    float durationSeconds = 0; // 0 or less: until the banner closes
    float widthFactor = -1;    // of the screen width
    float heightFactor = -1;   // of the reference height scaled to the screen width
    // Set by the parser from "scaleFactor"/"pressed"; left at -1 without one.
    float pressedWidthFactor = -1;
    float pressedHeightFactor = -1;
    float timerShowPermanentElement = 10; // seconds; not read by the banner
    std::string type;
    std::string name; // the element's key everywhere
    std::string positionX; // "left", "right", else centred
    std::string positionY; // "top", "bottom", else centred
    std::string lowResUrl;
    std::string mediumResUrl;
    std::string highResUrl;
    std::string animationType;      // "slide", "fade", else none
    std::string animationDirection; // for "slide": "top", "left", "bottom" or "right"
    std::string appStoreUrl;
    std::string googlePlayUrl;
    std::string redirectUrl; // taken before appStoreUrl when not empty
};
