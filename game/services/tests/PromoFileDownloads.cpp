// The cross-promotion downloads on the engine itself, with a web transport that reads the tests' local
// files: the drawer's downloads read them (file:// URLs), and a coroutine yielding one waits for it. Set
// before the group's start-up, the game's shared one (game/core/tests/GameOnEngineTestStartup.cpp).
#include "engine/interfaces/WWW.h"
#include "engine/player/web/tests/FileUrlTransport.h"
#include "engine/scripting/YieldedOperation.h"
#include "platform/appkit/testing/TestGroups.h"

namespace
{
void InstallFileDownloads()
{
    webtest::InstallFileUrlTransport();
    SetYieldedDownloadFunctions(&GetDownloadYieldFunctions());
}
TORVO_TEST_GROUP_PREPARATION(InstallFileDownloads);
} // namespace
