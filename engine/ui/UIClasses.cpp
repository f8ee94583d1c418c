#include "engine/ui/UIClasses.h"

TORVO_IMPLEMENT_CLASS(Canvas, "Canvas")

void RegisterUIClassCallbacks()
{
    RegisterClassCallbacks(Canvas::kClassID, &Canvas::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
