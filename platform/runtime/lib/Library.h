// The class library on top of the runtime core. Its classes register in the core library image
// ("mscorlib"). RegisterClassLibrary registers all of them at once (classes, interfaces, enums,
// exceptions) so that they are found by name (ClassFromName); call it once after
// rt::RuntimeInit. Without it, classes register on first use but the enums and the exception
// classes of the library are missing.
#pragma once

namespace rt
{
void RegisterClassLibrary();
} // namespace rt
