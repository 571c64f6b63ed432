// recorder.h — where offline rendering puts its frames: an MP4 made by the ffmpeg program,
// a folder of numbered PNG frames, or PNG shots of chosen clock values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RecorderPlan {
  std::string record;       // "x.mp4": a video; anything else: a folder of PNG frames
  std::vector<int> shots;   // clock values whose frames are saved as shot-NNNNNNN.png
  std::string out;          // folder of the shots
  int fps = 60;
  std::string soundtrack;   // muxed into the video when set
  int soundtrackOffset = 0; // bytes before the music inside the soundtrack file
  int32_t start = 0;        // the first clock value rendered
};

// Opens the outputs for frames of Width x Height. False with a message on standard error.
bool RecorderOpen(const RecorderPlan& plan, int width, int height);
struct RecorderFrame {
  int32_t clock = 0;
  bool onGrid = false;  // one of the every-1000/fps frames (false: a shot between them)
};

// Reads the finished frame back from the back buffer (before the swap) and hands it to the
// outputs that want it: the video or frame folder takes frames on the 1000/fps grid, the shots
// their own clock values. Leaves the GL state as it found it.
void RecorderTakeFrame(const RecorderFrame& frame);
// Closes the outputs; for a video waits for ffmpeg. False when an output failed.
bool RecorderClose();

// The virtual clock's frames from Start up to End: Start itself, every 1000/fps ms from 0 that
// lies at or after Start, merged in order with the shot times, so each requested shot is a
// frame of its own.
std::vector<RecorderFrame> RecorderFrameTimes(int fps, const std::vector<int>& shots,
                                              int32_t start, int32_t end);
// The first frame of the 1000/fps grid at or after Start: where a video's picture and sound
// begin.
int32_t RecorderFirstGridFrame(int fps, int32_t start);
