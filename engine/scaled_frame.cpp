// scaled_frame.cpp — the framebuffer object, and the blit that presents it.
#include "engine/scaled_frame.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>

#include "platform/platform.h"

namespace {
// GL 3.0 names first; the extension's names on drivers that only have those.
struct FramebufferCalls {
  // The extension entry points take the same arguments, so one pointer type holds either. All are
  // null until LoadCalls fills them, and nothing here may be called before that.
  PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
  PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

// Written by ScaledFrameCreate and ScaledFrameFree; read by the present.
struct ScaledFrame {
  // Set only after the driver has called the framebuffer complete.
  bool active = false;
  FramebufferCalls gl;
  // Zero means no such object was made. GL never generates the name 0, so ScaledFrameFree can test
  // these.
  GLuint framebuffer = 0, colour = 0, depth = 0;
  int width = 0, height = 0;
  bool inWindow = false;  // the window's back buffer already holds this frame
} frame;

// The extension name is asked for only when the core name fails to load.
template <typename Proc>
bool Load(Proc* proc, const char* core, const char* ext) {
  return PlatformLoadGL(proc, core) || PlatformLoadGL(proc, ext);
}

// Stops at the first call found under neither name, leaving the later pointers null.
// ScaledFrameCreate then gives up before making any GL object.
bool LoadCalls(FramebufferCalls* gl) {
  return Load(&gl->genFramebuffers, "glGenFramebuffers", "glGenFramebuffersEXT") &&
         Load(&gl->deleteFramebuffers, "glDeleteFramebuffers", "glDeleteFramebuffersEXT") &&
         Load(&gl->bindFramebuffer, "glBindFramebuffer", "glBindFramebufferEXT") &&
         Load(&gl->genRenderbuffers, "glGenRenderbuffers", "glGenRenderbuffersEXT") &&
         Load(&gl->deleteRenderbuffers, "glDeleteRenderbuffers", "glDeleteRenderbuffersEXT") &&
         Load(&gl->bindRenderbuffer, "glBindRenderbuffer", "glBindRenderbufferEXT") &&
         Load(&gl->renderbufferStorage, "glRenderbufferStorage", "glRenderbufferStorageEXT") &&
         Load(&gl->framebufferRenderbuffer, "glFramebufferRenderbuffer",
              "glFramebufferRenderbufferEXT") &&
         Load(&gl->checkFramebufferStatus, "glCheckFramebufferStatus",
              "glCheckFramebufferStatusEXT") &&
         Load(&gl->blitFramebuffer, "glBlitFramebuffer", "glBlitFramebufferEXT");
}
}  // namespace

// Example: 640x480 on 1920x1080 compares 921600 with 691200, so the height fills the screen. The
// width becomes 640 * 1080 / 480 = 1440, and x is (1920 - 1440) / 2 = 240.
ScaledRect ScaledFrameRect(int width, int height, int displayWidth, int displayHeight) {
  ScaledRect rect;
  // An empty picture or display gives the all-zero rectangle, and the divisions below never see a
  // zero.
  if (width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0) return rect;
  // Compared as cross products so the fit is decided exactly, without rounding.
  if (int64_t(displayWidth) * height <= int64_t(displayHeight) * width) {
    // The width is the limit here, so bars go above and below: 640x480 on 1024x1280 becomes
    // 1024x768 with y = 256.
    rect.width = displayWidth;
    // Multiplied in 64 bits before dividing. The division rounds down, and the comparison above
    // keeps the result within displayHeight.
    rect.height = int(int64_t(height) * displayWidth / width);
  } else {
    rect.height = displayHeight;
    rect.width = int(int64_t(width) * displayHeight / height);
  }
  // An odd remainder rounds down, so the spare pixel goes to the right or upper bar.
  rect.x = (displayWidth - rect.width) / 2;
  rect.y = (displayHeight - rect.height) / 2;
  return rect;
}

bool ScaledFrameCreate(int width, int height, int bits) {
  // Must come before LoadCalls: the free also resets the call pointers. It needs the old ones to
  // delete an earlier frame.
  ScaledFrameFree();
  if (!LoadCalls(&frame.gl)) return false;
  const FramebufferCalls& gl = frame.gl;
  frame.width = width;
  frame.height = height;

  // The frame has the window's own channels and depth precision, so blending with the
  // destination's alpha and every depth test give what they give in a window.
  GLint alphaBits = 0, depthBits = 0, oldRenderbuffer = 0;
  // These describe the framebuffer bound at the moment, so they are read while the window's is
  // bound, before the new one takes its place.
  glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
  glGetIntegerv(GL_DEPTH_BITS, &depthBits);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderbuffer);
  GLenum colourFormat = bits == 16 ? GL_RGB565 : alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
  // Rounds the window's depth up to the next format: 24 bits stay 24, while 16 or fewer give 16.
  GLenum depthFormat = depthBits > 24   ? GL_DEPTH_COMPONENT32
                       : depthBits > 16 ? GL_DEPTH_COMPONENT24
                                        : GL_DEPTH_COMPONENT16;
  // Storage goes to whichever renderbuffer is bound, so each is bound before it is sized. The
  // caller's binding is put back after both.
  gl.genRenderbuffers(1, &frame.colour);
  gl.bindRenderbuffer(GL_RENDERBUFFER, frame.colour);
  gl.renderbufferStorage(GL_RENDERBUFFER, colourFormat, width, height);
  gl.genRenderbuffers(1, &frame.depth);
  gl.bindRenderbuffer(GL_RENDERBUFFER, frame.depth);
  gl.renderbufferStorage(GL_RENDERBUFFER, depthFormat, width, height);
  gl.bindRenderbuffer(GL_RENDERBUFFER, GLuint(oldRenderbuffer));

  gl.genFramebuffers(1, &frame.framebuffer);
  gl.bindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame.colour);
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frame.depth);
  // A driver that cannot render to this pair of formats says so here, not at the calls above.
  frame.active = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!frame.active) {
    // Deletes the three objects and binds the window again, so a failed create leaves the caller
    // drawing there.
    ScaledFrameFree();
    return false;
  }
  return true;
}

bool ScaledFrameActive() { return frame.active; }

// Needs a created frame: the call pointers and the size that divides below come from
// ScaledFrameCreate.
void ScaledFrameToWindow(PlatformWindow* window) {
  const FramebufferCalls& gl = frame.gl;
  GLfloat clearColour[4];
  GLboolean colourMask[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
  // The scissor box limits a blit and a clear alike.
  GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  glDisable(GL_SCISSOR_TEST);
  // A clear writes only the channels the mask lets through, so all four are opened for the bars.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // The whole window is cleared, and the bars are simply what the blit leaves uncovered.
  gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gl.bindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer);
  // Measured at every present: a window manager may apply the full-screen size late.
  int displayWidth, displayHeight;
  PlatformDrawableSize(window, &displayWidth, &displayHeight);
  ScaledRect t = ScaledFrameRect(frame.width, frame.height, displayWidth, displayHeight);
  // A whole-number scale copies each pixel into a square of pixels; any other is filtered.
  bool whole = t.width % frame.width == 0 && t.height % frame.height == 0;
  // The target is given by two opposite corners, not by a size. Only colour is copied, which is
  // what permits linear filtering: GL refuses it for depth.
  gl.blitFramebuffer(0, 0, frame.width, frame.height, t.x, t.y, t.x + t.width, t.y + t.height,
                     GL_COLOR_BUFFER_BIT, whole ? GL_NEAREST : GL_LINEAR);
  gl.bindFramebuffer(GL_FRAMEBUFFER, 0);

  glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
  glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  frame.inWindow = true;
}

void ScaledFrameMarkInWindow() { frame.inWindow = true; }

// GL_FRAMEBUFFER sets the read and draw bindings together. Valid only while a created frame
// exists, as the pointer is null otherwise.
void ScaledFrameBind() { frame.gl.bindFramebuffer(GL_FRAMEBUFFER, frame.framebuffer); }

void ScaledFrameBindWindow() { frame.gl.bindFramebuffer(GL_FRAMEBUFFER, 0); }

void ScaledFramePresent(PlatformWindow* window) {
  // Skipped when the back buffer was filled beforehand, so a finished picture is not drawn over.
  if (!frame.inWindow) ScaledFrameToWindow(window);
  PlatformSwap(window);
  ScaledFrameBind();
  // The swap has used up the picture, so the next present must blit again unless told otherwise.
  frame.inWindow = false;
}

void ScaledFrameFree() {
  const FramebufferCalls& gl = frame.gl;
  // The handle tests keep null pointers from being called when nothing was created.
  if (frame.framebuffer) {
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteFramebuffers(1, &frame.framebuffer);
  }
  if (frame.colour) gl.deleteRenderbuffers(1, &frame.colour);
  if (frame.depth) gl.deleteRenderbuffers(1, &frame.depth);
  // Clears handles, pointers and flags together, so a second free does nothing.
  frame = ScaledFrame{};
}
