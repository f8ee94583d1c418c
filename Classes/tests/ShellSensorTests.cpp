// Sensors and game controllers: orientation compensation, the accelerometer on its queue thread, virtual
// pads through the GameController framework into the input manager's joysticks and keys.
#include "platform/appkit/testing/TemporaryHome.h"

#include <gtest/gtest.h>

#include <memory>

#include "Classes/Sensors.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GameController.h"
#include "platform/appkit/Motion.h"

namespace
{
TEST(SensorOrientation, VectorsTurnWithTheContentOrientation)
{
    struct Case
    {
        int32_t orientation;
        Vector3Shell expected;
    };
    // With this input, orientation 2 negates x and y, 3 gives (-y, x) = (0.9, 0.1) and 4 gives (y,
    // -x) = (-0.9, -0.1). Orientation 0 leaves the vector as 1 does, and z does not change in any
    // of them.
    const Vector3Shell in{0.1f, -0.9f, 0.25f};
    for (const Case& c :
         {Case{1, {0.1f, -0.9f, 0.25f}}, Case{2, {-0.1f, 0.9f, 0.25f}}, Case{3, {0.9f, 0.1f, 0.25f}},
          Case{4, {-0.9f, -0.1f, 0.25f}}, Case{0, {0.1f, -0.9f, 0.25f}}})
    {
        const Vector3Shell out = CompensateForOrientation(in, c.orientation);
        EXPECT_FLOAT_EQ(out.x, c.expected.x) << c.orientation;
        EXPECT_FLOAT_EQ(out.y, c.expected.y) << c.orientation;
        EXPECT_FLOAT_EQ(out.z, c.expected.z) << c.orientation;
    }
    // The identity attitude turned upside down is a half turn about z.
    const QuaternionShell q = CompensateAttitudeForOrientation(QuaternionShell(), 2);
    // A turn by an angle t about z has z = sin(t/2) and w = cos(t/2), so 180 degrees gives 1 and
    // 0.
    EXPECT_FLOAT_EQ(q.z, 1.0f);
    EXPECT_FLOAT_EQ(q.w, 0.0f);
}

// Gives each test a headless backend, the controller framework and fresh input and settings
// managers. The two managers belong to the fixture, while the backend is handed over at
// installation and only borrowed afterwards.
class SensorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Observers are process-wide; one left by an earlier test would still be called during
        // this one.
        ak::NotificationCenter::Default().RemoveAllObservers();
        backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        ak::InstallGameControllerFramework();
        input = CreateObjectOfClass<InputManager>();
        SetManagerPtrInContext(kInputManager, input);
        settings = CreateObjectOfClass<PlayerSettings>();
        SetManagerPtrInContext(kPlayerSettings, settings);
        ResetSensorsForTests();
    }
    void TearDown() override
    {
        // The pads are attached to the platform and not to the fixture, so one left here would
        // still be connected in the next test.
        for (int pad : pads)
            ak::DetachVirtualPad(pad);
        ResetSensorsForTests();
        SetManagerPtrInContext(kInputManager, nullptr);
        SetManagerPtrInContext(kPlayerSettings, nullptr);
        Object::DeleteInstance(input);
        Object::DeleteInstance(settings);
        ak::RemoveBackend();
    }
    // Records the pad so that TearDown can detach it. A negative number is a failed attach; it is
    // checked with EXPECT because the fatal ASSERT forms work only in functions that return void.
    int Attach()
    {
        const int pad = ak::AttachVirtualPad();
        EXPECT_GE(pad, 0);
        pads.push_back(pad);
        return pad;
    }
    // Ends the previous input frame before polling, not after, so what this poll reports is still
    // there when the test reads it.
    void Frame()
    {
        input->InputEndFrame();
        UpdateGameControllers();
    }

    ak::HeadlessBackend* backend = nullptr;
    InputManager* input = nullptr;
    PlayerSettings* settings = nullptr;
    std::vector<int> pads;
};

TEST_F(SensorTest, AccelerometerSamplesArriveFromTheQueueThreadCompensated)
{
    // A frequency of 0 has to give an interval of 0 and not a division by zero; 60 further down
    // gives 1/60 of a second.
    settings->accelerometerFrequency = 0;
    StartMotionSensors();
    EXPECT_EQ(AccelerometerUpdateIntervalForTests(), 0.0);
    StopMotionSensors();

    settings->accelerometerFrequency = 60;
    PublishContentOrientation(2);
    StartMotionSensors();
    EXPECT_DOUBLE_EQ(AccelerometerUpdateIntervalForTests(), 1.0 / 60.0);
    ak::SetDeviceAcceleration(ak::Acceleration{0.1, -0.9, 0}, true);
    const Vector3Shell a = GetAcceleration();
    // Orientation 2 negates x and y, so (0.1, -0.9) arrives as (-0.1, 0.9).
    EXPECT_FLOAT_EQ(a.x, -0.1f);
    EXPECT_FLOAT_EQ(a.y, 0.9f);
    EXPECT_FLOAT_EQ(a.z, 0.0f);
    // The orientation is read on the sensor thread at each sample.
    PublishContentOrientation(4);
    ak::SetDeviceAcceleration(ak::Acceleration{0.1, -0.9, 0}, true);
    // Orientation 4 gives (y, -x), so the same sample now reads (-0.9, -0.1), without the sensors
    // having been restarted.
    EXPECT_FLOAT_EQ(GetAcceleration().x, -0.9f);
    EXPECT_FLOAT_EQ(GetAcceleration().y, -0.1f);
    StopMotionSensors();
    // The acceleration is state of the platform that the fixture does not put back.
    ak::SetDeviceAcceleration(ak::Acceleration{}, false);
}

TEST_F(SensorTest, PadButtonsBecomeJoystickKeysAndAxes)
{
    // Pads are numbered from 1 in the order of attaching: `first` is joystick 1 and `second`
    // joystick 2.
    const int first = Attach();
    const int second = Attach();
    Frame();
    ASSERT_TRUE(ak::SetVirtualPadButton(second, "a", true));
    ASSERT_TRUE(ak::SetVirtualPadAxis(first, "lefty", -1.0f));
    Frame();
    EXPECT_TRUE(input->GetKey(KeyCodeFromName("joystick 2 button 14")));
    // A name without a joystick number means any joystick, so the press on pad 2 shows here and
    // under its own number, but not under joystick 1.
    EXPECT_TRUE(input->GetKey(KeyCodeFromName("joystick button 14")));
    EXPECT_FALSE(input->GetKey(KeyCodeFromName("joystick 1 button 14")));
    // A button can also be read as an axis with its own number: pressed gives 1.0 on axis 14.
    EXPECT_EQ(input->GetJoystickPosition(2, 14), 1.0f);
    EXPECT_EQ(input->GetJoystickPosition(1, 1), -1.0f);

    // B on both pads, then released on one: the any-joystick key stays pressed.
    ak::SetVirtualPadButton(first, "b", true);
    ak::SetVirtualPadButton(second, "b", true);
    Frame();
    ak::SetVirtualPadButton(first, "b", false);
    Frame();
    EXPECT_TRUE(input->GetKey(KeyCodeFromName("joystick button 13")));
    EXPECT_FALSE(input->GetKey(KeyCodeFromName("joystick 1 button 13")));

    // Start is the pause button: button 0 for one polled frame.
    ak::SetVirtualPadButton(first, "start", true);
    Frame();
    EXPECT_TRUE(input->GetKey(KeyCodeFromName("joystick 1 button 0")));
    EXPECT_TRUE(input->GetKey(KeyCodeFromName("joystick button 0")));
    // The test never releases start, so the return to false is the work of the next poll and not
    // of a release.
    Frame();
    EXPECT_FALSE(input->GetKey(KeyCodeFromName("joystick 1 button 0")));
}

// The polled class belongs to its framework: a framework removed (or another installed in its place) after
// the first poll must not leave the next poll calling into a freed class.
TEST_F(SensorTest, PollsGoOnAfterTheControllerFrameworkIsRemoved)
{
    const int pad = Attach();
    Frame();
    // Installing null under the path takes the framework away between two polls.
    ak::InstallFramework(ak::kGameControllerFrameworkPath, nullptr);
    ASSERT_TRUE(ak::SetVirtualPadButton(pad, "a", true));
    Frame();
    // The pad's state outlives the framework, so the press made after the removal must still
    // arrive.
    EXPECT_TRUE(input->GetKey(KeyCodeFromName("joystick 1 button 14")));
    ak::InstallGameControllerFramework();
}

TEST_F(SensorTest, AButtonBeyondTheAggregatedRecordsIsLoggedAndDropped)
{
    // Valid buttons run from 0 to BTN_COUNT - 1, so this one lies beyond the last record. The loop
    // below makes sure it was not written to one of the valid buttons instead.
    ReportAggregatedJoystickButton(1, BTN_COUNT + 2, true);
    UpdateGameControllers();
    for (int32_t n = 0; n < BTN_COUNT; ++n)
        EXPECT_FALSE(input->GetKey(KeyCodeFromName("joystick button " + std::to_string(n)))) << n;
}
} // namespace
