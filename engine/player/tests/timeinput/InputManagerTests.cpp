#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "engine/core/utilities/Hash.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/tests/timeinput/VirtualClock.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

using timeinput_test::TimeFixture;

namespace
{
const double k60 = 1.0 / 60.0;

// An input manager in slot 1 and a time manager in slot 7 on a virtual clock, already past the two
// frames after a reset, so that every frame's delta time is the real frame time.
struct InputFixture
{
    TimeFixture timing;
    InputManager* input = CreateObjectOfClass<InputManager>();
    Object* oldTime = GetManagerFromContext(kTimeManager);
    Object* oldInput = GetManagerFromContext(kInputManager);
    InputFixture()
    {
        SetManagerPtrInContext(kTimeManager, timing.time);
        SetManagerPtrInContext(kInputManager, input);
        Frame();
        Frame();
    }
    ~InputFixture()
    {
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kInputManager, oldInput);
        Object::DeleteInstance(input);
    }
    // One player-loop frame: time, input, end of frame.
    void Frame(double seconds = k60)
    {
        timing.Frame(seconds);
        input->ProcessInput();
        input->InputEndFrame();
    }
    InputAxis& Axis(size_t index) { return input->GetAxes()[index]; }
};

TEST(InputKeyNamesTest, TableRules)
{
    struct Case
    {
        int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {0, ""},
        {8, "backspace"},
        {13, "return"},
        {27, "escape"},
        {32, "space"},
        {33, "!"},
        {34, "\""},
        {37, ""},
        {48, "0"},
        {64, "@"},
        {65, ""},
        {91, "["},
        {92, "\\"},
        {96, "`"},
        {97, "a"},
        {122, "z"},
        {123, ""},
        {127, "delete"},
        {160, "world 0"},
        {255, "world 95"},
        {256, "[0]"},
        {266, "[.]"},
        {270, "[+]"},
        {271, "enter"},
        {281, "page down"},
        {282, "f1"},
        {296, "f15"},
        {297, ""},
        {300, "numlock"},
        {304, "left shift"},
        {306, "left ctrl"},
        {308, "left alt"},
        {313, "alt gr"},
        {322, "undo"},
        {323, "mouse 0"},
        {329, "mouse 6"},
        {330, "joystick button 0"},
        {349, "joystick button 19"},
        {350, "joystick 1 button 0"},
        {397, "joystick 3 button 7"},
        {569, "joystick 11 button 19"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(KeyToString(c.code), c.name) << c.code;
        EXPECT_EQ(StringToKey(c.name), *c.name ? c.code : 0) << c.name;
    }
    EXPECT_EQ(KeyToString(570), "");
    EXPECT_EQ(KeyToString(-1), "");
    EXPECT_EQ(StringToKey("A"), 0);
    EXPECT_EQ(StringToKey("Space"), 0);
    EXPECT_EQ(StringToKey("nonsense"), 0);

    // Every named code maps back to itself, the names are unique, and the joystick rule holds.
    std::set<std::string> seen;
    int named = 0;
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
    {
        const std::string name = KeyToString(code);
        if (name.empty())
            continue;
        ++named;
        EXPECT_TRUE(seen.insert(name).second) << name;
        EXPECT_EQ(StringToKey(name), code) << name;
    }
    EXPECT_EQ(named, 478);
    for (int32_t j = 1; j <= 11; ++j)
        for (int32_t b = 0; b < 20; ++b)
            EXPECT_EQ(StringToKey("joystick " + std::to_string(j) + " button " + std::to_string(b)),
                      350 + (j - 1) * 20 + b);
}

TEST(InputManagerTest, DefaultAxes)
{
    InputFixture f;
    const char* names[] = {"Horizontal", "Vertical", "Fire1",
                           "Fire2",      "Fire3",    "Jump",
                           "Mouse X",    "Mouse Y",  "Mouse ScrollWheel",
                           "Horizontal", "Vertical", "Fire1",
                           "Fire2",      "Fire3",    "Jump",
                           "Submit",     "Submit",   "Cancel"};
    const std::vector<InputAxis>& axes = f.input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(axes[i].GetName(), names[i]) << i;

    const InputAxis& h = axes[0];
    EXPECT_EQ(h.m_PositiveKey, StringToKey("right"));
    EXPECT_EQ(h.m_NegativeKey, StringToKey("left"));
    EXPECT_EQ(h.m_AltPositiveKey, StringToKey("d"));
    EXPECT_EQ(h.m_AltNegativeKey, StringToKey("a"));
    EXPECT_EQ(h.gravity, 3.0f);
    EXPECT_EQ(h.sensitivity, 3.0f);
    EXPECT_TRUE(h.snap);
    EXPECT_EQ(axes[2].m_AltPositiveKey, 323);
    EXPECT_EQ(axes[7].type, 1);
    EXPECT_EQ(axes[7].axis, 1);
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_EQ(axes[8].dead, 0.0f);
    EXPECT_EQ(axes[10].type, 2);
    EXPECT_EQ(axes[10].dead, 0.19f);
    EXPECT_TRUE(axes[10].invert);
    EXPECT_EQ(axes[14].m_PositiveKey, 333);
    EXPECT_EQ(axes[15].m_AltPositiveKey, 330);
    EXPECT_EQ(axes[16].m_PositiveKey, 271);
    EXPECT_EQ(axes[16].m_AltPositiveKey, 32);
    EXPECT_EQ(axes[17].m_PositiveKey, 27);
    EXPECT_EQ(axes[17].m_AltPositiveKey, 331);
    for (const InputAxis& a : axes)
    {
        EXPECT_EQ(a.joyNum, 0);
        EXPECT_EQ(a.GetNameHash(), HashString32(a.GetName().c_str()));
    }

    // Reset rebuilds the table from scratch.
    f.input->GetAxes().resize(3);
    f.input->SetCompositionString("x");
    f.input->Reset();
    EXPECT_EQ(f.input->GetAxes().size(), 18u);
    EXPECT_EQ(f.input->GetCompositionString(), "");
    EXPECT_TRUE(f.input->GetSimulateMouseWithTouches());
}

TEST(InputManagerTest, KeyAxisOverHundredFrames)
{
    InputFixture f;
    const int32_t right = StringToKey("right");
    const int32_t left = StringToKey("left");
    int frames = 2;

    // Hold right: +0.05 per frame, 1 after 20 frames.
    f.input->SetKeyState(right, true);
    for (int i = 1; i <= 25; ++i, ++frames)
    {
        f.Frame();
        if (i < 20)
        {
            EXPECT_NEAR(f.input->GetAxis("Horizontal"), 0.05 * i, 1e-5) << i;
        }
        EXPECT_EQ(f.input->GetAxisRaw("Horizontal"), 1.0f);
    }
    EXPECT_EQ(f.input->GetAxis("Horizontal"), 1.0f);

    // Release: back to 0 at the same speed, and no further.
    f.input->SetKeyState(right, false);
    for (int i = 1; i <= 25; ++i, ++frames)
    {
        f.Frame();
        if (i < 20)
        {
            EXPECT_NEAR(f.input->GetAxis("Horizontal"), 1.0 - 0.05 * i, 1e-5) << i;
        }
        EXPECT_EQ(f.input->GetAxisRaw("Horizontal"), 0.0f);
    }
    EXPECT_EQ(f.input->GetAxis("Horizontal"), 0.0f);

    // From 0.5, left with snap: 0 in that frame, -0.05 in the next.
    f.input->SetKeyState(right, true);
    for (int i = 0; i < 10; ++i, ++frames)
        f.Frame();
    EXPECT_NEAR(f.input->GetAxis("Horizontal"), 0.5, 1e-5);
    f.input->SetKeyState(right, false);
    f.input->SetKeyState(left, true);
    f.Frame();
    ++frames;
    EXPECT_EQ(f.input->GetAxis("Horizontal"), 0.0f);
    f.Frame();
    ++frames;
    EXPECT_NEAR(f.input->GetAxis("Horizontal"), -0.05, 1e-6);
    EXPECT_EQ(f.input->GetAxisRaw("Horizontal"), -1.0f);

    // Both directions: the value stays, raw is 0.
    f.input->SetKeyState(right, true);
    for (int i = 0; i < 5; ++i, ++frames)
        f.Frame();
    EXPECT_NEAR(f.input->GetAxis("Horizontal"), -0.05, 1e-6);
    EXPECT_EQ(f.input->GetAxisRaw("Horizontal"), 0.0f);

    // Time scale 0 freezes key axes: neither key held, the return to rest stops too.
    f.input->SetKeyState(left, false);
    f.input->SetKeyState(right, false);
    f.timing.time->SetTimeScale(0.0f);
    for (; frames < 100; ++frames)
        f.Frame();
    EXPECT_NEAR(f.input->GetAxis("Horizontal"), -0.05, 1e-6);
    EXPECT_EQ(f.timing.time->GetFrameCount(), 100);
}

TEST(InputManagerTest, KeyStateBits)
{
    InputFixture f;
    const int32_t space = StringToKey("space");
    // Pressed and released between two frames: both edges set, not held, the axis still moves.
    f.input->SetKeyState(space, true);
    f.input->SetKeyState(space, false);
    EXPECT_TRUE(f.input->GetKeyDown(space));
    EXPECT_TRUE(f.input->GetKeyUp(space));
    EXPECT_FALSE(f.input->GetKey(space));
    EXPECT_TRUE(f.input->GetButtonDown("Jump"));
    EXPECT_TRUE(f.input->GetButtonDown("Submit")); // the second Submit axis has space
    EXPECT_FALSE(f.input->GetButtonDown("Fire1"));
    f.timing.Frame(k60);
    f.input->ProcessInput();
    EXPECT_GT(f.input->GetAxis("Jump"), 0.0f);
    f.input->InputEndFrame();
    EXPECT_FALSE(f.input->GetKeyDown(space));
    EXPECT_FALSE(f.input->GetKeyUp(space));

    // A second down for a held key is no new edge.
    f.input->SetKeyState(space, true);
    f.input->InputEndFrame();
    f.input->SetKeyState(space, true);
    EXPECT_FALSE(f.input->GetKeyDown(space));
    EXPECT_TRUE(f.input->GetKey(space));

    // Out of range: ignored and read as false.
    f.input->SetKeyState(570, true);
    f.input->SetKeyState(-1, true);
    EXPECT_FALSE(f.input->GetKey(570));
    EXPECT_FALSE(f.input->GetKeyDown(-1));

    f.input->m_MouseDeltaX = 4.0f;
    f.input->SetJoystickPosition(3, 2, 0.7f);
    f.input->ResetInputAxes();
    EXPECT_FALSE(f.input->GetKey(space));
    EXPECT_EQ(f.input->m_MouseDeltaX, 0.0f);
    EXPECT_EQ(f.input->GetJoystickPosition(3, 2), 0.0f);
    for (const InputAxis& a : f.input->GetAxes())
        EXPECT_EQ(a.GetValue(), 0.0f);
}

TEST(InputManagerTest, MouseAndJoystickAxes)
{
    InputFixture f;
    f.input->m_MouseDeltaX = 12.0f;
    f.input->m_MouseDeltaY = -3.0f;
    f.input->m_MouseScrollDeltaY = 2.0f;
    f.input->ProcessInput();
    EXPECT_FLOAT_EQ(f.input->GetAxisRaw("Mouse X"), 1.2f);
    EXPECT_FLOAT_EQ(f.input->GetAxis("Mouse Y"), -0.3f);
    EXPECT_FLOAT_EQ(f.input->GetAxis("Mouse ScrollWheel"), 0.2f);
    f.input->InputEndFrame();
    f.input->ProcessInput();
    EXPECT_EQ(f.input->GetAxis("Mouse X"), 0.0f);

    // Joystick rows are combined into row 0 by the largest magnitude.
    f.input->SetJoystickPosition(1, 1, 0.2f);
    f.input->SetJoystickPosition(4, 1, 0.595f);
    f.input->SetJoystickPosition(2, 1, -0.5f);
    f.input->ProcessInput();
    EXPECT_FLOAT_EQ(f.input->GetJoystickPosition(0, 1), 0.595f);
    // Vertical (joystick, inverted): +0.5 after the dead zone is reported as -0.5.
    EXPECT_NEAR(f.Axis(10).GetValue(), -0.5f, 1e-6);
    EXPECT_NEAR(f.Axis(10).GetValueRaw(), -0.595f, 1e-6);
    EXPECT_NEAR(f.input->GetAxis("Vertical"), -0.5f, 1e-6);
    // The stored value stays inverted between frames and is restored before the update.
    f.input->ProcessInput();
    EXPECT_NEAR(f.Axis(10).GetValue(), -0.5f, 1e-6);

    // The last row and column take part too, and a row set back to 0 stops counting.
    f.input->SetJoystickPosition(11, 27, -0.9f);
    f.input->ProcessInput();
    EXPECT_FLOAT_EQ(f.input->GetJoystickPosition(0, 27), -0.9f);
    f.input->SetJoystickPosition(11, 27, 0.0f);
    f.input->ProcessInput();
    EXPECT_EQ(f.input->GetJoystickPosition(0, 27), 0.0f);

    f.input->SetJoystickPosition(4, 1, 0.1f);
    f.input->SetJoystickPosition(2, 1, 0.0f);
    f.input->SetJoystickPosition(1, 1, 0.0f);
    f.input->ProcessInput();
    EXPECT_EQ(f.Axis(10).GetValue(), 0.0f);
    f.input->SetJoystickPosition(4, 0, -3.0f);
    f.input->ProcessInput();
    EXPECT_EQ(f.Axis(9).GetValue(), -1.0f);

    // Outside the table: writes ignored, reads 0.
    f.input->SetJoystickPosition(12, 0, 1.0f);
    f.input->SetJoystickPosition(0, 28, 1.0f);
    EXPECT_EQ(f.input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(f.input->GetJoystickPosition(0, 28), 0.0f);
    EXPECT_EQ(f.input->GetJoystickPosition(-1, 0), 0.0f);
    InputAxis stray("Stray");
    stray.type = 2;
    stray.joyNum = 20;
    stray.Update(*f.input, 0.1f);
    EXPECT_EQ(stray.GetValue(), 0.0f);
    stray.type = 7;
    stray.SetValue(0.25f);
    stray.Update(*f.input, 0.1f);
    EXPECT_EQ(stray.GetValue(), 0.25f);
}

TEST(InputManagerTest, AxisQueriesPickLargestMagnitude)
{
    InputFixture f;
    struct Case
    {
        float keyboard, joystick, expected;
    };
    for (const Case& c : {Case{0.3f, -0.8f, -0.8f}, Case{-0.3f, 0.3f, -0.3f}, Case{0.0f, 0.0f, 0.0f}})
    {
        f.Axis(0).SetValue(c.keyboard);
        f.Axis(9).SetValue(c.joystick);
        EXPECT_EQ(f.input->GetAxis("Horizontal"), c.expected);
    }
    EXPECT_EQ(f.input->GetAxis("NoSuchAxis"), 0.0f);
    EXPECT_EQ(f.input->GetAxisRaw("NoSuchAxis"), 0.0f);
    EXPECT_FALSE(f.input->GetButtonDown("NoSuchAxis"));
    // The raw answer of a non-key axis is its value.
    f.Axis(9).SetValue(-0.7f);
    EXPECT_EQ(f.input->GetAxisRaw("Horizontal"), -0.7f);
}

// What a manager of the old format wrote: the same axes, saved as version 1.
struct OldInputManager
{
    std::vector<InputAxis> m_Axes;
    static const char* GetTypeString() { return "InputManager"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
    }
};

InputManager* ReadMatching(const TypeTree& tree, const dynamic_array<uint8_t>& bytes)
{
    InputManager* input = CreateObjectOfClass<InputManager>();
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, (int32_t)bytes.size(), &cache);
    input->TransferSafeRead(reader);
    reader.EndReading();
    input->CheckConsistency();
    return input;
}

TEST(InputManagerTest, VersionOneUpgradeAppendsSubmitAndCancel)
{
    InputFixture f;
    OldInputManager old;
    old.m_Axes.assign(f.input->GetAxes().begin(), f.input->GetAxes().begin() + 15);
    old.m_Axes[0].m_PositiveKey = StringToKey("joystick 3 button 7");
    TypeTree tree;
    GenerateTypeTree(old, "InputManager", tree);
    EXPECT_EQ(tree.Root()->m_Version, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldInputManager*>(o)->Transfer(w); },
        &old);

    InputManager* upgraded = ReadMatching(tree, bytes);
    const std::vector<InputAxis>& axes = upgraded->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    EXPECT_EQ(axes[0].m_PositiveKey, 397);
    EXPECT_EQ(axes[14].GetName(), "Jump");
    EXPECT_EQ(axes[15].GetName(), "Submit");
    EXPECT_EQ(axes[16].GetName(), "Submit");
    EXPECT_EQ(axes[17].GetName(), "Cancel");
    EXPECT_EQ(axes[17].m_AltPositiveKey, 331);
    for (const InputAxis& a : axes)
        EXPECT_EQ(a.GetNameHash(), HashString32(a.GetName().c_str()));
    Object::DeleteInstance(upgraded);

    // Version 2 data is taken as saved.
    f.input->GetAxes().resize(4);
    TypeTree current;
    {
        TypeTreeWriter writer(current);
        f.input->TransferTypeTree(writer);
    }
    EXPECT_EQ(current.Root()->m_Version, 2);
    dynamic_array<uint8_t> currentBytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*f.input, currentBytes, kNoTransferInstructionFlags));
    InputManager* asSaved = ReadMatching(current, currentBytes);
    EXPECT_EQ(asSaved->GetAxes().size(), 4u);
    Object::DeleteInstance(asSaved);

    // Plain stream reads append nothing either.
    old.m_Axes.resize(2);
    InputManager* streamed = CreateObjectOfClass<InputManager>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*streamed, currentBytes, kNoTransferInstructionFlags));
    EXPECT_EQ(streamed->GetAxes().size(), 4u);
    Object::DeleteInstance(streamed);
}

TEST(InputManagerTest, SavedFormAndRoundTrip)
{
    InputFixture f;
    TypeTree tree;
    {
        TypeTreeWriter writer(tree);
        f.input->TransferTypeTree(writer);
    }
    TypeTreeIterator axesNode = tree.Root().FirstChild();
    ASSERT_FALSE(axesNode.IsNull());
    EXPECT_STREQ(axesNode.Name(), "m_Axes");
    EXPECT_STREQ(axesNode.Type(), "vector");
    EXPECT_EQ(axesNode->m_MetaFlag & 0x800u, 0x800u);
    TypeTreeIterator data = axesNode.FirstChild().FirstChild().Next();
    EXPECT_STREQ(data.Name(), "data");
    EXPECT_STREQ(data.Type(), "InputAxis");
    EXPECT_EQ(data->m_Version, 3);
    // The axis's own flags, outside the array (whose flag its children inherit).
    InputAxis sample;
    TypeTree axisTree;
    GenerateTypeTree(sample, "InputAxis", axisTree);
    struct Field
    {
        const char* name;
        const char* type;
        bool meta;
    };
    const Field fields[] = {
        {"m_Name", "string", false},
        {"descriptiveName", "string", false},
        {"descriptiveNegativeName", "string", false},
        {"negativeButton", "string", true},
        {"positiveButton", "string", true},
        {"altNegativeButton", "string", true},
        {"altPositiveButton", "string", true},
        {"gravity", "float", false},
        {"dead", "float", false},
        {"sensitivity", "float", true},
        {"snap", "bool", false},
        {"invert", "bool", false},
        {"type", "int", true},
        {"axis", "int", false},
        {"joyNum", "int", false},
    };
    TypeTreeIterator field = axisTree.Root().FirstChild();
    TypeTreeIterator inArray = data.FirstChild();
    for (const Field& expected : fields)
    {
        ASSERT_FALSE(field.IsNull()) << expected.name;
        ASSERT_FALSE(inArray.IsNull()) << expected.name;
        EXPECT_STREQ(field.Name(), expected.name);
        EXPECT_STREQ(inArray.Name(), expected.name);
        EXPECT_STREQ(field.Type(), expected.type);
        EXPECT_EQ((field->m_MetaFlag & 0x800u) != 0, expected.meta) << expected.name;
        field = field.Next();
        inArray = inArray.Next();
    }
    EXPECT_TRUE(field.IsNull());
    EXPECT_TRUE(inArray.IsNull());

    // Round trip through the stream writer and reader.
    InputAxis& edited = f.Axis(3);
    edited.SetName("Thrust");
    edited.descriptiveName = "Main engine";
    edited.m_NegativeKey = 397;
    edited.m_AltNegativeKey = 600; // not a key: saved as the empty name, read back as 0
    edited.joyNum = 4;
    edited.invert = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*f.input, bytes, kNoTransferInstructionFlags));
    InputManager* copy = CreateObjectOfClass<InputManager>();
    copy->GetAxes().clear();
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, kNoTransferInstructionFlags));
    ASSERT_EQ(copy->GetAxes().size(), 18u);
    const InputAxis& back = copy->GetAxes()[3];
    EXPECT_EQ(back.GetName(), "Thrust");
    EXPECT_EQ(back.GetNameHash(), HashString32("Thrust"));
    EXPECT_EQ(back.descriptiveName, "Main engine");
    EXPECT_EQ(back.m_NegativeKey, 397);
    EXPECT_EQ(back.m_AltNegativeKey, 0);
    EXPECT_EQ(back.m_PositiveKey, StringToKey("left alt"));
    EXPECT_EQ(back.joyNum, 4);
    EXPECT_TRUE(back.invert);
    for (size_t i = 0; i < 18; ++i)
    {
        if (i == 3)
            continue;
        const InputAxis& a = f.input->GetAxes()[i];
        const InputAxis& b = copy->GetAxes()[i];
        EXPECT_EQ(a.GetName(), b.GetName());
        EXPECT_EQ(a.m_PositiveKey, b.m_PositiveKey);
        EXPECT_EQ(a.m_AltPositiveKey, b.m_AltPositiveKey);
        EXPECT_EQ(a.gravity, b.gravity);
        EXPECT_EQ(a.dead, b.dead);
        EXPECT_EQ(a.sensitivity, b.sensitivity);
        EXPECT_EQ(a.snap, b.snap);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.axis, b.axis);
    }
    // The same bytes through the type-tree-matching reader.
    InputManager* matched = ReadMatching(tree, bytes);
    EXPECT_EQ(matched->GetAxes().size(), 18u);
    EXPECT_EQ(matched->GetAxes()[3].m_NegativeKey, 397);
    Object::DeleteInstance(matched);
    Object::DeleteInstance(copy);
}
} // namespace

namespace
{
TEST(TimeInputManagersTest, RegisteredInTheirContextSlots)
{
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kTimeManager], TimeManager::kClassID);
    EXPECT_EQ(GetManagerContext().m_ManagerClassIDs[kInputManager], InputManager::kClassID);
    EXPECT_EQ(TimeManager::kClassID, 5);
    EXPECT_EQ(InputManager::kClassID, 13);
    EXPECT_STREQ(Object::ClassIdToName(13), "InputManager");
    EXPECT_STREQ(Object::ClassIdToName(5), "TimeManager");

    InputManager* input = CreateObjectOfClass<InputManager>();
    SetManagerPtrInContext(kInputManager, input);
    EXPECT_EQ(GetInputManagerPtr(), input);
    EXPECT_FALSE(input->ShouldQuit());
    input->QuitApplication();
    EXPECT_TRUE(GetInputManagerPtr()->ShouldQuit());
    Object::DeleteInstance(input);
    EXPECT_EQ(GetInputManagerPtr(), nullptr); // destroying a manager empties its slot
}
} // namespace
