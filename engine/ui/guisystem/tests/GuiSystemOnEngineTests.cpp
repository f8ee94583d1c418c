// The UI library's component base and property assignment on the engine: the messages reach the
// overrides by name, the operational and destroyed tests follow the native object, the
// compare-and-assign rules (NaN, destroyed references) hold, and obsolete members carry their texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/controls/InputField.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/EventTrigger.h"
#include "engine/ui/guisystem/events/Raycaster.h"
#include "engine/ui/guisystem/events/StandaloneInputModule.h"
#include "engine/ui/guisystem/events/TouchInputModule.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/MethodAttributes.h"
#include "platform/runtime/Runtime.h"
#include "platform/appkit/testing/TestGroups.h"

namespace guisystem_tests
{
namespace TE = TorvoEngine;
using guisystem::PropertyAssign;
using guisystem::UIComponent;

// Counts the enable messages it receives through its override; its parent's bodies do nothing.
struct EnableCounter : UIComponent
{
    // Counts the calls that reach OnEnableOverride. Ctor zeroes it, so a test can compare against
    // absolute numbers.
    int32_t enables;
    void Ctor()
    {
        // Ctor is an ordinary method, so C++ doesn't chain it to the parent's. Without this call
        // the parent's own set-up would be skipped.
        UIComponent::Ctor();
        enables = 0;
    }
    // The C++ name differs from the message name on purpose: the class declares no OnEnable of its
    // own, so counter->OnEnable() still resolves to the inherited operation, which then has to
    // find this body through the runtime. The link between the two is the "OnEnable" string given
    // at registration.
    void OnEnableOverride() { ++enables; }
};

// Overrides nothing.
struct PlainComponent : UIComponent
{
    void Ctor() { UIComponent::Ctor(); }
};

// Describes the two component classes above to the runtime. It is handed over as a startup
// registration and not called directly by a test; AddComponent on either class relies on it having
// run.
void RegisterComponentTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemTests.dll");
    // The string "OnEnable" is what ties OnEnableOverride to the engine's message and to the base
    // operation's dispatch. If it were misspelled, the code would still compile but the count
    // would stay at 0.
    rt::ClassBuilder<EnableCounter, UIComponent>(image, "GuiSystemTests", "EnableCounter")
        .TORVO_RT_FIELD(EnableCounter, enables)
        .constructor<&EnableCounter::Ctor>()
        .method<&EnableCounter::OnEnableOverride>("OnEnable", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    // Registers a constructor and no methods, so messages sent to this class end in the parent's
    // bodies.
    rt::ClassBuilder<PlainComponent, UIComponent>(image, "GuiSystemTests", "PlainComponent")
        .constructor<&PlainComponent::Ctor>();
    // Comes after both builders so that it covers every class added to the image here; a new test
    // class belongs above this line.
    rt::ImageSetupAll(image);
}

// After the engine's modules (the library among them), as a program's own scripts are added.
void RegisterGuiSystemTestModule()
{
    // The module's install function only queues registrations. Each group of tests keeps its
    // classes behind a RegisterTestClasses function in its own namespace, so a new group needs its
    // own line in this list before its tests can create those classes.
    RegisterScriptRuntimeModule("GuiSystemTests",
                                []
                                {
                                    rt::RuntimeAddStartupRegistration(&RegisterComponentTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_rebuild_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_layout_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(
                                        &guisystem_layout_task_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_group_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_event_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_input_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_tween_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_graphic_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_control_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_scroll_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_image_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(&guisystem_text_tests::RegisterTestClasses);
                                    rt::RuntimeAddStartupRegistration(
                                        &guisystem_raycaster_tests::RegisterTestClasses);
                                });
}
// Hooks the function in as preparation for the whole test group, so the classes aren't registered
// separately by each test.
TORVO_TEST_GROUP_PREPARATION(RegisterGuiSystemTestModule);

// Fixture for the tests that create engine objects: objects obtained through Make are destroyed
// after the test, whether it passed or stopped early at an ASSERT.
class GuiSystemOnEngine : public testing::Test
{
protected:
    // Destroys in reverse order of creation: with Parent made before Child, Child goes first.
    // Equality with null is also true for an object already destroyed, so those a test removed
    // itself, or that went with their parent, are skipped and not destroyed twice.
    void TearDown() override
    {
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (!TE::Object::op_Equality(*it, nullptr))
                TE::Object::DestroyImmediate(*it);
    }
    // Creates a named object and records it for TearDown. The caller may destroy the object early
    // but must not remove it from the list.
    TE::GameObject* Make(const char* name)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        return m_made.back();
    }
    // Declared before the list and a member of the fixture, so it exists before the test body
    // starts and lasts until after TearDown has run.
    rt::Frame m_frame;
    // Holds the objects in creation order. Entries aren't erased when a test destroys an object,
    // which is why TearDown tests each one.
    std::vector<TE::GameObject*> m_made;
};

TEST_F(GuiSystemOnEngine, TheLibraryIsOneImageInstalledWithTheEnginesModules)
{
    ASSERT_NE(guisystem::GuiSystemImage(), nullptr);
    // Counting the rows, rather than stopping at the first match, catches both failures: 0 means
    // the library was never added to the module table, 2 means it would be installed twice.
    int32_t rows = 0;
    for (int32_t i = 0; i < GetRegisteredScriptRuntimeModuleCount(); ++i)
        if (GetRegisteredScriptRuntimeModules()[i].install == &guisystem::InstallGuiSystem)
            ++rows;
    EXPECT_EQ(rows, 1);
    EXPECT_NE(rt::ClassFromNameInImage(guisystem::GuiSystemImage(), "guisystem", "UIComponent"), nullptr);
    EXPECT_NE(rt::ClassFromNameInImage(guisystem::GuiSystemImage(), "guisystem", "ObjectDestroyer"), nullptr);
}

// Each placeable class carries its component menu path and order where reflection reads it.
TEST_F(GuiSystemOnEngine, PlaceableClassesCarryTheirMenuPathAndOrder)
{
    // Class names are without their namespace, which the lookup adds. Orders needn't be unique:
    // Mask and RectMask2D share 13, Toggle and InputField share 31.
    const struct
    {
        const char* klass;
        const char* menu;
        int32_t order;
    } rows[] = {
        {"Text", "UI/Text", 10},
        {"Image", "UI/Image", 11},
        {"RawImage", "UI/Raw Image", 12},
        {"Mask", "UI/Mask", 13},
        {"RectMask2D", "UI/Rect Mask 2D", 13},
        {"Shadow", "UI/Effects/Shadow", 14},
        {"Outline", "UI/Effects/Outline", 15},
        {"PositionAsUV1", "UI/Effects/Position As UV1", 16},
        {"Toggle", "UI/Toggle", 31},
        {"ToggleGroup", "UI/Toggle Group", 32},
        {"Slider", "UI/Slider", 33},
        {"Scrollbar", "UI/Scrollbar", 34},
        {"ScrollRect", "UI/Scroll Rect", 37},
        {"Selectable", "UI/Selectable", 70},
        {"InputField", "UI/Input Field", 31},
        {"LayoutElement", "Layout/Layout Element", 140},
        {"HorizontalLayoutGroup", "Layout/Horizontal Layout Group", 150},
        {"VerticalLayoutGroup", "Layout/Vertical Layout Group", 151},
        {"GridLayoutGroup", "Layout/Grid Layout Group", 152},
    };
    rt::Class* menuClass = rt::ClassOf<TE::ComponentMenuAttribute>();
    for (const auto& row : rows)
    {
        rt::Class* klass = rt::ClassFromNameInImage(guisystem::GuiSystemImage(), "guisystem", row.klass);
        // An ASSERT, since the class is used right after; it ends the test at the first unknown
        // name. The EXPECTs at the end of the loop let the remaining rows still be checked.
        ASSERT_NE(klass, nullptr) << row.klass;
        // A fresh list for each row, so that the size of 1 below counts this class's attributes
        // alone and found[0] is the only candidate.
        std::vector<rt::Object*> found;
        rt::ClassGetAttributes(klass, menuClass, found);
        ASSERT_EQ(found.size(), 1u) << row.klass;
        auto* menu = static_cast<TE::ComponentMenuAttribute*>(found[0]);
        EXPECT_EQ(rt::StringToUtf8(menu->get_componentMenu()), row.menu) << row.klass;
        EXPECT_EQ(menu->get_componentOrder(), row.order) << row.klass;
    }
}

// Every obsolete member of the library carries its text (and, for the old trigger list, the error flag)
// where reflection reads it; a member that has two overloads of one name is matched by either.
TEST_F(GuiSystemOnEngine, ObsoleteMembersCarryTheirMessages)
{
    // The expected texts are the library's own constants, so this checks that the right constant
    // is attached to the right member, not its wording. Properties are listed by accessor, get_
    // and set_ separately, because the attribute is read from methods.
    const struct
    {
        const char* klass;
        const char* member; // null: the class itself
        const char* message;
        bool error;
    } rows[] = {
        {"Image", "get_eventAlphaThreshold", guisystem::Image::kEventAlphaThresholdObsolete, false},
        {"Image", "set_eventAlphaThreshold", guisystem::Image::kEventAlphaThresholdObsolete, false},
        {"Graphic", "FillVertexList", guisystem::Graphic::kFillVertexListObsolete, false},
        {"Graphic", "OnPopulateMesh", guisystem::Graphic::kPopulateMeshObsolete, false},
        {"EventSystem", "get_lastSelectedGameObject", guisystem::EventSystem::kLastSelectedObsolete, false},
        {"Raycaster", "get_legacyPriority", guisystem::Raycaster::kLegacyPriorityObsolete, false},
        {"StandaloneInputModule", "get_inputMode", guisystem::StandaloneInputModule::kInputModeObsolete,
         false},
        {"StandaloneInputModule", "get_allowActivationOnMobileDevice",
         guisystem::StandaloneInputModule::kMobileActivationObsolete, false},
        {"StandaloneInputModule", "set_allowActivationOnMobileDevice",
         guisystem::StandaloneInputModule::kMobileActivationObsolete, false},
        {"TouchInputModule", nullptr, guisystem::TouchInputModule::kObsolete, false},
        {"TouchInputModule", "get_allowActivationOnStandalone",
         guisystem::TouchInputModule::kStandaloneObsolete, false},
        {"TouchInputModule", "set_allowActivationOnStandalone",
         guisystem::TouchInputModule::kStandaloneObsolete, false},
        {"EventTrigger", "get_delegates", guisystem::EventTrigger::kDelegatesObsolete, true},
        {"EventTrigger", "set_delegates", guisystem::EventTrigger::kDelegatesObsolete, true},
        {"Selectable", "IsHeld", guisystem::Selectable::kIsHeldObsolete, false},
        {"InputField", "get_onValueChange", guisystem::InputField::kOnValueChangeObsolete, false},
        {"InputField", "ScreenToTextLocal", guisystem::InputField::kScreenToTextLocalObsolete, false},
    };
    rt::Class* obsolete = rt::ClassOf<rt::ObsoleteAttribute>();
    for (const auto& row : rows)
    {
        // Label for the failure messages. The null test matters here: building a std::string from
        // a null member name is undefined.
        const std::string where = std::string(row.klass) + "." + (row.member ? row.member : "(class)");
        rt::Class* klass = rt::ClassFromNameInImage(guisystem::GuiSystemImage(), "guisystem", row.klass);
        ASSERT_NE(klass, nullptr) << where;
        std::vector<rt::Object*> found;
        if (row.member == nullptr)
            rt::ClassGetAttributes(klass, obsolete, found);
        else
        {
            // Gathers the attributes of every method with the wanted name into one list. For an
            // overloaded name the list may therefore hold entries from several methods, and one
            // that fits is enough.
            std::vector<rt::Method*> methods;
            rt::ClassGetMethods(klass, methods);
            for (rt::Method* m : methods)
                if (std::string(rt::MethodGetName(m)) == row.member)
                    rt::MethodGetAttributes(m, obsolete, found, false);
        }
        // Separates a member with no attribute at all from one whose text or flag differs, which
        // the final check reports.
        ASSERT_FALSE(found.empty()) << where << " is not marked obsolete";
        // Text and error flag have to agree on the same attribute; a right text on one and a right
        // flag on another don't count.
        bool matched = false;
        for (rt::Object* o : found)
        {
            auto* a = static_cast<rt::ObsoleteAttribute*>(o);
            ASSERT_NE(a->get_Message(), nullptr) << where;
            if (rt::StringToUtf8(a->get_Message()) == row.message && a->get_IsError() == row.error)
                matched = true;
        }
        EXPECT_TRUE(matched) << where << ": no attribute reads \"" << row.message << "\"";
    }
}

TEST_F(GuiSystemOnEngine, TheEnginesMessagesReachTheOverrideAndTheBaseBodiesDoNothing)
{
    // The new object is active, so adding the component enables it at once and the count is
    // already 1 before the test does anything else.
    auto* counter = Make("Counter")->AddComponent<EnableCounter>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->enables, 1) << "the engine sends OnEnable by name when the component becomes enabled";
    // Disabling must not count. The pair of calls adds exactly one, taking the count from 1 to 2.
    counter->set_enabled(false);
    counter->set_enabled(true);
    EXPECT_EQ(counter->enables, 2);
    counter->OnEnable();
    EXPECT_EQ(counter->enables, 3) << "the base operation dispatches to the class's override";

    auto* plain = Make("Plain")->AddComponent<PlainComponent>();
    ASSERT_NE(plain, nullptr);
    // These calls run the parent's bodies directly. The check after them shows that the component
    // is still enabled and active.
    plain->OnEnable();
    plain->OnCanvasHierarchyChanged();
    plain->OnRectTransformDimensionsChange();
    EXPECT_TRUE(plain->IsOperational());
}

TEST_F(GuiSystemOnEngine, OperationalFollowsEnabledAndTheHierarchysActivity)
{
    TE::GameObject* parent = Make("Parent");
    TE::GameObject* child = Make("Child");
    child->get_transform()->SetParent(parent->get_transform());
    auto* component = child->AddComponent<PlainComponent>();
    component->set_enabled(false);
    EXPECT_FALSE(component->IsOperational());
    component->set_enabled(true);
    EXPECT_TRUE(component->IsOperational());
    // Only the parent is switched off; the component's enabled flag and the child's own state are
    // untouched. The false result must therefore come from the hierarchy, and it reverts once the
    // parent is active again.
    parent->SetActive(false);
    EXPECT_FALSE(component->IsOperational());
    parent->SetActive(true);
    EXPECT_TRUE(component->IsOperational());
}

TEST_F(GuiSystemOnEngine, AHeldComponentKnowsItsNativeObjectIsGone)
{
    auto* component = Make("Doomed")->AddComponent<PlainComponent>();
    EXPECT_FALSE(component->WasDestroyed());
    // Destroys the component alone; its game object stays for TearDown. The held pointer can still
    // be asked afterwards, since the scripting object outlasts its native part.
    TE::Object::DestroyImmediate(component);
    EXPECT_TRUE(component->WasDestroyed());
}

TEST(PropertyAssign, ValuesAssignOnlyOnAChangeAndNaNEqualsNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float f = 1.0f;
    EXPECT_FALSE(PropertyAssign::SetValue(f, 1.0f));
    // The return value means "changed". Going from 1 to NaN is a change, but a second NaN is not,
    // although a plain == would call the two different and report a change on each call.
    EXPECT_TRUE(PropertyAssign::SetValue(f, nan));
    EXPECT_TRUE(std::isnan(f));
    EXPECT_FALSE(PropertyAssign::SetValue(f, nan)) << "a NaN set twice changes once";
    EXPECT_TRUE(PropertyAssign::SetValue(f, 2.0f));
    EXPECT_EQ(f, 2.0f);

    int32_t i = 3;
    EXPECT_FALSE(PropertyAssign::SetValue(i, 3));
    EXPECT_TRUE(PropertyAssign::SetValue(i, -3));
    EXPECT_EQ(i, -3);
    enum class Mode : int32_t { A, B };
    Mode m = Mode::A;
    EXPECT_FALSE(PropertyAssign::SetValue(m, Mode::A));
    EXPECT_TRUE(PropertyAssign::SetValue(m, Mode::B));
    bool b = false;
    EXPECT_TRUE(PropertyAssign::SetValue(b, true));
    EXPECT_FALSE(PropertyAssign::SetValue(b, true));
}

TEST(PropertyAssign, AColourWithANaNChannelAlwaysAssigns)
{
    // Colours differ from single floats here: a NaN channel is unequal even to itself, so
    // assigning the same NaN colour twice returns true both times.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TE::Color c{0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_FALSE(PropertyAssign::SetColor(c, TE::Color{0.25f, 0.5f, 0.75f, 1.0f}));
    // Only alpha differs, 1 against 0.5, which shows that the fourth channel takes part in the
    // comparison.
    EXPECT_TRUE(PropertyAssign::SetColor(c, TE::Color{0.25f, 0.5f, 0.75f, 0.5f}));
    EXPECT_EQ(c.a, 0.5f);
    EXPECT_TRUE(PropertyAssign::SetColor(c, TE::Color{nan, 0.5f, 0.75f, 0.5f}));
    EXPECT_TRUE(PropertyAssign::SetColor(c, TE::Color{nan, 0.5f, 0.75f, 0.5f}));
    // -0 and +0 compare equal.
    TE::Color z{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(PropertyAssign::SetColor(z, TE::Color{-0.0f, 0.0f, 0.0f, 0.0f}));
}

struct Pair
{
    int32_t a;
    int32_t b;
    // The equality that SetEquatable relies on; the struct has no operator==. A field added to
    // Pair has to be compared here too, or a change in it alone would go unnoticed.
    bool Equals(const Pair& other) const { return a == other.a && b == other.b; }
};

TEST(PropertyAssign, RecordsUseTheirOwnEqualityAndCopyWhole)
{
    Pair p{1, 2};
    EXPECT_FALSE(PropertyAssign::SetEquatable(p, Pair{1, 2})) << "a record rebuilt field by field is equal";
    EXPECT_TRUE(PropertyAssign::SetEquatable(p, Pair{3, 4}));
    EXPECT_EQ(p.a, 3);
    EXPECT_EQ(p.b, 4);
}

TEST_F(GuiSystemOnEngine, ReferencesCompareUnderEngineObjectEquality)
{
    TE::GameObject* field = nullptr;
    EXPECT_FALSE(PropertyAssign::SetReference(field, static_cast<TE::GameObject*>(nullptr)));
    TE::GameObject* a = Make("A");
    TE::GameObject* other = Make("B");
    EXPECT_TRUE(PropertyAssign::SetReference(field, a));
    EXPECT_EQ(field, a);
    EXPECT_FALSE(PropertyAssign::SetReference(field, a));
    EXPECT_TRUE(PropertyAssign::SetReference(field, other));
    // The field still holds the address of the destroyed object. Under engine equality that equals
    // null, so assigning null returns false and writes nothing, and the raw pointer comparison
    // below still finds the old address.
    TE::Object::DestroyImmediate(other);
    EXPECT_FALSE(PropertyAssign::SetReference(field, static_cast<TE::GameObject*>(nullptr)))
        << "a destroyed object equals null";
    EXPECT_EQ(field, other);
    EXPECT_TRUE(PropertyAssign::SetReference(field, a));
}

TEST_F(GuiSystemOnEngine, TheDestroyerSkipsNullAndDefersToTheEndOfTheFrame)
{
    guisystem::ObjectDestroyer::Destroy(nullptr);
    TE::GameObject* doomed = Make("Doomed");
    // The deferred destruction expected below is the player's behaviour, so the test stops here if
    // it runs in an editor.
    ASSERT_FALSE(TE::Application::get_isEditor());
    guisystem::ObjectDestroyer::Destroy(doomed);
    EXPECT_FALSE(TE::Object::op_Equality(doomed, nullptr)) << "a player destroys at the end of the frame";
    // Equality with null is false before this frame and true after it, which pins the destruction
    // to the end of the frame and not to the call.
    bindtest::RunFrame();
    EXPECT_TRUE(TE::Object::op_Equality(doomed, nullptr));
    // A second call on an object that is already gone must be accepted like the null at the start.
    // TearDown then finds it equal to null and skips it.
    guisystem::ObjectDestroyer::Destroy(doomed);
}
} // namespace guisystem_tests
