// The script-side canvas, canvas group and canvas renderer over recording test doubles of their internal
// calls: each member reaches its own call, the will-render-canvases event combines, checks and is sent by
// name, the material-and-texture form keeps at least one material slot, and the stream conversions pass
// their lists in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/scripting/api/ui/RectTransform.h"

namespace canvas_tests
{
using namespace TorvoEngine;
using apitest::Raised;
namespace icall = TorvoEngine::icall;
using icall::Id;

// Replaces the native side of the canvas classes with recorders and checks what the script-side
// members send them. Each recorder appends one text line to g_calls, and a setter also stores its
// number in g_values, where the matching getter finds it. Tests therefore compare whole call logs,
// or plant a value in g_values and watch how a member reacts. The recorders are registered once
// per process, while the fixture clears the logs and the static event before every test.
std::vector<std::string> g_calls;
std::map<std::string, float> g_values; // what the setters stored, by call name without the get_/set_ part

// %g drops trailing zeros, so 2.0f is logged as "2" and 0.5f as "0.5"; the expected lists rely on
// that form.
std::string Arg(float v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}
std::string Arg(int32_t v)
{
    return std::to_string(v);
}
// Without this overload a bool would promote to int32_t and be logged as 1 or 0.
std::string Arg(bool v)
{
    return v ? "true" : "false";
}
// Object pointers prefer this overload to the bool one. Addresses change from run to run, so only
// null or non-null is logged.
std::string Arg(const void* p)
{
    return p == nullptr ? "null" : "obj";
}

// Gives a getter and its setter one shared key: both get_scaleFactor and set_scaleFactor of Canvas
// become "TorvoEngine.Canvas::scaleFactor". The class stays in the key, so equal property names on
// two classes do not mix.
std::string Key(const char* name)
{
    std::string n(name);
    n = n.substr(0, n.find('('));
    // The name must contain "::", since the position is used without a check.
    const size_t at = n.find("::") + 2;
    if (n.compare(at, 4, "get_") == 0 || n.compare(at, 4, "set_") == 0)
        n.erase(at, 4);
    return n;
}

// Declared without a body; the specialization below exists to split a signature into its result
// and argument types.
template <Id I, class Sig> struct Recorder;
template <Id I, class R, class... A> struct Recorder<I, R(A...)>
{
    // Each call ID gets its own instantiation, which is how a plain function pointer knows which
    // call it stands for.
    static R Body(A... args)
    {
        std::string line = icall::Name(I);
        // Cuts the name down to the bare method, so the log does not say which class was called;
        // "TorvoEngine.Canvas::get_sortingOrder" becomes "get_sortingOrder".
        line = line.substr(line.find("::") + 2);
        line = line.substr(0, line.find('('));
        ((line += " " + Arg(args)), ...);
        g_calls.push_back(line);
        // Two parameters mean an object and one value, the shape of a setter. SetMesh has that
        // shape too, but its pointer is filtered out by the arithmetic test below.
        if constexpr (sizeof...(A) == 2)
        {
            const auto value = std::get<1>(std::tuple<A...>(args...));
            if constexpr (std::is_arithmetic_v<decltype(value)>)
                g_values[Key(icall::Name(I))] = static_cast<float>(value);
        }
        // Pointer getters give null; numeric, bool and enum getters give the stored value cast
        // back, so a sortingOrder set to 7 is kept as 7.0f and read as 7. A key nobody has set is
        // created as 0, which reads as false for a bool.
        if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else if constexpr (std::is_enum_v<R> || std::is_arithmetic_v<R>)
            return static_cast<R>(g_values[Key(icall::Name(I))]);
    }
};

// Takes each body's signature from the call's own traits, so a recorder cannot drift from the
// declared parameter types.
template <Id... I> void Record()
{
    (icall::Register<I>(&Recorder<I, typename icall::Traits<I>::Signature>::Body), ...);
}

void RegisterRecorders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Only the IDs listed here and below are logged, so a newly tested member needs its call added
    // before it can show up in g_calls.
    Record<Id::Canvas_get_renderMode, Id::Canvas_get_isRootCanvas, Id::Canvas_get_worldCamera,
           Id::Canvas_get_scaleFactor, Id::Canvas_set_scaleFactor, Id::Canvas_get_referencePixelsPerUnit,
           Id::Canvas_set_referencePixelsPerUnit, Id::Canvas_get_pixelPerfect, Id::Canvas_get_renderOrder,
           Id::Canvas_get_overrideSorting, Id::Canvas_set_overrideSorting, Id::Canvas_get_sortingOrder,
           Id::Canvas_set_sortingOrder, Id::Canvas_get_targetDisplay, Id::Canvas_get_sortingLayerID,
           Id::Canvas_set_sortingLayerID, Id::Canvas_get_rootCanvas, Id::Canvas_GetDefaultCanvasMaterial,
           Id::Canvas_GetETC1SupportedCanvasMaterial>();
    Record<Id::CanvasGroup_get_alpha, Id::CanvasGroup_set_alpha, Id::CanvasGroup_get_interactable,
           Id::CanvasGroup_get_blocksRaycasts, Id::CanvasGroup_get_ignoreParentGroups>();
    Record<Id::CanvasRenderer_INTERNAL_CALL_SetColor, Id::CanvasRenderer_INTERNAL_CALL_GetColor,
           Id::CanvasRenderer_INTERNAL_CALL_EnableRectClipping, Id::CanvasRenderer_DisableRectClipping,
           Id::CanvasRenderer_set_hasPopInstruction, Id::CanvasRenderer_get_materialCount,
           Id::CanvasRenderer_set_materialCount, Id::CanvasRenderer_SetMaterial,
           Id::CanvasRenderer_set_popMaterialCount, Id::CanvasRenderer_SetPopMaterial,
           Id::CanvasRenderer_SetTexture, Id::CanvasRenderer_SetAlphaTexture, Id::CanvasRenderer_SetMesh,
           Id::CanvasRenderer_Clear, Id::CanvasRenderer_get_cull, Id::CanvasRenderer_set_cull,
           Id::CanvasRenderer_get_absoluteDepth, Id::CanvasRenderer_get_hasMoved,
           Id::CanvasRenderer_SplitUIVertexStreamsInternal, Id::CanvasRenderer_SplitIndiciesStreamsInternal,
           Id::CanvasRenderer_CreateUIVertexStreamInternal>();
}

// A runtime class, because delegates need methods the runtime knows. The list is static so the
// tests can read it without an instance, which is why SetUp has to clear it. Driven takes a
// RectTransform to fit a different delegate type from the other two.
struct Listener : rt::Object
{
    static inline std::vector<std::string> heard;
    void First() { heard.push_back("first"); }
    void Second() { heard.push_back("second"); }
    void Driven(RectTransform*) { heard.push_back("driven"); }
};

class CanvasScript : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRecorders();
        // Class registration lasts for the whole process, whereas SetUp runs per test; the flag
        // keeps the class from being built twice.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            rt::Image* image = rt::ImageGetOrCreate("Assembly-CanvasTests.dll");
            rt::ClassBuilder<Listener>(image, "CanvasTests", "Listener")
                .TORVO_RT_METHOD(Listener, First)
                .TORVO_RT_METHOD(Listener, Second)
                .TORVO_RT_METHOD(Listener, Driven);
            rt::ImageSetupAll(image);
        }
        apitest::ResetState();
        g_calls.clear();
        g_values.clear();
        Listener::heard.clear();
        // The event is a static field, so a handler left by one test would otherwise fire in the
        // next.
        Canvas::willRenderCanvases = nullptr;
        m_Object = rt::NewObject<GameObject>(RT_STR("Panel"));
    }
    void TearDown() override { Canvas::willRenderCanvases = nullptr; }
    GameObject* m_Object = nullptr;
};

TEST_F(CanvasScript, TheWillRenderEventCombinesChecksItsTypeAndIsSentByName)
{
    Canvas::ForceCanvasUpdate(); // nothing subscribed: nothing happens
    auto* listener = rt::NewObject<Listener>();
    auto* first = rt::NewDelegate<WillRenderCanvases, &Listener::First>(listener);
    // Both delegates share one listener, so the list shows the order in which they ran.
    auto* second = rt::NewDelegate<WillRenderCanvases, &Listener::Second>(listener);
    Canvas::add_willRenderCanvases(first);
    Canvas::add_willRenderCanvases(second);
    // The toolkit's call, by name.
    rt::Method* send = rt::ClassGetMethodFromName(rt::ClassOf<Canvas>(), "SendWillRenderCanvases", 0);
    ASSERT_NE(send, nullptr);
    rt::Object* exception = nullptr;
    // The target is null because the method is static; a script exception would come back through
    // the last argument instead of leaving the call.
    rt::RuntimeInvoke(send, nullptr, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    Canvas::remove_willRenderCanvases(first);
    Canvas::ForceCanvasUpdate();
    // The send by name ran both handlers in the order they were added, and the forced update after
    // the removal ran only the second: three entries in all.
    EXPECT_EQ(Listener::heard, (std::vector<std::string>{"first", "second", "second"}));

    // A handler of another delegate type is refused and the field keeps its value.
    Canvas::remove_willRenderCanvases(second);
    // Removing the last handler leaves null rather than an empty delegate, which gives the refusal
    // below a known starting value.
    ASSERT_EQ(Canvas::willRenderCanvases, nullptr);
    auto* other = rt::NewDelegate<ReapplyDrivenProperties, &Listener::Driven>(listener);
    // The cast silences the C++ type check, so the refusal has to come from the run-time one.
    // rfind with position 0 returns 0 only when the text starts with the exception's name.
    EXPECT_EQ(Raised([&] { Canvas::add_willRenderCanvases(reinterpret_cast<WillRenderCanvases*>(other)); })
                  .rfind("InvalidCastException", 0),
              0u);
    EXPECT_EQ(Canvas::willRenderCanvases, nullptr);
}

TEST_F(CanvasScript, EveryMemberReachesItsOwnCall)
{
    auto* canvas = m_Object->AddComponent<Canvas>();
    auto* group = m_Object->AddComponent<CanvasGroup>();
    auto* renderer = m_Object->AddComponent<CanvasRenderer>();
    ASSERT_TRUE(canvas && group && renderer);
    // The numbers all differ, so a setter wired to the wrong call would show up in the log or in
    // the values read back.
    canvas->set_scaleFactor(2);
    canvas->set_referencePixelsPerUnit(50);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(7);
    canvas->set_sortingLayerID(3);
    EXPECT_EQ(canvas->get_scaleFactor(), 2.0f);
    EXPECT_EQ(canvas->get_referencePixelsPerUnit(), 50.0f);
    EXPECT_TRUE(canvas->get_overrideSorting());
    EXPECT_EQ(canvas->get_sortingOrder(), 7);
    EXPECT_EQ(canvas->get_sortingLayerID(), 3);
    // From here many results are ignored: unset getters give null or zero, and the log line is
    // what counts.
    canvas->get_renderMode();
    canvas->get_isRootCanvas();
    canvas->get_worldCamera();
    canvas->get_pixelPerfect();
    canvas->get_renderOrder();
    canvas->get_targetDisplay();
    canvas->get_rootCanvas();
    // Static calls have no object, so their log lines carry no argument.
    Canvas::GetDefaultCanvasMaterial();
    Canvas::GetETC1SupportedCanvasMaterial();
    group->set_alpha(0.5f);
    EXPECT_EQ(group->get_alpha(), 0.5f);
    group->get_interactable();
    group->get_ignoreParentGroups();
    // Colours and rectangles cross by address, so they are logged as "obj" and their contents are
    // not checked.
    renderer->SetColor(Color{1, 0, 0, 1});
    renderer->GetColor();
    renderer->EnableRectClipping(Rect{0, 0, 10, 10});
    renderer->DisableRectClipping();
    renderer->set_hasPopInstruction(true);
    renderer->set_popMaterialCount(2);
    renderer->SetPopMaterial(nullptr, 1);
    renderer->SetAlphaTexture(nullptr);
    renderer->SetMesh(nullptr);
    renderer->Clear();
    renderer->set_cull(true);
    EXPECT_TRUE(renderer->get_cull());
    renderer->get_absoluteDepth();
    renderer->get_hasMoved();
    // Lists the calls in the exact order made above; a call added there needs its line at the same
    // place here.
    const std::vector<std::string> expected = {
        "set_scaleFactor obj 2",
        "set_referencePixelsPerUnit obj 50",
        "set_overrideSorting obj true",
        "set_sortingOrder obj 7",
        "set_sortingLayerID obj 3",
        "get_scaleFactor obj",
        "get_referencePixelsPerUnit obj",
        "get_overrideSorting obj",
        "get_sortingOrder obj",
        "get_sortingLayerID obj",
        "get_renderMode obj",
        "get_isRootCanvas obj",
        "get_worldCamera obj",
        "get_pixelPerfect obj",
        "get_renderOrder obj",
        "get_targetDisplay obj",
        "get_rootCanvas obj",
        "GetDefaultCanvasMaterial",
        "GetETC1SupportedCanvasMaterial",
        "set_alpha obj 0.5",
        "get_alpha obj",
        "get_interactable obj",
        "get_ignoreParentGroups obj",
        "INTERNAL_CALL_SetColor obj obj",
        "INTERNAL_CALL_GetColor obj obj",
        "INTERNAL_CALL_EnableRectClipping obj obj",
        "DisableRectClipping obj",
        "set_hasPopInstruction obj true",
        "set_popMaterialCount obj 2",
        "SetPopMaterial obj null 1",
        "SetAlphaTexture obj null",
        "SetMesh obj null",
        "Clear obj",
        "set_cull obj true",
        "get_cull obj",
        "get_absoluteDepth obj",
        "get_hasMoved obj",
    };
    EXPECT_EQ(g_calls, expected);
}

// The answer follows blocksRaycasts alone. A point far outside and a null camera change nothing,
// so the group does no hit test of its own.
TEST_F(CanvasScript, AGroupAcceptsRaycastsWhereverItBlocksThem)
{
    auto* group = m_Object->AddComponent<CanvasGroup>();
    for (bool blocks : {false, true})
    {
        // Planted straight into the store under the key that the getter's recorder computes,
        // without going through a setter.
        g_values["TorvoEngine.CanvasGroup::blocksRaycasts"] = blocks ? 1.0f : 0.0f;
        EXPECT_EQ(group->AcceptsRaycastAt(Vector2{5, 5}, nullptr), blocks);
        EXPECT_EQ(group->AcceptsRaycastAt(Vector2{-1e6f, 3}, nullptr), blocks);
    }
}

TEST_F(CanvasScript, TheMaterialAndTextureFormKeepsAtLeastOneSlotAndStreamsPassTheirListsInOrder)
{
    auto* renderer = m_Object->AddComponent<CanvasRenderer>();
    auto* material = static_cast<Material*>(apitest::FakeCreate(rt::ClassOf<Material>(), "UI"));
    for (int32_t count : {0, 3})
    {
        SCOPED_TRACE(count);
        // Planted again on each pass because the member writes the count back under this same key:
        // after the pass with 0 it holds 1.
        g_values["TorvoEngine.CanvasRenderer::materialCount"] = float(count);
        g_calls.clear();
        // The typed null picks the texture form of SetMaterial.
        renderer->SetMaterial(material, static_cast<Texture*>(nullptr));
        // The slot count is raised before the material goes into slot 0, so that slot exists. A
        // count of 0 becomes max(1, 0) = 1, while 3 stays 3 and no existing slot is dropped.
        const std::vector<std::string> expected = {
            "get_materialCount obj",
            "set_materialCount obj " + std::to_string(std::max(1, count)),
            "SetMaterial obj obj 0",
            "SetTexture obj null",
        };
        EXPECT_EQ(g_calls, expected);
    }

    g_calls.clear();
    auto* verts = rt::NewObject<rt::List<UIVertex>>();
    // Splitting takes two native calls, one for the vertex lists and one for the indices, and both
    // start from the same vertices. Null lists are handed on as null rather than replaced or
    // refused.
    CanvasRenderer::SplitUIVertexStreams(verts, rt::NewObject<rt::List<Vector3>>(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, rt::NewObject<rt::List<int32_t>>());
    // The opposite direction needs one call, with the index list as its last argument.
    CanvasRenderer::CreateUIVertexStream(verts, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         rt::NewObject<rt::List<int32_t>>());
    const std::vector<std::string> expected = {
        "SplitUIVertexStreamsInternal obj obj null null null null null",
        "SplitIndiciesStreamsInternal obj obj",
        "CreateUIVertexStreamInternal obj null null null null null null obj",
    };
    EXPECT_EQ(g_calls, expected);
}
} // namespace canvas_tests
