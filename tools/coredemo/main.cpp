// A small program that shows the engine's core runtime at work.
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"

int main()
{
    TORVO_LOG(Format("core runtime demo").c_str());
    return 0;
}
