/*
 * Registers the canvas, canvas group and canvas renderer classes in one call.
 */
#include "engine/ui/UIClasses.h"

void RegisterUIClassCallbacks()
{
    UI::RegisterCanvasClass();
    UI::RegisterCanvasGroupClass();
    UI::RegisterCanvasRendererClass();
}
