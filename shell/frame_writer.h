// frame_writer.h — a thread that turns read-back frames into PNG files and video input, so the
// main thread only reads each picture back and goes on drawing the next.
//
// The queue holds a few frames: when the files or ffmpeg fall behind, the main thread waits
// instead of piling up pictures. The first write that fails is kept with its file and reason;
// every later frame is dropped, and the main thread asks after each frame whether to stop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SystemChild;

struct FrameJob {
  std::vector<uint8_t> bgra;  // width x height, blue-green-red-alpha, bottom row first
  bool toVideo = false;       // written to the video child's standard input as it is
  std::string framePath;      // a PNG of the frame folder, or empty
  std::string shotPath;       // a PNG shot, or empty
};

// Starts the thread for frames of Width x Height. Video (or null) takes the video frames;
// VideoName is the file it writes, for messages.
void FrameWriterStart(SystemChild* video, const std::string& videoName, int width, int height);
// A buffer of the frame's size for the next job, reused from the frames already written.
std::vector<uint8_t> FrameWriterBuffer();
// Queues Job, waiting while the queue is full. False once a write has failed.
bool FrameWriterPut(FrameJob job);
// The first failure's message ("cannot write FILE: REASON"); empty while none.
std::string FrameWriterFailure();
// Writes what is queued and ends the thread. False when a write failed.
bool FrameWriterFinish();
// Drops what is queued and ends the thread. Call after ending the video child, which may
// hold the thread in a write.
void FrameWriterAbandon();

// Writes Rgb (top row first) as a PNG, checking every step: empty, or the reason it failed.
std::string WritePngFile(const std::string& path, const uint8_t* rgb, int width, int height);
