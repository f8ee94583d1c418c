// The hashed names of layout files.
#include <gtest/gtest.h>

#include "game/flow/GameDataFiles.h"
#include "platform/runtime/Runtime.h"

namespace
{
TEST(GameDataFiles, HashedNamesAreTheDigestsFirstTenBytes)
{
    // printf 'layout-slot-3' | openssl dgst -sha1 -> 49e2b87d2991394def9b64f30fb18c9504977398
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"layout-slot-3", "49E2B87D2991394DEF9B.layout"},
        {"Layout_1", "F3F49BA1D85366F3422B.layout"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew(c.name))), c.file) << c.name;
        EXPECT_EQ(rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew(c.name))), c.file) << "stable";
    }
    EXPECT_NE(rt::StringToUtf8(GameDataFiles::HashedFileName(rt::StringNew("Layout_2"))),
              "F3F49BA1D85366F3422B.layout");
}
} // namespace
