// The class library on top of the runtime core. Its classes register in the core library image
// ("mscorlib"). RegisterClassLibrary registers all of them at once (classes, interfaces, enums,
// exceptions) so that they are found by name (ClassFromName). It runs by itself right after the
// core library when rt::RuntimeInit starts the runtime in a program that links this library;
// calling it again does nothing.
#pragma once

namespace rt
{
void RegisterClassLibrary();
} // namespace rt
