// Script forms on the engine's generator: the boundary's 40 draws, the URL-encoded and multipart
// bodies byte for byte, the PNG defaults, quoted and encoded part names, and the headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/bindings/tests/ReferenceXorshift.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/platform/WWWPostForm.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Encoding.h"

namespace
{
using TorvoEngine::WWWPostForm;

// Predicts a form's boundary from a seed, independently of the engine's generator. The 62 outcomes
// start at '0' and jump the gaps between character ranges: 9 gives '9', 10 gives 58 + 7 = 'A', 36
// gives 84 + 7 + 6 = 'a' and 61 gives 'z'.
std::string Boundary(uint32_t seed)
{
    bindtest::ReferenceXorshift ref(seed);
    std::string b;
    for (int i = 0; i < 40; ++i)
    {
        int32_t r = 48 + static_cast<int32_t>(ref.Next() % 62u);
        if (r >= 58)
            r += 7;
        if (r > 90)
            r += 6;
        b.push_back(static_cast<char>(r));
    }
    return b;
}

// Takes the length from the array, so a zero byte does not end the string early.
std::string Bytes(rt::Array<uint8_t>* a)
{
    return std::string(reinterpret_cast<const char*>(a->Data()), static_cast<size_t>(a->Length()));
}

rt::Array<uint8_t>* Raw(const std::string& s)
{
    return rt::ByteArray(s.data(), s.size());
}

std::string Header(WWWPostForm* form)
{
    return rt::StringToUtf8(form->get_requestHeaders()->get_Item(rt::StringNew("Content-Type")));
}

// The boundary is drawn in the constructor, so making a form moves the random sequence scripts
// see. Two forms cost 80 draws, and the next value must be the 81st of the reference.
TEST(WebForms, TheBoundaryCostsFortyDrawsOfTheEngineSequence)
{
    TorvoEngine::Random::InitState(7);
    WWWPostForm* first = rt::NewObject<WWWPostForm>();
    WWWPostForm* second = rt::NewObject<WWWPostForm>();
    EXPECT_EQ(Bytes(first->boundary), Boundary(7));
    EXPECT_NE(Bytes(first->boundary), Bytes(second->boundary));
    bindtest::ReferenceXorshift ref(7);
    for (int i = 0; i < 80; ++i)
        ref.Next();
    EXPECT_EQ(TorvoEngine::Random::get_value(), ref.NextFloat());
    for (char c : Bytes(second->boundary))
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
}

// A form with only text fields stays URL-encoded: a space becomes a plus sign, and other reserved
// or non-ASCII bytes become lower-case percent codes.
TEST(WebForms, TextFieldsPostAUrlEncodedBody)
{
    WWWPostForm* form = rt::NewObject<WWWPostForm>();
    EXPECT_EQ(form->get_body()->Length(), 0);
    // The literal is split because a hex escape takes every hex digit that follows, and the final
    // "a" would become part of it.
    form->AddTextField(rt::StringNew("first name"), rt::StringNew("Ana Mar\xC3\xAD"
                                                                  "a"));
    form->AddTextField(rt::StringNew("q"), rt::StringNew("a&b=c\n"));
    EXPECT_EQ(Bytes(form->get_body()), "first+name=Ana+Mar%c3%ada&q=a%26b%3dc%0a");
    EXPECT_EQ(Header(form), "application/x-www-form-urlencoded");
    EXPECT_EQ(rt::StringToUtf8(form->partTypes->get_Item(0)), "text/plain; charset=\"utf-8\"");
    EXPECT_THAT(
        bindtest::Raised([&] { form->AddTextField(rt::StringNew("x"), rt::StringNew("y"), nullptr); }),
        testing::StartsWith("NullReferenceException"));
}

// One binary field turns the whole form into multipart, including the text fields added before it.
// Parts follow in the order of adding, each opened by the boundary, and the last boundary ends
// with two extra dashes.
TEST(WebForms, ASeededMultipartFormMatchesItsGoldenBytes)
{
    TorvoEngine::Random::InitState(7);
    WWWPostForm* form = rt::NewObject<WWWPostForm>();
    // Holds only because the form is the first to draw after the seed was set.
    const std::string b = Boundary(7);
    // The 8 signature bytes are followed by more data, so with no name or type given the part
    // becomes shot.png of type image/png.
    const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "IHDR";
    form->AddTextField(rt::StringNew("level"), rt::StringNew("3"));
    form->AddTextField(rt::StringNew("n\xC3\xA4me"), rt::StringNew("x y"));
    form->AddBinaryField(rt::StringNew("shot"), Raw(png));
    EXPECT_EQ(Header(form), "multipart/form-data; boundary=\"" + b + "\"");
    const std::string expected =
        "\r\n--" + b +
        "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
        "Content-disposition: form-data; name=\"level\"\r\n\r\n3"
        "\r\n--" +
        b +
        "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n"
        "Content-disposition: form-data; name=\"=?utf-8?Q?n=C3=A4me?=\"\r\n\r\nx y"
        "\r\n--" +
        b +
        "\r\nContent-Type: image/png\r\n"
        "Content-disposition: form-data; name=\"shot\"; filename=\"shot.png\"\r\n\r\n" +
        png + "\r\n--" + b + "--\r\n";
    std::string actual;
    // A raised exception shows up here as a readable mismatch before the bodies are compared.
    EXPECT_EQ(bindtest::Raised([&] { actual = Bytes(form->get_body()); }), "no exception");
    EXPECT_EQ(actual, expected);
}

TEST(WebForms, BinaryDefaultsAndHeaderParameters)
{
    WWWPostForm* form = rt::NewObject<WWWPostForm>();
    // Exactly 8 bytes of signature is not PNG data.
    form->AddBinaryField(rt::StringNew("a"), Raw(std::string("\x89PNG\r\n\x1A\n", 8)));
    EXPECT_EQ(rt::StringToUtf8(form->partFileNames->get_Item(0)), "a.dat");
    EXPECT_EQ(rt::StringToUtf8(form->partTypes->get_Item(0)), "application/octet-stream");
    // The format switches even when the call fails.
    WWWPostForm* failing = rt::NewObject<WWWPostForm>();
    // The null contents raise after the form has switched to files but before a part is added,
    // which leaves the flag set and the name list empty.
    EXPECT_THAT(bindtest::Raised([&] { failing->AddBinaryField(rt::StringNew("x"), nullptr); }),
                testing::StartsWith("NullReferenceException"));
    EXPECT_TRUE(failing->hasFiles);
    EXPECT_EQ(failing->partNames->get_Count(), 0);
    // A quote or backslash cannot end the parameter early; the encoded-word opener is encoded.
    WWWPostForm* quoted = rt::NewObject<WWWPostForm>();
    // In the body the quote and the backslash each gain a backslash in front.
    quoted->AddBinaryField(rt::StringNew("a\"b\\c"), Raw("1"), rt::StringNew("f\".txt"),
                           rt::StringNew("text/x"));
    // A plain name that begins like an encoded word would be read as one, so it is encoded itself:
    // "=" becomes =3D and "?" becomes =3F.
    quoted->AddBinaryField(rt::StringNew("=?x"), Raw("2"), rt::StringNew("g"), rt::StringNew("text/x"));
    const std::string body = Bytes(quoted->get_body());
    EXPECT_THAT(body, testing::HasSubstr("name=\"a\\\"b\\\\c\"; filename=\"f\\\".txt\"\r\n"));
    EXPECT_THAT(body, testing::HasSubstr("name=\"=?utf-8?Q?=3D=3Fx?=\"; filename=\"g\""));
}
} // namespace
