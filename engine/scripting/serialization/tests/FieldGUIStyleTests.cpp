// GUI styles in script fields: the 344 fixed bytes after the name, the follow-up call after reads, and
// remapping of the style's nine references.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/PPtrRemapper.h"

namespace ftest
{
namespace
{
float FloatAt(const Bytes& bytes, size_t at)
{
    float f = 0;
    std::memcpy(&f, &bytes[at], 4);
    return f;
}
} // namespace

TEST(FieldGUIStyle, NullStyleIsWrittenAsTheDefaultStyle)
{
    Styled* o = NewScript<Styled>();
    o->tail = 9;
    const Bytes bytes = WriteFields(o);
    // name (4), 8 states of 28, 4 offsets of 16, font 12, 3 ints, 2 bools + 2, 2 ints, 2 + 2 floats, 2 bools
    // + 2
    ASSERT_EQ(bytes.size(), 4u + 344u + 4u + 4u);
    EXPECT_EQ(FloatAt(bytes, 4 + 12 + 12), 1.0f);    // m_Normal's text colour alpha
    EXPECT_EQ(bytes[4 + 224 + 64 + 12 + 12 + 1], 1); // rich text on
    EXPECT_EQ(bytes[344], 1);                        // stretch width on
    EXPECT_EQ(bytes[345], 0);
    EXPECT_EQ(o->style, nullptr); // the write does not store the style it made
    EXPECT_EQ(bytes[352], 9);
}

TEST(FieldGUIStyle, ReadsCallTheFollowUpOncePerStyle)
{
    Styled* source = NewScript<Styled>();
    source->style = rt::NewObject<GUIStyleW>();
    GUIStyle& style = NativeOf<GUIStyle>(source->style);
    style.name = "Button";
    style.fontSize = 14;
    style.states[3].textColor[0] = 0.5f;
    style.contentOffset[1] = 2.0f;
    source->styles = rt::NewArray<GUIStyleW*>(2);
    (*source->styles)[1] = rt::NewObject<GUIStyleW>();
    NativeOf<GUIStyle>((*source->styles)[1]).margin.top = 3;
    source->tail = 5;
    const Bytes bytes = WriteFields(source);

    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind);
        Styled* o = NewScript<Styled>();
        if (kind == 0)
            ASSERT_TRUE(ReadFields(bytes, o));
        else
        {
            TypeTree tree;
            GenerateFieldTree(source, rt::ClassOf<Styled>(), tree);
            SafeReadFields(tree, bytes, o);
        }
        ASSERT_NE(o->style, nullptr);
        EXPECT_EQ(o->style->afterCalls, 1);
        const GUIStyle& read = NativeOf<GUIStyle>(o->style);
        EXPECT_STREQ(read.name.c_str(), "Button");
        EXPECT_EQ(read.fontSize, 14);
        EXPECT_EQ(read.states[3].textColor[0], 0.5f);
        EXPECT_EQ(read.contentOffset[1], 2.0f);
        ASSERT_EQ(rt::ArrayGetLength(o->styles), 2);
        EXPECT_EQ((*o->styles)[0]->afterCalls, 1);
        EXPECT_EQ((*o->styles)[1]->afterCalls, 1);
        EXPECT_EQ(NativeOf<GUIStyle>((*o->styles)[1]).margin.top, 3);
        EXPECT_EQ(o->tail, 5);
    }
}

TEST(FieldGUIStyle, TypeTreeAndRemap)
{
    TypeTree tree;
    GenerateFieldTree(nullptr, rt::ClassOf<Styled>(), tree);
    TypeTreeIterator style = tree.Root().FirstChild();
    EXPECT_STREQ(style.Type(), "GUIStyle");
    TypeTreeIterator state = style.FirstChild().Next();
    EXPECT_STREQ(state.Name(), "m_Normal");
    EXPECT_STREQ(state.Type(), "GUIStyleState");
    EXPECT_STREQ(state.FirstChild().Type(), "PPtr<Texture2D>");

    // A remap whose font reference changes updates the style's font; the plan has no other steps.
    struct Map : GenerateIDFunctor
    {
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override { return id == 40 ? 60 : id; }
    } functor;
    Styled* o = NewScript<Styled>();
    o->style = rt::NewObject<GUIStyleW>();
    NativeOf<GUIStyle>(o->style).font = 40;
    NativeOf<GUIStyle>(o->style).states[7].background = 40;
    PPtrRemapper remapper(0, true, &functor);
    TransferScriptFields(remapper, scripting_detail::O(o), scripting_detail::C(rt::ClassOf<Styled>()),
                         nullptr);
    EXPECT_EQ(NativeOf<GUIStyle>(o->style).font, 60);
    EXPECT_EQ(NativeOf<GUIStyle>(o->style).states[7].background, 60);
    EXPECT_EQ(o->style->afterCalls, 1);
    ASSERT_NE(o->styles, nullptr); // write-back: the null array becomes an empty one
}
} // namespace ftest
