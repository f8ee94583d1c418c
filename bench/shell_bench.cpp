// Goals (llvmpipe): a present at 1334 x 750 through the shell's display surface with a target texture
// (prepare, blit, present) takes at most 1.1x a bare EGL blit and present of the same size; one frame of
// input work with 10 touches and 2 pads takes under 0.05 % of a 16.67 ms frame (8.3 us).
#include "Classes/Sensors.h"
#include "Classes/Torvo/DisplayManager.h"
#include "Classes/Torvo/DisplaySurfaceGLES.h"
#include "Classes/TorvoAppController.h"
#include "Classes/TouchInput.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/GameController.h"
#include "platform/gles/EAGL.h"

#include <GLES3/gl3.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace
{
// Measures the shell's present path, a hand-written blit and present of the same size, and the
// per-frame input work, all on a headless backend. The one ShellFixture installs that backend and
// selects the rendering API before the present and input frame benchmarks use them. The display
// surface benchmark keeps its window, view and connection in the fixture, while the bare one owns
// its GL objects locally. Both present loops end an iteration with glFinish, so rendering is
// inside the measured time and not merely queued.
struct ShellFixture
{
    ak::HeadlessBackend* backend = nullptr;
    std::shared_ptr<TorvoAppController> controller;
    std::shared_ptr<ak::Window> window;
    std::shared_ptr<ak::View> view;
    std::unique_ptr<DisplayConnection> connection;

    ShellFixture()
    {
        // The last argument 0 keeps a GALLIUM_DRIVER already set in the environment. The call
        // comes first because the driver is chosen when GL starts up.
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        backend = new ak::HeadlessBackend();
        // Ownership passes to the installed unique_ptr; the member stays as a plain pointer for
        // calling the backend.
        ak::InstallBackend(std::unique_ptr<ak::Backend>(backend));
        backend->Activate();
        controller = std::make_shared<TorvoAppController>();
        controller->selectRenderingAPI();
    }
};

ShellFixture& Fixture()
{
    static ShellFixture f;
    return f;
}

class EaglView : public ak::View
{
public:
    using ak::View::View;
    // Both present benchmarks need a layer that can back a renderbuffer, so they use this view;
    // the input benchmark makes do with a plain View.
    ak::LayerKind LayerKindForView() const override { return ak::LayerKind::EAGL; }
};

void BM_PresentThroughTheDisplaySurface(benchmark::State& state)
{
    ShellFixture& f = Fixture();
    f.window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{667, 375}});
    f.view = std::make_shared<EaglView>(ak::Rect{ak::Point{}, ak::Size{667, 375}});
    // The frame is in points: 667 x 375 at scale 2 gives the 1334 x 750 pixels that the bare
    // benchmark writes out as w and h.
    f.view->SetContentScaleFactor(2.0);
    f.window->AddSubview(f.view);
    f.connection = std::make_unique<DisplayConnection>(ak::Screen::Main());
    f.connection->createWithWindowAndView(f.window, f.view);
    f.connection->initRendering();
    TorvoDisplaySurfaceGLES* s = f.connection->surfaceGLES();
    if (s == nullptr || s->context == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    // GL calls act on the current context, so it is made current before the rendering setup and
    // the surface creation.
    gles::EAGLContext::SetCurrentContext(s->context.get());
    InitRenderingGLES();
    RenderingSurfaceParams p;
    p.useCVTextureCache = 1; // a target texture of the screen's own size
    f.connection->recreateSurface(p);
    for (auto _ : state)
    {
        f.connection->present();
        glFinish();
    }
    state.counters["width"] = s->systemWidth;
    state.counters["height"] = s->systemHeight;
    // The pointer s is borrowed from the connection, so the size counters are read before this
    // reset.
    f.connection.reset();
}
BENCHMARK(BM_PresentThroughTheDisplaySurface)->Unit(benchmark::kMicrosecond);

void BM_BareBlitAndPresent(benchmark::State& state)
{
    Fixture(); // the headless backend and the shared context
    auto window = std::make_shared<ak::Window>(ak::Rect{ak::Point{}, ak::Size{667, 375}});
    auto view = std::make_shared<EaglView>(ak::Rect{ak::Point{}, ak::Size{667, 375}});
    view->SetContentScaleFactor(2.0);
    window->AddSubview(view);
    // Created from the shared context's API and share group, so the Fixture() call above has to
    // come first.
    std::unique_ptr<gles::EAGLContext> context =
        gles::EAGLContext::Create(GetSharedGLESContext()->API(), GetSharedGLESContext());
    gles::EAGLContext::SetCurrentContext(context.get());
    const GLsizei w = 1334, h = 750;
    GLuint texture = 0, target = 0, rb = 0, system = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Null pixels allocate the storage without filling it; the blit costs the same whatever the
    // texture holds.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &target);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // The storage takes its size from the layer and not from w and h, so the view's size and scale
    // must agree with them for the blit to cover it exactly.
    context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &view->GetLayer());
    glGenFramebuffers(1, &system);
    glBindFramebuffer(GL_FRAMEBUFFER, system);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    for (auto _ : state)
    {
        // The setup left system bound for reading and drawing alike, so the source has to be bound
        // apart. Source and destination rectangles are equal, so nothing is scaled.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, system);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // PresentRenderbuffer is given a binding point and not a name, so rb has to be the
        // renderbuffer bound there.
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        context->PresentRenderbuffer(GL_RENDERBUFFER);
        glFinish();
    }
    gles::ForgetLayer(&view->GetLayer());
    glDeleteFramebuffers(1, &system);
    glDeleteFramebuffers(1, &target);
    glDeleteRenderbuffers(1, &rb);
    glDeleteTextures(1, &texture);
    // The deletes above need their context current, so it is released last.
    gles::EAGLContext::SetCurrentContext(nullptr);
}
BENCHMARK(BM_BareBlitAndPresent)->Unit(benchmark::kMicrosecond);

// One frame of input: 10 touches move, the table is published (with the mouse emulation) and 2 pads are
// polled.
void BM_InputFrame(benchmark::State& state)
{
    ShellFixture& f = Fixture();
    (void)f;
    ak::InstallGameControllerFramework();
    const int pads[2] = {ak::AttachVirtualPad(), ak::AttachVirtualPad()};
    auto view = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{375, 667}});
    ak::TouchSet touches;
    for (int i = 0; i < 10; ++i)
    {
        auto t = std::make_shared<ak::Touch>();
        // A plain pointer: the view has to stay alive as long as the touches are processed.
        t->view = view.get();
        t->windowLocation = t->previousWindowLocation = ak::Point{10.0 * i, 20.0};
        touches.push_back(t);
    }
    InitTouchInput();
    // Enters the ten touches before the clock starts, so the loop measures moves of known touches.
    ProcessTouches(touches, touches);
    PublishTouches();
    double x = 0;
    for (auto _ : state)
    {
        x += 0.5;
        for (auto& t : touches)
        {
            t->phase = ak::TouchPhase::Moved;
            // The old location is saved before x is overwritten. From the second iteration on,
            // each touch has moved by 0.5, so no frame is without movement.
            t->previousWindowLocation = t->windowLocation;
            t->windowLocation.x = x;
        }
        ProcessTouches(touches, touches);
        PublishTouches();
        UpdateGameControllers();
    }
    // The inverted rate is seconds / (iterations x 16.67e-3 / 100), the percentage of a frame. At
    // 8.3 us an iteration that is 8.3e-6 / 1.667e-4, about 0.05.
    state.counters["share_of_frame_percent"] = benchmark::Counter(
        16.67e-3 / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The table and the pads outlive this function, so both are cleared; otherwise a repeated run
    // would add two more pads to those still attached.
    ResetTouchTable();
    for (int pad : pads)
        ak::DetachVirtualPad(pad);
}
BENCHMARK(BM_InputFrame)->Unit(benchmark::kMicrosecond);

// The two halves of the input frame on their own.
void BM_PadPoll(benchmark::State& state)
{
    ak::InstallGameControllerFramework();
    const int pads[2] = {ak::AttachVirtualPad(), ak::AttachVirtualPad()};
    // One poll before the loop keeps the first sight of the new pads out of the measured time.
    UpdateGameControllers();
    for (auto _ : state)
        UpdateGameControllers();
    for (int pad : pads)
        ak::DetachVirtualPad(pad);
}
BENCHMARK(BM_PadPoll)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
