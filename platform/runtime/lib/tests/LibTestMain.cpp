// Test entry: the runtime and its class library start once for the whole process.
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Library.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    rt::RuntimeInit();
    rt::RegisterClassLibrary();
    int result = RUN_ALL_TESTS();
    rt::RuntimeShutdown();
    return result;
}
