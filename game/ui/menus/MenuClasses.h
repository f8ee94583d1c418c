// Registration of the title menu, the pack screens, the achievements' game centre backend and the
// start-up objects.
#pragma once

namespace rt
{
struct Image;
}

void RegisterMenuClasses(rt::Image* image);
