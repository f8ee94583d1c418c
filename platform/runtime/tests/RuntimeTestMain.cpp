// The start-up of the runtime's test groups: the runtime starts once for the whole process, on the main
// thread (the class library's tests share it: platform/runtime/lib/CMakeLists.txt).
#include "platform/appkit/testing/TestMain.h"
#include "platform/runtime/Runtime.h"

TORVO_TEST_STARTUP()
{
    TestStartup startup;
    startup.beforeTests = [] { rt::RuntimeInit(); };
    startup.afterTests = [] { rt::RuntimeShutdown(); };
    return startup;
}
