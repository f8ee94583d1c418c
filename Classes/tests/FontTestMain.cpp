// The font tests: the engine core's start-up with the texture, material and text classes (the Font
// class's initialisation starts the font library), installed fonts limited to the project's font list,
// and the shell's font service as the player's pre-initialisation installs it.
#include <cstdlib>

#include "Classes/SystemFont.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        ::setenv("FONTCONFIG_FILE", TORVO_TEXT_TEST_DATA "/fonts.conf", 1);
        InstallSystemFontLookup();
    };
    startup.registerClasses = []
    {
        RegisterNamedObjectClassCallbacks();
        RegisterTextureClassCallbacks();
        RegisterShadersClassCallbacks();
        RegisterFontClass();
    };
    return startup;
}
