// frame_output.h — the frame offline rendering hands on: the whole video frame, the picture
// between its bars, shrunk from the supersampled drawing where there is one.
//
// Where the scenes draw into the window itself (sizes up to 1024 a side, no supersampling)
// nothing happens here and the recorder reads the window as it always has.
#pragma once
#include <cstdint>

// Puts the finished frame, at the outer size, into the window's back buffer and leaves that
// buffer bound for reading. Every other piece of GL state stays as it was.
void FrameOutputPrepare();
// Binds the scenes' own frame again.
void FrameOutputRestore();

// Shrinks a Width x Height BGRA picture by N on each side: every output pixel is the rounded
// mean of its N x N block, channel by channel. Width and height are multiples of N.
void ShrinkByArea(const uint32_t* source, int32_t width, int32_t height, int32_t n,
                  uint32_t* target);
