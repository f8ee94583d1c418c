// Start-up of the script-side engine classes: registers every class and value type into the
// engine image "TorvoEngine.dll" when the runtime starts.
#pragma once

namespace rt
{
struct Image;
}

namespace TorvoEngine
{
// Registers everything now (once; later calls do nothing). The runtime must have started.
void RegisterEngineScriptingApi();
// Arranges RegisterEngineScriptingApi to run when the runtime starts (at once when it has).
void InstallEngineScriptingApi();
rt::Image* EngineImage();
} // namespace TorvoEngine
