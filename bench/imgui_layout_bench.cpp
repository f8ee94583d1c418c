// The automatic layout on the script runtime against hand-written code doing the same work:
//   AutoLayout_1000Items     one Layout pass (record 1,000 items in 50 nested stacks, measure and arrange
//                            them) and one Repaint pass (the same calls, answered with the placed rects)
//   HandLayout_1000Items     the same tree recorded into plain structs, measured and arranged in two passes
//                            and read back in recording order
//   CalcSize_ScriptView      GUIStyle.CalcSize of 1,000 labels through the script-side style and content
//   CalcSize_Native          the native measure of the same labels called directly
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchMainWithSetup.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/imgui/GUIDrawing.h"
#include "engine/imgui/GUIState.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/objects/Object.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/text/Font.h"
#include "engine/text/TextClasses.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/text/tests/SyntheticFont.h"
#include "fuzz/EngineObjects.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

constexpr int kStacks = 50;
constexpr int kItemsPerStack = 20;
constexpr int kLabels = 1000;

// The layout's root takes at most the screen: a phone screen in points.
struct BenchScreen : ScreenManager
{
    int32_t GetWidth() const override { return 750; }
    int32_t GetHeight() const override { return 1334; }
};

struct Setup
{
    BenchScreen screen;
    ScreenManager* oldScreen = nullptr;

    Setup()
    {
        fuzz::StartEngineObjects({RegisterTextureClassCallbacks, RegisterTextClassCallbacks});
        if (!StartEngineScriptRuntime("Data/Managed"))
            std::abort();
        fuzz::QuietEngineLog();
        InitializeTextRenderingModule();
        oldScreen = GetScreenManagerPtr();
        SetScreenManager(&screen);
    }
    // The GUI's class-wide objects let go and every unreachable script object's record freed by its
    // finaliser before the leak check at exit (no engine stop runs here).
    ~Setup()
    {
        SetScreenManager(oldScreen);
        TE::ReleaseIMGUIScriptStatics();
        rt::GCWaitForPendingFinalizers();
        CleanupTextRenderingModule();
    }
};

// The sizes of item i of stack s: a fixed or a growing width, every seventh stretching, every third with
// a range of heights.
struct ItemLimits
{
    float minWidth, maxWidth, minHeight, maxHeight;
    bool stretch;
};

ItemLimits LimitsOf(int s, int i)
{
    const float w = 20.0f + (float)((s * 7 + i * 3) % 30);
    const float h = 10.0f + (float)(i % 5);
    return {w, i % 2 == 0 ? w : w + 15.0f, h, i % 3 == 0 ? h + 6.0f : h, (s + i) % 7 == 0};
}

// --- the script side ----------------------------------------------------------------------------------

TE::GUIStyle* MakeItemStyle(bool stretch)
{
    auto* style = rt::New<TE::GUIStyle>();
    style->Ctor();
    style->set_stretchWidth(stretch);
    style->set_stretchHeight(false);
    TE::RectOffset* margin = style->get_margin();
    margin->set_left(2);
    margin->set_right(3);
    margin->set_top(1);
    margin->set_bottom(2);
    return style;
}

void OpenStack(bool column)
{
    TE::GUILayoutUtility::OpenStack(TE::GUIStyle::get_none(), nullptr, rt::ClassOf<TE::GUILayoutStack>())
        ->m_IsColumn = column;
}

// The OnGUI body: stack s holds its first ten items, then stack s + 1, then its last ten; rows and columns
// alternate. Answers the sum of the rectangles' corners, so that nothing is skipped.
float LayoutBody(TE::GUIStyle* fixedStyle, TE::GUIStyle* stretchStyle, int s = 0)
{
    float sum = 0;
    OpenStack(s % 2 == 0);
    for (int i = 0; i < kItemsPerStack; ++i)
    {
        if (i == kItemsPerStack / 2 && s + 1 < kStacks)
            sum += LayoutBody(fixedStyle, stretchStyle, s + 1);
        const ItemLimits limits = LimitsOf(s, i);
        const TE::Rect r = TE::GUILayoutUtility::ReserveRectRange(
            limits.minWidth, limits.maxWidth, limits.minHeight, limits.maxHeight,
            limits.stretch ? stretchStyle : fixedStyle, nullptr);
        sum += r.x + r.y + r.width + r.height;
    }
    TE::GUILayoutUtility::CloseStack();
    return sum;
}

// One pass of an owner using the automatic layout, with the layout steps of the pass bracket: the owner's
// tree selected and begun, and on the Layout event the run capped by the screen.
float OwnerPass(TE::EventType type, TE::GUIStyle* fixedStyle, TE::GUIStyle* stretchStyle)
{
    TE::Event* event = TE::Event::get_current();
    static_cast<NativeEvent*>(event->m_Ptr)->type = (int64_t)type;
    TE::GUILayoutUtility::SelectTree(9950, false);
    TE::GUILayoutUtility::BeginOwnerLayout(9950);
    const float sum = LayoutBody(fixedStyle, stretchStyle);
    if (type == TE::EventType::Layout)
        TE::GUILayoutUtility::RunLayout();
    return sum;
}

float HandLayoutOnce();

void BM_AutoLayout_1000Items(benchmark::State& state)
{
    TE::Event::Internal_MakeMasterEventCurrent(0);
    TE::GUIStyle* fixedStyle = MakeItemStyle(false);
    TE::GUIStyle* stretchStyle = MakeItemStyle(true);
    float sum = 0;
    for (auto _ : state)
    {
        OwnerPass(TE::EventType::Layout, fixedStyle, stretchStyle);
        sum = OwnerPass(TE::EventType::Repaint, fixedStyle, stretchStyle);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kStacks * kItemsPerStack);
    state.counters["rect_sum"] = sum;
    if (sum != HandLayoutOnce())
        state.SkipWithError("the layout's rectangles differ from those of the hand-written reference");
    // The records go now: a collection may still see one of them on a stack slot at exit.
    fixedStyle->Finalize();
    stretchStyle->Finalize();
}
BENCHMARK(BM_AutoLayout_1000Items)->Unit(benchmark::kMicrosecond);

// --- by hand ------------------------------------------------------------------------------------------

// One node of the hand-written tree: an item or a stack, children linked in recording order.
struct Node
{
    float minW = 0, maxW = 0, minH = 0, maxH = 0;
    int stretchX = 0, stretchY = 0;
    int marginL = 0, marginR = 0, marginT = 0, marginB = 0;
    float x = 0, y = 0, w = 0, h = 0;
    bool stack = false, column = false;
    float contentMin = 0, contentMax = 0;
    int weightSum = 0;
    int firstChild = -1, lastChild = -1, next = -1;
};

float RoundHalfEven(float v)
{
    return std::nearbyint(v);
}

struct HandTree
{
    std::vector<Node> nodes;
    std::vector<int> open;
    int replay = 0;

    // An unstyled stack: the empty style stretches horizontally, which gives it weight 1 from the start.
    static Node StackNode(bool column)
    {
        Node stack;
        stack.stack = true;
        stack.column = column;
        stack.stretchX = 1;
        return stack;
    }

    // The owner's root column, then the nested stacks.
    void RecordTree()
    {
        nodes.clear();
        open.clear();
        open.push_back(Add(StackNode(true)));
        Record();
        open.clear();
        replay = 1;
    }

    int Add(const Node& node)
    {
        const int index = (int)nodes.size();
        nodes.push_back(node);
        if (!open.empty())
        {
            Node& parent = nodes[(size_t)open.back()];
            if (parent.lastChild < 0)
                parent.firstChild = index;
            else
                nodes[(size_t)parent.lastChild].next = index;
            parent.lastChild = index;
        }
        return index;
    }

    void Record(int s = 0)
    {
        open.push_back(Add(StackNode(s % 2 == 0)));
        for (int i = 0; i < kItemsPerStack; ++i)
        {
            if (i == kItemsPerStack / 2 && s + 1 < kStacks)
                Record(s + 1);
            const ItemLimits limits = LimitsOf(s, i);
            Node item;
            item.minW = limits.minWidth;
            item.maxW = limits.maxWidth;
            item.minH = limits.minHeight;
            item.maxH = limits.maxHeight;
            item.stretchX = limits.stretch ? 1 : 0;
            item.marginL = 2, item.marginR = 3, item.marginT = 1, item.marginB = 2;
            Add(item);
        }
        open.pop_back();
    }

    // Widths (horizontal) or heights: the children's combined range along a stack's main axis with
    // collapsed margins, or their largest range across it; an unstyled stack takes its children's outer
    // margins as its own.
    void Measure(Node& n, bool horizontal)
    {
        if (!n.stack)
            return;
        const bool main = n.column != horizontal;
        float cmin = 0, cmax = 0;
        int weights = 0, nearM = 0, farM = 0, lastFar = 0;
        bool first = true;
        for (int c = n.firstChild; c >= 0; c = nodes[(size_t)c].next)
        {
            Node& child = nodes[(size_t)c];
            Measure(child, horizontal);
            const int cn = horizontal ? child.marginL : child.marginT;
            const int cf = horizontal ? child.marginR : child.marginB;
            const float lo = horizontal ? child.minW : child.minH;
            const float hi = horizontal ? child.maxW : child.maxH;
            if (main)
            {
                const float step = first ? 0.0f : (float)std::max(lastFar, cn);
                if (first)
                    nearM = cn;
                cmin += step + lo;
                cmax += step + hi;
                lastFar = cf;
            }
            else
            {
                nearM = first ? cn : std::min(nearM, cn);
                farM = first ? cf : std::min(farM, cf);
                const float around = horizontal ? (float)(cn + cf) : 0.0f;
                cmin = std::max(cmin, lo + around);
                cmax = std::max(cmax, hi + around);
            }
            first = false;
            weights += horizontal ? child.stretchX : child.stretchY;
        }
        if (main)
            farM = lastFar;
        else if (horizontal)
        {
            cmin -= (float)(nearM + farM);
            cmax -= (float)(nearM + farM);
        }
        n.contentMin = cmin;
        n.contentMax = cmax;
        n.weightSum = weights;
        if (horizontal)
        {
            n.marginL = nearM, n.marginR = farM;
            n.minW = cmin, n.maxW = std::max(cmax, cmin);
            n.stretchX += weights + 1; // and 1 more for the empty style's horizontal stretch
        }
        else
        {
            n.marginT = nearM, n.marginB = farM;
            n.minH = cmin, n.maxH = std::max(cmax, cmin);
            n.stretchY += weights;
        }
    }

    void Arrange(Node& n, bool horizontal, float position, float size)
    {
        (horizontal ? n.x : n.y) = position;
        (horizontal ? n.w : n.h) = size;
        if (!n.stack)
            return;
        const bool main = n.column != horizontal;
        if (!main)
        {
            const int ownNear = horizontal ? n.marginL : n.marginT;
            const int ownFar = horizontal ? n.marginR : n.marginB;
            for (int c = n.firstChild; c >= 0; c = nodes[(size_t)c].next)
            {
                Node& child = nodes[(size_t)c];
                const int cn = horizontal ? child.marginL : child.marginT;
                const int cf = horizontal ? child.marginR : child.marginB;
                float s = size + (float)(ownNear + ownFar) - (float)(cn + cf);
                if ((horizontal ? child.stretchX : child.stretchY) == 0)
                    s = std::clamp(
                        s, horizontal ? child.minW : child.minH,
                        std::max(horizontal ? child.minW : child.minH, horizontal ? child.maxW : child.maxH));
                Arrange(child, horizontal, position - (float)ownNear + (float)cn, s);
            }
            return;
        }
        const float t = n.contentMin == n.contentMax
                            ? 0.0f
                            : std::clamp((size - n.contentMin) / (n.contentMax - n.contentMin), 0.0f, 1.0f);
        const float extra =
            size > n.contentMax && n.weightSum >= 1 ? (size - n.contentMax) / (float)n.weightSum : 0.0f;
        float p = position;
        int lastFar = 0;
        bool first = true;
        for (int c = n.firstChild; c >= 0; c = nodes[(size_t)c].next)
        {
            Node& child = nodes[(size_t)c];
            const float lo = horizontal ? child.minW : child.minH;
            const float hi = horizontal ? child.maxW : child.maxH;
            float s = lo + (hi - lo) * t;
            const int cn = horizontal ? child.marginL : child.marginT;
            p += (float)std::max(lastFar, first ? 0 : cn);
            lastFar = horizontal ? child.marginR : child.marginB;
            first = false;
            s += extra * (float)(horizontal ? child.stretchX : child.stretchY);
            Arrange(child, horizontal, RoundHalfEven(p), RoundHalfEven(s));
            p += s;
        }
    }

    // The Repaint pass: the rectangles in recording order.
    float ReadBack(int s = 0)
    {
        float sum = 0;
        ++replay; // the stack itself
        for (int i = 0; i < kItemsPerStack; ++i)
        {
            if (i == kItemsPerStack / 2 && s + 1 < kStacks)
                sum += ReadBack(s + 1);
            const Node& item = nodes[(size_t)replay++];
            sum += item.x + item.y + item.w + item.h;
        }
        return sum;
    }
};

// Record, measure and arrange as the layout run does (the root capped by the screen), then read back.
float HandLayout(HandTree& tree)
{
    tree.RecordTree();
    Node& root = tree.nodes[0];
    tree.Measure(root, true);
    tree.Arrange(root, true, 0, std::min(750.0f, root.maxW));
    tree.Measure(root, false);
    tree.Arrange(root, false, 0, std::min(1334.0f, root.maxH));
    return tree.ReadBack();
}

float HandLayoutOnce()
{
    HandTree tree;
    return HandLayout(tree);
}

void BM_HandLayout_1000Items(benchmark::State& state)
{
    HandTree tree;
    float sum = 0;
    for (auto _ : state)
    {
        sum = HandLayout(tree);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kStacks * kItemsPerStack);
    state.counters["rect_sum"] = sum;
}
BENCHMARK(BM_HandLayout_1000Items)->Unit(benchmark::kMicrosecond);

// --- measuring labels ---------------------------------------------------------------------------------

// A label style over the hand-made font (10 units a character), and 1,000 label texts.
struct Labels
{
    TextRenderingPrivate::Font* font = nullptr;
    TE::GUIStyle* style = nullptr;
    std::vector<std::u16string> texts;

    Labels()
    {
        font = CreateObjectOfClass<TextRenderingPrivate::Font>();
        font->Reset();
        text_test::MakeSyntheticFont(*font);
        style = rt::New<TE::GUIStyle>();
        style->Ctor();
        style->get_padding()->set_left(3);
        style->get_padding()->set_right(3);
        static_cast<::GUIStyle*>(style->m_Ptr)->font = font->GetInstanceID();
        for (int i = 0; i < kLabels; ++i)
        {
            const std::string text = "Label " + std::to_string(i);
            texts.emplace_back(text.begin(), text.end());
        }
    }
    ~Labels()
    {
        style->Finalize();
        Object::DeleteInstance(font);
    }
};

void BM_CalcSize_ScriptView(benchmark::State& state)
{
    Labels labels;
    std::vector<TE::GUIContent*> contents;
    for (const std::u16string& text : labels.texts)
    {
        auto* content = rt::New<TE::GUIContent>();
        content->CtorWithText(rt::StringNewUtf16(text.data(), (int32_t)text.size()));
        contents.push_back(content);
    }
    float sum = 0;
    for (auto _ : state)
    {
        for (TE::GUIContent* content : contents)
        {
            const TE::Vector2 size = labels.style->CalcSize(content);
            sum += size.x + size.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    state.counters["first_width"] = labels.style->CalcSize(contents[0]).x;
}
BENCHMARK(BM_CalcSize_ScriptView)->Unit(benchmark::kMicrosecond);

void BM_CalcSize_Native(benchmark::State& state)
{
    Labels labels;
    std::vector<GUIContent> contents(labels.texts.size());
    for (size_t i = 0; i < contents.size(); ++i)
        contents[i].text = labels.texts[i];
    const ::GUIStyle& record = *static_cast<::GUIStyle*>(labels.style->m_Ptr);
    DisplayGUIState& display = GetCurrentGUIState();
    float sum = 0;
    for (auto _ : state)
    {
        for (const GUIContent& content : contents)
        {
            const Vector2f size = CalcSize(display, record, content);
            sum += size.x + size.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    state.counters["first_width"] = CalcSize(display, record, contents[0]).x;
}
BENCHMARK(BM_CalcSize_Native)->Unit(benchmark::kMicrosecond);
} // namespace

TORVO_BENCHMARK_MAIN_WITH_SETUP(Setup)
