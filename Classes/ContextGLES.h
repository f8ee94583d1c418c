#pragma once
// The OpenGL ES context operations the engine's OpenGL ES device asks of the shell: the shared context
// the shell created when it chose the API, the main display surface's context it renders with, and the
// present at the end of a frame.
struct TorvoFrameStats;
namespace gles
{
class EAGLContext;
}

namespace ContextGLES
{
// Where the main display's surface context comes from (the display manager); null: the shared context.
void SetSurfaceContextQuery(gles::EAGLContext* (*query)());

// Reads the shared context, asks the main display to initialise rendering, fetches its surface context
// (asking twice at most) and makes it current; answers whether a shared context exists.
bool Create();
void Destroy();
// Makes the surface context current (fetching it when it was not yet); answers true.
bool MakeCurrent();
void ReleaseCurrent();
gles::EAGLContext* GetCurrent();
gles::EAGLContext* GetSharedContext();
gles::EAGLContext* GetSurfaceContext();
// Hands the frame statistics to the application controller, which presents through the display manager.
void Present(const TorvoFrameStats* stats);
// The device's state checks: always valid, never needing a reset.
bool IsValid();
bool NeedsReset(bool* needsReset);
} // namespace ContextGLES
