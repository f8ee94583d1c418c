/*
 * Pins FMOD_ErrorString to exact texts for chosen codes, then sweeps 1 to 95 for usable entries.
 * The codes 96, 1000 and -1 lie outside that range and must all give the same fallback text.
 */
#include "platform/audiokit/AudioKit.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

TEST(AudioKitErrorString, FixedTextsAndRange)
{
    const struct
    {
        FMOD_RESULT code;
        const char* text;
    } cases[] = {
        {0, "No errors."},
        {19, "Error loading file."},
        {23, "File not found."},
        {37, "An invalid parameter was passed to this function."},
        {43, "Not enough memory or resources."},
        {60, "Error initializing output device."},
        {80,
         "A command issued was not supported by this object.  Possibly a plugin without certain callbacks "
         "specified."},
        {96, "Unknown error."},
        {1000, "Unknown error."},
        {-1, "Unknown error."},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(FMOD_ErrorString(c.code), c.text) << c.code;
    // Every code of the table has its own, non-empty text.
    for (int i = 1; i <= 95; ++i)
    {
        // Fatal, because strlen on the next line would read through a null pointer.
        ASSERT_NE(FMOD_ErrorString(i), nullptr);
        EXPECT_GT(std::strlen(FMOD_ErrorString(i)), 5u) << i;
        EXPECT_STRNE(FMOD_ErrorString(i), "Unknown error.") << i;
        // Compared with the code just below, so 1 is held against the text of 0.
        EXPECT_STRNE(FMOD_ErrorString(i), FMOD_ErrorString(i - 1)) << i;
    }
}

} // namespace
