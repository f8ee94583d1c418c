// The advertising overlay: a component on the game-state holder's object (the holder makes it at its
// start-up) that shows the ads service's overlay placement over the game while the screens allow it.
//
// A mode number follows what the ads service has given it:
//   0 no ads service yet (checked at each update);
//   1 ready: the overlay's self-drawn placement is registered with the service and the holder is told
//     (its ready event), but no creative has come;
//   2 a creative came (an image the network delivered for the placement) and waits to be shown;
//   3 showing: the creative is drawn over the frame, and the service heard the showing (event 0);
//   4 the last creative was refused (not an image, or it does not decode): nothing to show;
//   5 held: an update found the display not allowed while a creative was up, so it is no longer drawn;
//   6 showing again: the display was allowed again after an update that found it off; the next update
//     shows the creative again (and the service hears a new showing).
// The per-frame update and the drawing run only while the display flag is set; the screens switch it
// off while they are open (the holder's SetState) and back on when they close, with no count of requests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct Texture2D;
}

struct AdOverlayController : TorvoEngine::MonoBehaviour
{
    enum Mode : int32_t
    {
        kNoService = 0,
        kReady = 1,
        kLoaded = 2,
        kShowing = 3,
        kRefused = 4,
        kHeld = 5,
        kShowingAgain = 6
    };
    static constexpr const char* kPlacement = "adOverlay";
    // Where the overlay is drawn: a strip at the foot of the screen, normalised (x, y, width, height from
    // the top-left corner).
    static constexpr float kRect[4] = {0.3f, 0.86f, 0.4f, 0.12f};

    int32_t m_mode;
    bool m_displayAllowed;
    // The display flag as the last update found it.
    bool m_allowedAtUpdate;
    // The creative's image while there is one.
    TorvoEngine::Texture2D* m_texture;
    // Showings told to the ads service.
    int32_t m_showings;

    void Ctor()
    {
        m_displayAllowed = true;
        m_allowedAtUpdate = true;
        MonoBehaviour::Ctor();
    }
    void Update();
    void OnGUI();
    void OnDestroy();

    int32_t get_Mode() { return m_mode; }
    bool get_DisplayAllowed() { return m_displayAllowed; }
    // Stores the flag; set while the overlay is ready after an update that found it off, the overlay
    // shows again (mode 6).
    void SetDisplayAllowed(bool allowed);
    // A creative the network delivered for the overlay's placement: an image is kept (mode 2) and
    // taken; anything else is refused (mode 4).
    bool TakeCreative(const std::string& contentType, const std::vector<uint8_t>& content);

    static void RegisterClass(rt::Image* image);
};
