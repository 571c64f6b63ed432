// recorder.h — where offline rendering puts its frames: an MP4 or MKV made by the ffmpeg
// program, a folder of numbered PNG frames, or PNG shots of chosen clock values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RecorderPlan {
  std::string record;       // "x.mp4", "x.mkv": a video; anything else: a folder of PNG frames
  std::vector<int> shots;   // clock values whose frames are saved as shot-NNNNNNN.png
  std::string out;          // folder of the shots
  int fps = 60;
  std::string soundtrack;   // muxed into the video when set
  int soundtrackOffset = 0; // bytes before the music inside the soundtrack file
  int32_t start = 0;        // the first clock value rendered
};

// What --record OUT makes of its name: a video by the extension (in any case), or a folder.
enum class RecordKind { Frames, Mp4, Mkv, Refused };
RecordKind RecordKindOf(const std::string& record);

// Checks a plan for frames of Width x Height before anything opens: a video extension this
// program does not write, an odd side for H.264. False with the reason in Error.
bool RecorderCheckPlan(const RecorderPlan& plan, int width, int height, std::string* error);

// Opens the outputs for frames of Width x Height: makes the folders, makes sure a file can
// be written in each, starts ffmpeg and the writing thread. False with a message on standard
// error, and nothing left behind.
bool RecorderOpen(const RecorderPlan& plan, int width, int height);
struct RecorderFrame {
  int32_t clock = 0;
  bool onGrid = false;  // one of the every-1000/fps frames (false: a shot between them)
};

// Reads the finished frame back from the back buffer (before the swap) and queues it for
// the outputs that want it: the video or frame folder takes frames on the 1000/fps grid, the
// shots their own clock values. Leaves the GL state as it found it. False once an output
// failed.
bool RecorderTakeFrame(const RecorderFrame& frame);
// The first failed write's message, empty while none.
std::string RecorderFailure();
// Finishes the outputs: writes what is queued, waits for ffmpeg and gives the video its
// name. False with a message when an output failed; then nothing of this run is left.
bool RecorderClose();
// Ends a cut run: stops ffmpeg and removes what this run wrote (the video, the frames and
// shots, the folders it made), so nothing cut is taken for finished output.
void RecorderAbandon();
// The name a video has while it is being written; it gets its own name once ffmpeg finished.
std::string RecorderPartName(const std::string& record);

// The virtual clock's frames from Start up to End: Start itself, every 1000/fps ms from 0 that
// lies at or after Start, merged in order with the shot times, so each requested shot is a
// frame of its own.
std::vector<RecorderFrame> RecorderFrameTimes(int fps, const std::vector<int>& shots,
                                              int32_t start, int32_t end);
// The first frame of the 1000/fps grid at or after Start: where a video's picture and sound
// begin.
int32_t RecorderFirstGridFrame(int fps, int32_t start);
