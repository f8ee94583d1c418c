// Test entry: the runtime starts once for the whole process; the class library registers itself
// when the runtime starts.
#include "platform/runtime/Runtime.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    rt::RuntimeInit();
    int result = RUN_ALL_TESTS();
    rt::RuntimeShutdown();
    return result;
}
