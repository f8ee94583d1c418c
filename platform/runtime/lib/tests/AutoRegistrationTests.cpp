// A program that links the class library but calls only the core: the library's classes must be
// registered by rt::RuntimeInit alone (its start-up registration must survive static linking).
#include "platform/runtime/Runtime.h"

#include <gtest/gtest.h>

TEST(ClassLibraryAutoRegistration, RegisteredByRuntimeInitAlone)
{
    EXPECT_EQ(rt::ClassFromName("System", "StringComparison"), nullptr) << "registered before start";
    rt::RuntimeInit();
    EXPECT_NE(rt::ClassFromName("System", "StringComparison"), nullptr);
    EXPECT_NE(rt::ClassFromName("System.Collections", "Hashtable"), nullptr);
    EXPECT_NE(rt::ClassFromName("System.Text", "StringBuilder"), nullptr);
}
