#pragma once
// The main of a test program that runs against an engine start-up: main thread, memory manager, static
// callbacks, the object-model classes and those the caller registers, class initialisation and the
// message tables; the classes' cleanups and the static callbacks' destroy pass at the end.
int RunEngineTests(int argc, char** argv, void (*registerClasses)());
