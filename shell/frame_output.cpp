// frame_output.cpp — bars and the supersampled frame's shrink for offline rendering.
#include "shell/frame_output.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "engine/picture_size.h"
#include "engine/scaled_frame.h"
#include "engine/window.h"
#include "engine/worker_crew.h"

namespace {
constexpr GLenum BgraFormat = 0x80E1;  // GL_BGRA: the frame buffer's own order here
std::vector<uint32_t> drawn, shrunk;   // kept between frames so a frame allocates nothing

// Only output rows row0 up to but not including row1 are written, so calls on separate ranges can
// run at once without a lock.
void ShrinkRows(const uint32_t* source, int32_t width, int32_t n, int32_t row0, int32_t row1,
                uint32_t* target) {
  const int32_t outWidth = width / n;
  // Adding half the block's area before the integer division rounds to nearest, with ties going
  // up. For n = 2 the area is 4 and half is 2, so a channel sum of 10 gives 12 / 4 = 3.
  const uint32_t area = uint32_t(n * n), half = area / 2;
  for (int32_t y = row0; y < row1; ++y) {
    for (int32_t x = 0; x < outWidth; ++x) {
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int32_t dy = 0; dy < n; ++dy) {
        const uint32_t* p = source + size_t(y * n + dy) * size_t(width) + size_t(x * n);
        for (int32_t dx = 0; dx < n; ++dx)
          for (int c = 0; c < 4; ++c) sum[c] += (p[dx] >> (8 * c)) & 0xFF;
      }
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) out |= ((sum[c] + half) / area) << (8 * c);
      target[size_t(y) * size_t(outWidth) + size_t(x)] = out;
    }
  }
}

// The shrunk picture drawn into the window's buffer at its place between black bars.
void DrawBetweenBars(const uint32_t* pixels) {
  const PictureLayout& p = WindowPicture;
  // The attribute stack covers the matrix mode, switches, masks, viewport and raster position, but
  // neither the matrices nor the pixel store settings, which is why those are pushed separately.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, p.outerWidth, 0, p.outerHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // These stages act on glDrawPixels fragments as well, and the scissor box would also limit the
  // clear, so a state left on by a scene could cut or tint the picture.
  for (GLenum flag : {GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_TEXTURE_2D, GL_ALPHA_TEST,
                      GL_FOG, GL_STENCIL_TEST, GL_COLOR_LOGIC_OP, GL_DITHER})
    glDisable(flag);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glViewport(0, 0, p.outerWidth, p.outerHeight);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glRasterPos2i(p.x, p.y);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glDrawPixels(p.width, p.height, BgraFormat, GL_UNSIGNED_BYTE, pixels);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopClientAttrib();
  glPopAttrib();
}
}  // namespace

void ShrinkByArea(const uint32_t* source, int32_t width, int32_t height, int32_t n,
                  uint32_t* target) {
  const int32_t rows = height / n;
  const int32_t parts = int32_t(std::clamp(WorkerCrewSize(), 1, 16));
  RunOnWorkerCrew(parts, [&](int part) {
    // Neighbouring bands share a bound, so no row is missed or done twice: 10 rows in 4 parts give
    // 0-2, 2-5, 5-7 and 7-10, ends excluded.
    ShrinkRows(source, width, n, rows * part / parts, rows * (part + 1) / parts, target);
  });
}

void FrameOutputPrepare() {
  const PictureLayout& p = WindowPicture;
  if (!ScaledFrameActive() || p.DrawsTheWholeFrame()) return;
  if (p.supersample == 1) {
    ScaledFrameToWindow(DeviceContext);  // a 1:1 copy between the bars, which the present keeps
    return;
  }
  drawn.resize(size_t(p.drawnWidth) * size_t(p.drawnHeight));
  shrunk.resize(size_t(p.width) * size_t(p.height));
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Read while the scenes' frame is still bound; afterwards the window's buffer takes its place.
  glReadPixels(0, 0, p.drawnWidth, p.drawnHeight, BgraFormat, GL_UNSIGNED_BYTE, drawn.data());
  glPopClientAttrib();
  ShrinkByArea(drawn.data(), p.drawnWidth, p.drawnHeight, p.supersample, shrunk.data());
  ScaledFrameBindWindow();
  DrawBetweenBars(shrunk.data());
  ScaledFrameMarkInWindow();
}

// Tests the same two conditions as FrameOutputPrepare, so a frame it left alone is not rebound
// here.
void FrameOutputRestore() {
  if (ScaledFrameActive() && !WindowPicture.DrawsTheWholeFrame()) ScaledFrameBind();
}
