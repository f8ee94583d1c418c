#pragma once
// The thread the run loop and UI objects belong to. The thread that runs the program's static
// initialisers is recorded before main, and start-up marks it again explicitly. Asking never records: a
// thread that asks before any mark is not the main thread. Part of platform_appkit_facts.
namespace ak
{
bool IsMainThread();
void MarkCurrentThreadAsMain();
} // namespace ak
