// frame_writer.cpp — the writing thread of offline rendering and its bounded queue.
#include "shell/frame_writer.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/system.h"

namespace {
// Three frames in flight are enough to cover a slow PNG or a pipe that is briefly full;
// more would only hold memory (33 MB a frame at 3840x2160).
constexpr size_t QueueLength = 3;

struct Writer {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<FrameJob> queue;
  std::vector<std::vector<uint8_t>> spare;  // buffers of written frames, for reuse
  bool closing = false;    // no more jobs come: write the rest and end
  bool abandoned = false;  // drop the rest and end
  std::string failure;
  SystemChild* video = nullptr;
  std::string videoName;
  int width = 0, height = 0;
  std::thread thread;
} writer;

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// Top row first and without alpha, as a PNG holds it.
void ToRgb(const std::vector<uint8_t>& bgra, int width, int height, std::vector<uint8_t>* rgb) {
  rgb->resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = &bgra[size_t(height - 1 - y) * width * 4];
    uint8_t* to = &(*rgb)[size_t(y) * width * 3];
    for (int x = 0; x < width; ++x, from += 4, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
}

// Empty, or the message of the write that failed.
std::string WriteJob(const FrameJob& job, std::vector<uint8_t>* rgb) {
  if (job.toVideo && !SystemChildWrite(writer.video, job.bgra.data(), job.bgra.size()))
    return "cannot write " + writer.videoName +
           ": ffmpeg stopped taking frames (its reason is above)";
  if (job.framePath.empty() && job.shotPath.empty()) return "";
  ToRgb(job.bgra, writer.width, writer.height, rgb);
  for (const std::string* path : {&job.framePath, &job.shotPath}) {
    if (path->empty()) continue;
    std::string reason = WritePngFile(*path, rgb->data(), writer.width, writer.height);
    if (!reason.empty()) return "cannot write " + *path + ": " + reason;
  }
  return "";
}

void WriteFrames() {
  std::vector<uint8_t> rgb;
  for (;;) {
    FrameJob job;
    {
      std::unique_lock<std::mutex> hold(writer.lock);
      writer.changed.wait(hold, [] {
        return writer.abandoned || !writer.queue.empty() || writer.closing;
      });
      if (writer.abandoned || writer.queue.empty()) return;
      job = std::move(writer.queue.front());
      writer.queue.pop_front();
      writer.changed.notify_all();  // a place in the queue is free
    }
    std::string failure;
    {
      std::lock_guard<std::mutex> hold(writer.lock);
      failure = writer.failure;
    }
    if (failure.empty()) failure = WriteJob(job, &rgb);
    std::lock_guard<std::mutex> hold(writer.lock);
    if (writer.failure.empty()) writer.failure = failure;
    writer.spare.push_back(std::move(job.bgra));
    writer.changed.notify_all();
  }
}

void EndThread() {
  if (writer.thread.joinable()) writer.thread.join();
  writer.queue.clear();
  writer.spare.clear();
  writer.video = nullptr;
}
}  // namespace

std::string WritePngFile(const std::string& path, const uint8_t* rgb, int width, int height) {
  std::vector<uint8_t> png;
  if (!stbi_write_png_to_func(AppendBytes, &png, width, height, 3, rgb, width * 3))
    return "the picture could not be compressed";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return std::strerror(errno);
  bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  int error = errno;
  // Buffered bytes reach the disk at fclose: a full disk may only show there.
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  return written ? "" : std::strerror(error);
}

void FrameWriterStart(SystemChild* video, const std::string& videoName, int width, int height) {
  writer.queue.clear();
  writer.spare.clear();
  writer.closing = writer.abandoned = false;
  writer.failure.clear();
  writer.video = video;
  writer.videoName = videoName;
  writer.width = width;
  writer.height = height;
  writer.thread = std::thread(WriteFrames);
}

std::vector<uint8_t> FrameWriterBuffer() {
  std::vector<uint8_t> buffer;
  {
    std::lock_guard<std::mutex> hold(writer.lock);
    if (!writer.spare.empty()) {
      buffer = std::move(writer.spare.back());
      writer.spare.pop_back();
    }
  }
  buffer.resize(size_t(writer.width) * writer.height * 4);
  return buffer;
}

bool FrameWriterPut(FrameJob job) {
  std::unique_lock<std::mutex> hold(writer.lock);
  // A stop signal must not wait behind a child that no longer reads: look at it now and then.
  while (writer.failure.empty() && writer.queue.size() >= QueueLength) {
    writer.changed.wait_for(hold, std::chrono::milliseconds(50));
    if (SystemStopSignal() != 0) return writer.failure.empty();
  }
  if (!writer.failure.empty()) return false;
  writer.queue.push_back(std::move(job));
  writer.changed.notify_all();
  return true;
}

std::string FrameWriterFailure() {
  std::lock_guard<std::mutex> hold(writer.lock);
  return writer.failure;
}

bool FrameWriterFinish() {
  {
    std::lock_guard<std::mutex> hold(writer.lock);
    writer.closing = true;
    writer.changed.notify_all();
  }
  EndThread();
  return FrameWriterFailure().empty();
}

void FrameWriterAbandon() {
  {
    std::lock_guard<std::mutex> hold(writer.lock);
    writer.abandoned = true;
    writer.changed.notify_all();
  }
  EndThread();
}
