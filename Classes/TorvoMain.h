#pragma once
// The process entry of the shell: OS version flags, console routing, the engine's pre-initialisation from
// the command line, SIGPIPE ignored, then the application main loop with the app-controller class.
#include <memory>

namespace ak
{
class Backend;
}

// Runs the entry sequence and the application on the back end; answers the application's exit code.
int TorvoMain(int argc, char** argv, std::unique_ptr<ak::Backend> backend);
