#pragma once
// The stop signals of a desktop run (SIGTERM, SIGINT): their handler only notes the signal; the back ends'
// loops end the run at the end of the refresh it arrived in, through the application's usual stop
// (Application::Terminate: the delegate's termination, the stored defaults synchronised), and the run's exit
// code becomes 128 + the signal's number, as a shell reports a process the signal ended.
namespace ak
{
class Application;

// Installs the handler for SIGTERM and SIGINT (replacing what handled them). Installed before a window
// library starts, that library leaves the two signals to it.
void InstallStopSignalHandlers();
// The stop signal noted and not yet taken (0: none).
int PendingStopSignal();
// Notes a stop signal as the handler does (tests deliver one without a process signal).
void NoteStopSignal(int signal);
// At the end of a refresh: when a stop signal is pending, takes it, prints one line on standard error and
// ends the run (exit code 128 + signal). Answers whether it did.
bool EndRunOnStopSignal(Application& app);
} // namespace ak
