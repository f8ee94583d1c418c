#pragma once
// The device back-ends live in engine/gfxdevices now; this forwards for the tests not moved over.
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
