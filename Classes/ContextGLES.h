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
// The shell's context-loss path, taken when the application comes back from the background on a device
// that loses its OpenGL ES context there (LosesContextInBackground): the main display gets a new context in
// the shared context's share group with its surfaces built again, and the graphics device reloads what it
// keeps (textures uploaded again, render textures released to be made on their next use, its dynamic and
// pooled buffers, framebuffers and vertex arrays forgotten). Meshes and shaders live in the share group and
// stay. False, with nothing changed, without an OpenGL ES main display or with the device on a render thread.
bool ReplaceLostContext();
// Whether this device loses its OpenGL ES context in the background: TORVO_GL_CONTEXT_LOST_IN_BACKGROUND=1
// in the environment (the test hook of the context-loss path; a device of this platform never loses it).
bool LosesContextInBackground();
// The device's state checks: always valid, never needing a reset.
bool IsValid();
bool NeedsReset(bool* needsReset);
} // namespace ContextGLES
