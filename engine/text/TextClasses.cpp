#include "engine/text/TextClasses.h"

#include "engine/text/Font.h"

TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_IMPLEMENT)

void RegisterTextClassCallbacks()
{
    TORVO_TEXT_CLASSES(TORVO_PLACEHOLDER_REGISTER)
    RegisterFontClass();
}
