// overlay_cpu.cpp — read-back, composition and the drawn-back picture of the CPU overlay path.
#include "engine/fx/overlay_cpu.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/fx/render_pipeline.h"
#include "engine/window.h"
#include "engine/worker_crew.h"
#include "platform/platform.h"

namespace {
constexpr GLenum BgraFormat = 0x80E1;  // the frame buffer's own byte order: no swizzle on copy

// The driver's calls for pixel buffers (GL 2.1) and for reading part of a texture (GL 4.5).
struct ReadCalls {
  PFNGLGETTEXTURESUBIMAGEPROC getTextureSubImage = nullptr;
  PFNGLGENBUFFERSPROC genBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC deleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC bindBuffer = nullptr;
  PFNGLBUFFERDATAPROC bufferData = nullptr;
  PFNGLMAPBUFFERPROC mapBuffer = nullptr;
  PFNGLUNMAPBUFFERPROC unmapBuffer = nullptr;
};

// Written by the routines of this file only.
std::vector<uint32_t> frame;     // the captured window, bottom-up, where no pixel buffer holds it
std::vector<uint32_t> composed;  // the frame with the blur's layers over it, bottom-up
bool ready = false;              // between InitCpuOverlay and DoneCpuOverlay
bool pending = false;
int32_t pendingWidth = 0, pendingHeight = 0;
bool pendingOpaque = false;  // read back from a frame buffer without alpha: every alpha is 255
ReadCalls calls;
// The pixel buffer the capture reads into; 0 where the driver has none.
GLuint packBuffer = 0;
// The pending frame: the pixel buffer's memory, mapped until the blur has composed from it, or
// `frame`.
const uint32_t* framePixels = nullptr;
bool frameMapped = false;

ReadCalls LoadReadCalls() {
  ReadCalls c;
  if (!PlatformHasGL(4, 5, "GL_ARB_get_texture_sub_image")) return c;
  PlatformLoadGL(&c.getTextureSubImage, "glGetTextureSubImage");
  // genBuffers stands for all of the pixel buffer's calls: null unless every one is there.
  const bool buffers = PlatformHasGL(2, 1, "GL_ARB_pixel_buffer_object") &&
                       PlatformLoadGL(&c.genBuffers, "glGenBuffers") &&
                       PlatformLoadGL(&c.deleteBuffers, "glDeleteBuffers") &&
                       PlatformLoadGL(&c.bindBuffer, "glBindBuffer") &&
                       PlatformLoadGL(&c.bufferData, "glBufferData") &&
                       PlatformLoadGL(&c.mapBuffer, "glMapBuffer") &&
                       PlatformLoadGL(&c.unmapBuffer, "glUnmapBuffer");
  if (!buffers) c.genBuffers = nullptr;
  return c;
}

// The calls that read back what was drawn wait for the rasteriser too, but asleep, and a
// virtual machine takes 0.1 to 0.2 ms to wake a sleeping thread: two such waits a blurred frame
// cost Scene 8 at 1024 x 768 0.1 ms of 4 on 15 cores. So the capture watches for the drawing
// first, for up to a millisecond. The watching thread takes one of the processors the
// rasteriser's threads share, so only where there are many: at 640 x 480 watching made Scene 8
// 8.0 -> 9.3 ms on 2 cores and 4.66 -> 4.72 on 4, and 2.99 -> 2.83 on 8.
constexpr auto WatchDrawingFor = std::chrono::milliseconds(1);
constexpr int FewestProcessorsToWatch = 8;

void WatchForDrawing() {
  if (WorkerCrewSize() >= FewestProcessorsToWatch) PlatformWatchForDrawing(WatchDrawingFor);
}

// Reads the capture texture's w x h corner into the pixel buffer and maps it: the driver's
// copy into its own buffer takes 0.17 ms at 1024 x 768 on 15 cores, a copy into our memory
// 0.39, and the blur then reads the buffer where it lies. False, with the buffer unmapped,
// where there is none or it cannot be mapped.
bool ReadIntoPackBuffer(int32_t w, int32_t h) {
  if (!packBuffer) return false;
  const size_t bytes = size_t(w) * size_t(h) * 4;
  calls.bindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
  // Fresh storage every frame: read into the storage of the frame before, the driver takes
  // a slower way (4.35 against 4.1 ms a frame of Scene 8 at 1024 x 768 on 15 cores).
  calls.bufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes), nullptr, GL_STREAM_READ);
  calls.getTextureSubImage(CaptureTarget->glName, 0, 0, 0, 0, w, h, 1, BgraFormat,
                           GL_UNSIGNED_BYTE, GLsizei(bytes), nullptr);
  framePixels = static_cast<const uint32_t*>(calls.mapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
  frameMapped = framePixels != nullptr;
  calls.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return frameMapped;
}

// Gives the pending frame's pixel buffer back to the driver.
void ReleaseFrame() {
  if (!frameMapped) return;
  calls.bindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
  calls.unmapBuffer(GL_PIXEL_PACK_BUFFER);
  calls.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  frameMapped = false;
  framePixels = nullptr;
}

// Fills the capture texture's corner from the frame buffer and reads the frame from there.
// A frame buffer without alpha (8 bits of blue, green and red, and 8 unused) is read back
// through a loop over every byte on this thread, and then uploaded (14 + 1.4 ms at 2880 x 2160
// on 15 cores); the copy into the texture, which is stored with alpha, is the rasteriser's own
// work, and reading the texture back is a plain copy (5 to 7 ms in all there). Only for 8-bit
// channels, where both ways give the same bytes (every alpha 255). False, with nothing done,
// where the driver cannot.
bool CaptureThroughTexture(int32_t w, int32_t h) {
  if (!calls.getTextureSubImage) return false;
  GLint bits[3] = {};
  glGetIntegerv(GL_RED_BITS, &bits[0]);
  glGetIntegerv(GL_GREEN_BITS, &bits[1]);
  glGetIntegerv(GL_BLUE_BITS, &bits[2]);
  if (bits[0] != 8 || bits[1] != 8 || bits[2] != 8) return false;
  glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
  WatchForDrawing();  // the frame
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  WatchForDrawing();  // the copy, done by the rasteriser's threads
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (ReadIntoPackBuffer(w, h)) return true;
  frame.resize(size_t(w) * size_t(h));
  calls.getTextureSubImage(CaptureTarget->glName, 0, 0, 0, 0, w, h, 1, BgraFormat,
                           GL_UNSIGNED_BYTE, GLsizei(size_t(w) * size_t(h) * 4), frame.data());
  framePixels = frame.data();
  return true;
}

// The composed picture goes over the whole window, opaque, the way the blur's layers are drawn:
// with the depth test off, so the depth the capture's redraw left stays as it is. (Under the
// test as the scene has it, a quad at the redraw's own depth would fail a LESS test everywhere
// and leave the frame unblurred.) Straight from memory, stripe by stripe as the composition
// finishes them, so the driver's copy of each overlaps the composition of the rest: a software
// rasteriser copies pixels in, where an upload and a textured quad cost it a texture fill
// more. BeginDrawingOver saves every matrix, enable flag and the current raster position that
// EndDrawingOver gives back.
void BeginDrawingOver() {
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_TRANSFORM_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, WindowWidth, 0, WindowHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);  // drawn pixels would be textured too
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

// Rows [first, end) of a bottom-up picture as wide as the window, onto the same rows.
void DrawRowsOver(const uint32_t* pixels, int32_t width, int32_t first, int32_t end) {
  glRasterPos2i(0, first);  // row 0 of the read-back lies on the window's bottom row
  glDrawPixels(width, end - first, BgraFormat, GL_UNSIGNED_BYTE, pixels + size_t(first) * width);
}

void EndDrawingOver() {
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
}

// Builds the rasteriser's code for the path's states before the first frame needs it.
void WarmCpuOverlay();
}  // namespace

void InitCpuOverlay() {
  DoneCpuOverlay();
  ready = true;
  calls = LoadReadCalls();
  if (calls.genBuffers) calls.genBuffers(1, &packBuffer);
  WarmCpuOverlay();
}

void DoneCpuOverlay() {
  ReleaseFrame();
  if (packBuffer) calls.deleteBuffers(1, &packBuffer);
  packBuffer = 0;
  ready = false;
  pending = false;
  std::vector<uint32_t>().swap(frame);
  std::vector<uint32_t>().swap(composed);
}

bool CpuCaptureFrame() {
  pending = false;
  ReleaseFrame();  // of a capture no blur followed
  if (!ready || glIsEnabled(GL_BLEND)) return false;
  const int32_t w = WindowWidth, h = WindowHeight;
  if (w > CaptureSize || h > CaptureSize) return false;
  // The capture texture holds the frame for anyone who reads it later, as on the GL path. Only
  // the window's corner is filled: the rest of the block lies outside the frame buffer.
  if (!CaptureThroughTexture(w, h)) {
    frame.resize(size_t(w) * size_t(h));
    framePixels = frame.data();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, BgraFormat, GL_UNSIGNED_BYTE, frame.data());
    glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, BgraFormat, GL_UNSIGNED_BYTE, frame.data());
  }
  pending = true;
  pendingWidth = w;
  pendingHeight = h;
  GLint alphaBits = 0;
  glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
  pendingOpaque = alphaBits == 0;
  return true;
}

bool CpuRedrawIsACopy() {
  // Anything that could colour, drop or move the quad's fragments.
  for (GLenum state : {GL_BLEND, GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_STENCIL_TEST,
                       GL_SCISSOR_TEST, GL_CULL_FACE, GL_COLOR_LOGIC_OP, GL_POLYGON_STIPPLE,
                       GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_1D})
    if (glIsEnabled(state)) return false;
  GLboolean colourMask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  for (GLboolean on : colourMask)
    if (!on) return false;
  GLint polygonMode[2];
  glGetIntegerv(GL_POLYGON_MODE, polygonMode);
  if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL) return false;
  GLint environment = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
  if (environment != GL_MODULATE && environment != GL_REPLACE) return false;
  GLfloat textureMatrix[16];
  glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
  for (int i = 0; i < 16; ++i)
    if (textureMatrix[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
  if (!glIsEnabled(GL_DEPTH_TEST)) return true;
  // The quad lies at depth one half and is tested against the clear value, which the clear
  // writes only with depth writes on.
  GLboolean depthWrites = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
  if (!depthWrites) return false;
  GLfloat range[2], cleared = 0;
  GLint test = 0;
  glGetFloatv(GL_DEPTH_RANGE, range);
  glGetFloatv(GL_DEPTH_CLEAR_VALUE, &cleared);
  glGetIntegerv(GL_DEPTH_FUNC, &test);
  return range[0] == 0 && range[1] == 1 && cleared == 1 &&
         (test == GL_LESS || test == GL_LEQUAL || test == GL_NOTEQUAL || test == GL_ALWAYS);
}

void CpuRedrawDepth() {
  if (glIsEnabled(GL_DEPTH_TEST)) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    DrawCaptureQuad(CaptureTarget->glName);
    glPopAttrib();
  } else {
    glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
  }
}

bool CpuCapturePending() { return pending; }

void CpuDrawOverlay(const ComposeLayer* layers, int32_t count, double overlayFar) {
  if (!pending) return;
  pending = false;
  const ComposeFrame source = {framePixels, pendingWidth, pendingHeight, CaptureSize,
                               pendingOpaque};
  composed.resize(size_t(pendingWidth) * size_t(pendingHeight));
  // One opaque picture over the capture's redraw: the frame and its layers are all in it.
  const int32_t width = pendingWidth;
  const ComposedRows drawRows = [&](int32_t first, int32_t end) {
    DrawRowsOver(composed.data(), width, first, end);
  };
  BeginDrawingOver();
  ComposeLayers(source, layers, count, composed.data(), ComposeKernel::Fastest, WorkerCrewSize(),
                FaintLayers::LeftOut, &drawRows);
  EndDrawingOver();
  ReleaseFrame();
  glBindTexture(GL_TEXTURE_2D, CaptureTarget->glName);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, WindowWidth, WindowHeight, 0, -1, overlayFar);
  glMatrixMode(GL_MODELVIEW);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (count > 0) glColor4f(1, 1, 1, layers[count - 1].alpha);
}

namespace {
// The first capture, read-back, upload and drawn-back picture under each depth setting make the
// software rasteriser build code for that state, a stall of tens of milliseconds in the first
// blurred frame. Paid here, during loading, on the back buffer the first frame clears anyway;
// every piece of GL state is given back.
void WarmCpuOverlay() {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glDisable(GL_BLEND);
  const double w = WindowWidth, h = WindowHeight;
  ComposeLayer layers[2] = {};
  for (ComposeLayer& layer : layers) {
    layer.s1 = CaptureU();
    layer.t1 = CaptureV();
    layer.alpha = 0.5f;
  }
  const double upright[2][4] = {{0, 0, w, w}, {0, h, h, 0}};
  const double turned[2][4] = {{1, 0, w, w - 1}, {0, h, h - 1, 1}};
  for (int k = 0; k < 4; ++k) {
    layers[0].x[k] = upright[0][k];
    layers[0].y[k] = upright[1][k];
    layers[1].x[k] = turned[0][k];
    layers[1].y[k] = turned[1][k];
  }
  for (bool depth : {false, true}) {
    depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    CaptureAndRedraw(MainPipeline);
    if (CpuCapturePending()) CpuDrawOverlay(layers, 2, 1.1);
  }
  glFinish();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}
}  // namespace
