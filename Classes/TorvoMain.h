#pragma once
// The process entry of the shell: OS version flags, console routing, the engine's pre-initialisation from
// the command line, SIGPIPE ignored, then the application main loop with the app-controller class.
#include <memory>
#include <string>

namespace ak
{
class Backend;
}

// What the program that starts the shell hands it from its own command line.
struct TorvoLaunchOptions
{
    // The application bundle folder (the one holding "Data"); empty: the platform's own rule.
    std::string bundlePath;
    // Called with the path of the "globalgamemanagers" file the engine looked for, when the engine's start-up
    // failed because that file cannot be read (after the engine's own line).
    void (*bundleDataMissing)(const char* managersPath) = nullptr;
};

// Runs the entry sequence and the application on the back end; answers the application's exit code. The
// bundle folder of the options becomes the platform's main bundle before anything reads it.
int TorvoMain(int argc, char** argv, std::unique_ptr<ak::Backend> backend,
              const TorvoLaunchOptions& options = TorvoLaunchOptions());
