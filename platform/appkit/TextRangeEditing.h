#pragma once
// Edits of a text control at a range in UTF-16 units, as the platform asks its delegate before a change:
// a delegate that also implements TextRangeDelegate is asked with the range and the replacement.
#include "platform/appkit/TextInput.h"

#include <string>

namespace ak
{

class TextRangeDelegate
{
public:
    virtual ~TextRangeDelegate() = default;
    // location and length in UTF-16 units of the control's text; the replacement in UTF-16.
    virtual bool ShouldChangeCharactersInRange(TextControl& control, size_t location, size_t length,
                                               const std::u16string& replacement) = 0;
};

// Test hook: the user replaces the range (clamped to the text) with the UTF-8 replacement; an empty one
// deletes. Answers whether the change was made (the delegate may refuse it).
bool ReplaceTextInRange(TextControl& control, size_t location, size_t length,
                        const std::string& replacementUtf8);

// UTF-8 and UTF-16 conversions of the controls' text (malformed UTF-8 bytes become U+FFFD).
std::u16string TextToUtf16(const std::string& utf8);
std::string TextToUtf8(const std::u16string& utf16);

} // namespace ak
