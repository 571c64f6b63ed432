// recorder.cpp — frame read-back and the three outputs of offline rendering.
#include "shell/recorder.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace {
// Written by RecorderOpen, read while frames arrive.
struct Recorder {
  RecorderPlan plan;
  int width = 0, height = 0;
  std::vector<uint8_t> rows;     // the frame as GL returns it: bottom row first
  std::vector<uint8_t> flipped;  // top row first, as files want it
  SystemChild* ffmpeg = nullptr;  // its standard input takes the frames
  std::string frameDir;          // PNG frames
  std::set<int32_t> shots;
  int frameNumber = 0;
  // Stays set until the next RecorderOpen: later frames are skipped without a read-back, and
  // RecorderClose returns false.
  bool failed = false;
} rec;

// The match is case-sensitive and needs a character before the extension, so "x.MP4" and a bare
// ".mp4" both become folders of PNG frames.
bool IsVideo(const std::string& path) {
  return path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
}

// Starts ffmpeg with its arguments passed directly, never through a shell, so no file name
// can change what is run.
bool StartFfmpeg() {
  std::string size = std::to_string(rec.width) + "x" + std::to_string(rec.height);
  std::string rate = std::to_string(rec.plan.fps);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size,
                                   "-r", rate, "-i", "pipe:0"};
  if (!rec.plan.soundtrack.empty()) {
    // ffmpeg applies options to the input that follows them, so this and -ss must come before the
    // soundtrack's -i.
    if (rec.plan.soundtrackOffset > 0)
      args.insert(args.end(), {"-skip_initial_bytes", std::to_string(rec.plan.soundtrackOffset)});
    int32_t first = RecorderFirstGridFrame(rec.plan.fps, rec.plan.start);
    if (first > 0) {
      // The video starts at its first frame's clock, so the sound starts there too.
      char seconds[32];
      // Milliseconds become decimal seconds with three padded digits: 20033 gives "20.033".
      std::snprintf(seconds, sizeof seconds, "%d.%03d", int(first / 1000), int(first % 1000));
      args.insert(args.end(), {"-ss", seconds});
    }
    // Picture comes from the pipe and sound from the soundtrack; -shortest ends the file with
    // whichever runs out first.
    args.insert(args.end(), {"-i", rec.plan.soundtrack, "-map", "0:v", "-map", "1:a",
                             "-c:a", "aac", "-b:a", "192k", "-shortest"});
  }
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20",
                           "-pix_fmt", "yuv420p", "-movflags", "+faststart", rec.plan.record});
  rec.ffmpeg = SystemChildStart(args);
  return rec.ffmpeg != nullptr;
}

bool WritePng(const std::string& path) {
  return stbi_write_png(path.c_str(), rec.width, rec.height, 3, rec.flipped.data(),
                        rec.width * 3) != 0;
}
}  // namespace

int32_t RecorderFirstGridFrame(int fps, int32_t start) {
  // Rounds up: at 60 fps a start of 20 gives (1200 + 999) / 1000 = 2, and frame 2 lies at 2000 /
  // 60 = 33 ms. The fps must be positive, as it divides here.
  int64_t n = (int64_t(start) * fps + 999) / 1000;  // the first n with n * 1000 / fps >= start
  while (n > 0 && (n - 1) * 1000 / fps >= start) --n;
  while (n * 1000 / fps < start) ++n;
  return int32_t(n * 1000 / fps);
}

std::vector<RecorderFrame> RecorderFrameTimes(int fps, const std::vector<int>& shots,
                                              int32_t start, int32_t end) {
  std::set<int32_t> grid, all;
  for (int t : shots)
    if (t >= start && t <= end) all.insert(t);
  // Start gets a frame even between grid points; when start lies after end the result is empty.
  if (start <= end) all.insert(start);
  // Rounding down may begin one frame early, which the test against start drops: at 60 fps and
  // start 20, n = 1 gives 16 and is skipped, then 33 is kept.
  for (int64_t n = (int64_t(start) * fps) / 1000;; ++n) {
    int64_t t = n * 1000 / fps;
    if (t > end) break;
    if (t >= start) grid.insert(int32_t(t));
  }
  all.insert(grid.begin(), grid.end());
  std::vector<RecorderFrame> frames;
  // The set has sorted the times and merged duplicates, so a shot at a grid time is one frame that
  // serves both outputs. A time missing from the grid is marked off it and never reaches the video
  // or frame folder.
  for (int32_t t : all) frames.push_back({t, grid.count(t) > 0});
  return frames;
}

bool RecorderOpen(const RecorderPlan& plan, int width, int height) {
  // Clears the shots, frame number and failure flag of an earlier run. That run must have been
  // closed, because its ffmpeg handle is overwritten here without being finished.
  rec = Recorder{};
  rec.plan = plan;
  rec.width = width;
  rec.height = height;
  rec.rows.resize(size_t(width) * height * 3);
  rec.flipped.resize(rec.rows.size());
  rec.shots.insert(plan.shots.begin(), plan.shots.end());
  std::error_code error;
  if (!plan.shots.empty()) fs::create_directories(plan.out, error);
  if (error) {
    std::fprintf(stderr, "copper-lantern: cannot make %s: %s\n", plan.out.c_str(),
                 error.message().c_str());
    return false;
  }
  if (plan.record.empty()) return true;
  if (IsVideo(plan.record)) {
    if (!SystemFindProgram("ffmpeg")) {
      std::fprintf(stderr, "copper-lantern: recording %s needs the ffmpeg program (%s) on the "
                   "PATH, and there is none; --record DIR writes PNG frames without it\n",
                   plan.record.c_str(), SystemProgramFileName("ffmpeg").c_str());
      return false;
    }
    if (StartFfmpeg()) return true;
    std::fprintf(stderr, "copper-lantern: cannot start ffmpeg\n");
    return false;
  }
  // Only a folder recording sets frameDir and only a video sets ffmpeg; RecorderTakeFrame picks
  // the output by these two.
  rec.frameDir = plan.record;
  fs::create_directories(rec.frameDir, error);
  if (error) {
    std::fprintf(stderr, "copper-lantern: cannot make %s: %s\n", rec.frameDir.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

void RecorderTakeFrame(const RecorderFrame& frame) {
  bool wantShot = rec.shots.count(frame.clock) > 0;
  bool wantFrame = frame.onGrid && !rec.plan.record.empty();
  // Leaves before the read-back, which is the costly part, when no output wants this frame.
  if (rec.failed || (!wantFrame && !wantShot)) return;

  GLint alignment, readBuffer, framebuffer;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  // A full-screen frame lives in its own framebuffer, which reads its picture by default; the
  // window's picture is in the back buffer.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
  // The buffer holds rows of exactly width * 3 bytes. With GL's default alignment of 4, a width of
  // 642 would pad each row from 1926 to 1928 bytes and overrun it.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (framebuffer == 0) glReadBuffer(GL_BACK);
  glReadPixels(0, 0, rec.width, rec.height, GL_RGB, GL_UNSIGNED_BYTE, rec.rows.data());
  if (framebuffer == 0) glReadBuffer(GLenum(readBuffer));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);

  size_t stride = size_t(rec.width) * 3;
  // Row 0 of the file is GL's last row: at height 480, y = 0 copies row 479.
  for (int y = 0; y < rec.height; ++y)
    std::memcpy(&rec.flipped[y * stride], &rec.rows[(rec.height - 1 - y) * stride], stride);

  if (wantFrame && rec.ffmpeg &&
      !SystemChildWrite(rec.ffmpeg, rec.flipped.data(), rec.flipped.size())) {
    std::fprintf(stderr, "copper-lantern: ffmpeg stopped taking frames\n");
    rec.failed = true;
  }
  if (wantFrame && !rec.frameDir.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", rec.frameNumber);
    if (!WritePng((fs::path(rec.frameDir) / name).string())) rec.failed = true;
    // Counts grid frames only, so shots in between leave no gaps in the numbering, which starts at
    // 0.
    ++rec.frameNumber;
  }
  if (wantShot) {
    char name[32];
    std::snprintf(name, sizeof name, "shot-%07d.png", int(frame.clock));
    if (!WritePng((fs::path(rec.plan.out) / name).string())) rec.failed = true;
  }
}

bool RecorderClose() {
  bool ok = !rec.failed;
  if (rec.ffmpeg) {
    // The finish call stands first so that it runs even after an earlier failure; the other way
    // round, && would skip it and ffmpeg would not be waited for.
    ok = SystemChildFinish(rec.ffmpeg) && ok;
    rec.ffmpeg = nullptr;
  }
  return ok;
}
