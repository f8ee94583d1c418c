/*
 * Turns places in the game world into touch positions for scripted runs, passes touch scripts to
 * the pilot back end, and builds a tiny PNG in memory. A world point goes through the main camera
 * to screen pixels and is then scaled to window points, ready to be written as script text. The
 * functions keep no state of their own: each asks for the current camera, screen, window or back
 * end when called, so a result holds only until one of those changes.
 */
#include "tools/player/PilotPoints.h"

#include <cstdio>
#include <memory>

#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/appkit/Backend.h"

namespace TE = TorvoEngine;

namespace pilot
{
// The ratio comes from the widths alone and serves both axes: a window 512 points wide over a 1024
// pixel screen gives 0.5.
double PointsPerPixel()
{
    const int32_t width = TE::Screen::get_width();
    // Guards the divisions below while the screen has no width yet.
    if (width <= 0)
        return 1.0;
    if (const ak::Window* key = ak::Application::Shared().KeyWindow(); key != nullptr)
        return key->Bounds().size.width / static_cast<double>(width);
    std::shared_ptr<ak::Screen> main = ak::Screen::Main();
    return main != nullptr ? main->boundsSize.width / static_cast<double>(width) : 1.0;
}

std::string PointText(const ak::Point& p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f %.3f", p.x, p.y);
    return text;
}

uint64_t NextPilotRefresh()
{
    ak::Backend* backend = ak::CurrentPilotBackend();
    return (backend != nullptr ? backend->PilotRefreshes() : 0) + 1;
}

// Without a back end the steps are dropped without a message. A refusal is printed but not
// returned, so the caller cannot react to it.
void AddPilotScript(const char* pilotName, const std::string& steps)
{
    ak::Backend* backend = ak::CurrentPilotBackend();
    std::string error;
    if (backend != nullptr && !backend->AddPilotScript(steps, &error))
        std::printf("%s: bad touch script '%s': %s\n", pilotName, steps.c_str(), error.c_str());
}

// On false the output point is left as it was, so callers must test the result before using it.
bool ViewPointOf(TE::Vector3 world, ak::Point* point)
{
    TE::Camera* camera = TE::Camera::get_main();
    if (!TE::Object::op_Implicit(camera))
        return false;
    // Screen pixels count y upwards and window points downwards, hence the flip by the height
    // before scaling: y 600 on a 768 pixel high screen at scale 0.5 becomes (768 - 600) * 0.5 =
    // 84.
    const TE::Vector3 screen = camera->WorldToScreenPoint(world);
    const double scale = PointsPerPixel();
    *point = ak::Point{screen.x * scale, (static_cast<double>(TE::Screen::get_height()) - screen.y) * scale};
    return true;
}

std::vector<uint8_t> SmallPng()
{
    constexpr uint32_t kWidth = 32, kHeight = 5;
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < kHeight; ++y)
    {
        // PNG puts a filter byte before each row; 0 means unfiltered. The raw data is thus 5 * (1
        // + 32 * 3) = 485 bytes.
        raw.push_back(0);
        // The factors keep the gradient within a byte: 31 * 8 = 248 and 4 * 50 = 200.
        for (uint32_t x = 0; x < kWidth; ++x)
            for (uint8_t c : {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 50), uint8_t{200}})
                raw.push_back(c);
    }
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // PNG integers and the Adler-32 are stored high byte first.
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    };
    // The length counts the data alone, while the CRC covers the four type letters as well.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data)
    {
        put32(png, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        uint32_t crc = 0xffffffffu;
        for (uint8_t b : body)
        {
            crc ^= b;
            // Bitwise CRC-32: the mask is all ones when the low bit is set and zero otherwise, so
            // the polynomial is applied without a branch.
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        png.insert(png.end(), body.begin(), body.end());
        put32(png, crc ^ 0xffffffffu);
    };
    std::vector<uint8_t> header;
    put32(header, kWidth);
    put32(header, kHeight);
    // Eight bits per channel, colour type 2 (RGB), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    // zlib: header, one stored block, Adler-32 of the raw bytes.
    std::vector<uint8_t> z = {0x78,
                              0x01,
                              0x01,
                              static_cast<uint8_t>(raw.size() & 0xff),
                              static_cast<uint8_t>(raw.size() >> 8),
                              static_cast<uint8_t>(~raw.size() & 0xff),
                              static_cast<uint8_t>((~raw.size() >> 8) & 0xff)};
    // The block's length and its complement stand low byte first: 485 is e5 01, then 1a fe. One
    // stored block holds at most 65535 bytes, so a much larger image would need several.
    z.insert(z.end(), raw.begin(), raw.end());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw)
    {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    chunk("IDAT", z);
    chunk("IEND", {});
    return png;
}
} // namespace pilot
