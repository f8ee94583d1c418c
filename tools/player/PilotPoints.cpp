#include "tools/player/PilotPoints.h"

#include <memory>

#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Camera.h"

namespace TE = TorvoEngine;

namespace pilot
{
double PointsPerPixel()
{
    const int32_t width = TE::Screen::get_width();
    if (width <= 0)
        return 1.0;
    if (const ak::Window* key = ak::Application::Shared().KeyWindow(); key != nullptr)
        return key->Bounds().size.width / static_cast<double>(width);
    std::shared_ptr<ak::Screen> main = ak::Screen::Main();
    return main != nullptr ? main->boundsSize.width / static_cast<double>(width) : 1.0;
}

bool ViewPointOf(TE::Vector3 world, ak::Point* point)
{
    TE::Camera* camera = TE::Camera::get_main();
    if (!TE::Object::op_Implicit(camera))
        return false;
    const TE::Vector3 screen = camera->WorldToScreenPoint(world);
    const double scale = PointsPerPixel();
    *point = ak::Point{screen.x * scale, (static_cast<double>(TE::Screen::get_height()) - screen.y) * scale};
    return true;
}
} // namespace pilot
