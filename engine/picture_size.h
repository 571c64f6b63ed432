// picture_size.h — how large the production draws inside a window or video frame, and at what
// scale.
//
// Up to 1024 pixels a side the production draws exactly as it always has: into the whole
// window, from a 1024-square capture, with 1-pixel lines (scale k = 1). A larger window holds
// the largest 4:3 picture that fits, centred between black bars, and that picture is the
// 640 x 480 one drawn k = height / 480 times larger: a capture side S that holds it, blur insets
// that cut the same share of the picture, lines and points round(k) wide, directional blurs
// shifted k times as far. Supersampling N times draws all of that N times larger again and
// shrinks it afterwards.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t PlainSideLimit = 1024;     // sides up to this draw exactly as always
constexpr int32_t PlainCaptureSide = 1024;   // the capture side at those sizes
constexpr int32_t DefaultPictureHeight = 480;  // the height whose look every size keeps
constexpr int32_t MaxSupersample = 4;

struct PictureLayout {
  int32_t outerWidth = 0, outerHeight = 0;  // the window or video frame
  // The picture inside it, lower-left corner first (GL's convention), in outer pixels.
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t supersample = 1;                  // N: the picture is drawn N times its size
  int32_t drawnWidth = 0, drawnHeight = 0;  // what the scenes draw into: N x the picture
  double scale = 1;                         // k, of the drawn picture against 640 x 480's look
  int32_t captureSide = PlainCaptureSide;   // S
  // True when the drawn picture is the outer frame itself (no bars, no supersampling).
  bool DrawsTheWholeFrame() const {
    return drawnWidth == outerWidth && drawnHeight == outerHeight;
  }
};

// The layout for an outer size and a supersampling factor (1 ... MaxSupersample).
PictureLayout PictureLayoutFor(int32_t outerWidth, int32_t outerHeight, int32_t supersample = 1);
// The largest 4:3 size inside Width x Height (a display's full-screen picture).
void PictureLargest43(int32_t width, int32_t height, int32_t* pictureWidth,
                      int32_t* pictureHeight);

// Written by CreateGLWindow; read by the pipeline, the overlays, the scenes' line widths, the
// coder mode's display and the reports.
extern PictureLayout WindowPicture;
// The supersampling factor of offline rendering; written by the command line before
// CreateGLWindow.
extern int32_t PictureSupersample;

// k and S of the window's picture.
inline double PictureScale() { return WindowPicture.scale; }
inline int32_t PictureCaptureSide() { return WindowPicture.captureSide; }
// The width of lines and the size of points the scenes draw at scale k: round(k), at least 1.
int32_t PictureLineWidth(double scale);

// "size 1920x1080 (picture 1440x1080, k 2.25, S 2048)", with "drawn 2x" after the picture when
// it is supersampled: what reports say about the size.
std::string PictureSummary(const PictureLayout& layout);

// What the GL driver can take, as it reports it.
struct PictureLimits {
  int32_t maxTexture = 0;                           // GL_MAX_TEXTURE_SIZE
  int32_t maxViewportWidth = 0, maxViewportHeight = 0;  // GL_MAX_VIEWPORT_DIMS
  int32_t maxRenderbuffer = 0;                      // GL_MAX_RENDERBUFFER_SIZE (0: no FBOs)
};
// False, with a message naming the limit, when the driver cannot draw the layout.
bool PictureFitsLimits(const PictureLayout& layout, const PictureLimits& limits,
                       std::string* error);
