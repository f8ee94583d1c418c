#include "engine/text/TextClasses.h"

TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterTextClassCallbacks()
{
    TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_REGISTER)
}
