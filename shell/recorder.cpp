// recorder.cpp — frame read-back and the outputs of offline rendering.
#include "shell/recorder.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/system.h"
#include "shell/frame_writer.h"

namespace fs = std::filesystem;

namespace {
// H.264's rate factor, chosen on 3 s of Scene 6 (red petals and flares on black) and Scene 8
// (red and grey swirls) at 640x480, scored against their lossless frames: 20 gives 36.7 and
// 35.9 dB and smears the thin red strands; 16 gives 39.0 and 37.8 dB and keeps them, at 1.7
// times 20's file size (0.5 and 0.9 MB a second); 14 adds 1 dB more for 1.3 times 16's size.
constexpr int H264RateFactor = 16;
// The encoder's speed setting and frame threads. "superfast" at rate factor 16 scores at
// least what "veryfast" did on those frames (39.2 and 37.2 dB against 38.4 and 37.1, counted
// on the RGB picture, 1.3 times the file size) for about 70 % of its encoding time, and
// leaves those cores to the renderer, which is what limits a large recording. Six frame
// threads keep up with the renderer even at 3840x2160, where x264's own choice (1.5 a core)
// held a frame and its look-ahead data per thread: gigabytes on a many-core machine.
constexpr const char* H264Preset = "superfast";
constexpr const char* H264Threads = "6";

// Written by RecorderOpen, read while frames arrive.
struct Recorder {
  RecorderPlan plan;
  RecordKind kind = RecordKind::Frames;
  int width = 0, height = 0;
  SystemChild* ffmpeg = nullptr;  // its standard input takes the frames
  std::string frameDir;           // PNG frames
  std::set<int32_t> shots;
  int frameNumber = 0;
  bool writing = false;                // the writing thread runs
  std::vector<std::string> written;    // files this run made, removed when it is cut
  std::vector<std::string> madeDirs;   // folders this run made, deepest last
} rec;

std::string LowerExtension(const std::string& path) {
  std::string extension = fs::path(path).extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool IsVideo(RecordKind kind) { return kind == RecordKind::Mp4 || kind == RecordKind::Mkv; }

// Starts ffmpeg with its arguments passed directly, never through a shell, so no file name
// can change what is run. The frames arrive as the frame buffer holds them (blue, green, red,
// alpha; bottom row first) and ffmpeg turns them upright, so the main thread copies nothing.
bool StartFfmpeg() {
  std::string size = std::to_string(rec.width) + "x" + std::to_string(rec.height);
  std::string rate = std::to_string(rec.plan.fps);
  std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size,
                                   "-r", rate, "-i", "pipe:0"};
  bool mp4 = rec.kind == RecordKind::Mp4;
  if (!rec.plan.soundtrack.empty()) {
    if (rec.plan.soundtrackOffset > 0)
      args.insert(args.end(), {"-skip_initial_bytes", std::to_string(rec.plan.soundtrackOffset)});
    int32_t first = RecorderFirstGridFrame(rec.plan.fps, rec.plan.start);
    if (first > 0) {
      // The video starts at its first frame's clock, so the sound starts there too.
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%d.%03d", int(first / 1000), int(first % 1000));
      args.insert(args.end(), {"-ss", seconds});
    }
    args.insert(args.end(), {"-i", rec.plan.soundtrack, "-map", "0:v", "-map", "1:a"});
    if (mp4)
      args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    else
      args.insert(args.end(), {"-c:a", "flac"});
    args.push_back("-shortest");
  }
  args.insert(args.end(), {"-vf", "vflip"});
  if (mp4)
    args.insert(args.end(), {"-c:v", "libx264", "-preset", H264Preset, "-threads", H264Threads,
                             "-crf", std::to_string(H264RateFactor), "-pix_fmt", "yuv420p",
                             "-movflags", "+faststart", "-f", "mp4"});
  else
    // Every frame a key frame in slices of its own, so the copy cuts anywhere and encodes
    // on every core.
    args.insert(args.end(), {"-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "16",
                             "-slicecrc", "1", "-pix_fmt", "bgr0", "-f", "matroska"});
  args.push_back(RecorderPartName(rec.plan.record));
  rec.ffmpeg = SystemChildStart(args);
  return rec.ffmpeg != nullptr;
}

void Report(const std::string& message) {
  std::fprintf(stderr, "copper-lantern: %s\n", message.c_str());
}

// Makes Dir and its missing parents, noting the ones it made. False with a message.
bool MakeFolder(const std::string& dir) {
  std::vector<std::string> missing;
  std::error_code error;
  for (fs::path p = fs::path(dir); !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
    missing.insert(missing.begin(), p.string());
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, error);
  if (error || !fs::is_directory(dir)) {
    Report("cannot make the folder " + dir + ": " +
           (error ? error.message() : std::string("a file of that name is in the way")));
    return false;
  }
  rec.madeDirs.insert(rec.madeDirs.end(), missing.begin(), missing.end());
  return true;
}

// Makes sure a file can be written in Dir (permission bits say nothing to root, a read-only
// mount or an immutable folder): writes one and removes it.
bool CanWriteIn(const std::string& dir) {
  std::string probe =
      (fs::path(dir) / (".copper-lantern-probe-" + std::to_string(SystemProcessId()))).string();
  std::FILE* file = std::fopen(probe.c_str(), "wb");
  if (!file) {
    Report("cannot write in the folder " + dir + ": " + std::strerror(errno));
    return false;
  }
  std::fclose(file);
  std::remove(probe.c_str());
  return true;
}

// The video's folder must be there already: a typing error in it should not pass as new.
bool OpenVideoFile() {
  fs::path parent = fs::path(rec.plan.record).parent_path();
  std::error_code error;
  if (!fs::is_directory(parent, error)) {
    Report("cannot write " + rec.plan.record + ": there is no folder " + parent.string());
    return false;
  }
  std::string part = RecorderPartName(rec.plan.record);
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (!file) {
    Report("cannot write " + rec.plan.record + ": " + std::strerror(errno));
    return false;
  }
  std::fclose(file);
  rec.written.push_back(part);
  return true;
}

void RemoveWhatThisRunMade() {
  std::error_code error;
  for (const std::string& file : rec.written) fs::remove(file, error);
  // Deepest first; one that holds something else stays.
  for (auto dir = rec.madeDirs.rbegin(); dir != rec.madeDirs.rend(); ++dir)
    fs::remove(*dir, error);
  rec.written.clear();
  rec.madeDirs.clear();
}
}  // namespace

RecordKind RecordKindOf(const std::string& record) {
  std::string extension = LowerExtension(record);
  if (extension == ".mp4") return RecordKind::Mp4;
  if (extension == ".mkv") return RecordKind::Mkv;
  static const char* const otherVideo[] = {".webm", ".gif", ".avi", ".mov", ".m4v", ".mpg",
                                           ".mpeg", ".wmv", ".flv", ".ogv", ".ts",  ".mts",
                                           ".m2ts", ".3gp", ".vob", ".apng", ".y4m"};
  for (const char* other : otherVideo)
    if (extension == other) return RecordKind::Refused;
  return RecordKind::Frames;
}

std::string RecorderPartName(const std::string& record) { return record + ".part"; }

bool RecorderCheckPlan(const RecorderPlan& plan, int width, int height, std::string* error) {
  if (plan.record.empty()) return true;
  RecordKind kind = RecordKindOf(plan.record);
  std::string name = fs::path(plan.record).filename().string();
  if (kind == RecordKind::Refused) {
    *error = "--record writes OUT.mp4 (H.264 video), OUT.mkv (a lossless FFV1 and FLAC copy) "
             "or a folder of PNG frames, not \"" + name + "\"";
    return false;
  }
  if (kind == RecordKind::Mp4 && (width % 2 != 0 || height % 2 != 0)) {
    *error = "an MP4 (H.264, 4:2:0) needs even sides, and " + std::to_string(width) + "x" +
             std::to_string(height) + " has an odd one: choose an even --size, or record " +
             fs::path(name).replace_extension(".mkv").string() + " or a folder of frames";
    return false;
  }
  return true;
}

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
  rec = Recorder{};
  rec.plan = plan;
  rec.kind = plan.record.empty() ? RecordKind::Frames : RecordKindOf(plan.record);
  rec.width = width;
  rec.height = height;
  rec.shots.insert(plan.shots.begin(), plan.shots.end());
  bool ready = true;
  if (!plan.shots.empty()) ready = MakeFolder(plan.out) && CanWriteIn(plan.out);
  if (ready && IsVideo(rec.kind)) {
    if (!SystemFindProgram("ffmpeg")) {
      Report("recording " + plan.record + " needs the ffmpeg program (" +
             SystemProgramFileName("ffmpeg") + ") on the PATH, and there is none; --record DIR "
             "writes PNG frames without it");
      ready = false;
    } else if (!OpenVideoFile()) {
      ready = false;
    } else if (!StartFfmpeg()) {
      Report("cannot start ffmpeg");
      ready = false;
    }
  } else if (ready && !plan.record.empty()) {
    rec.frameDir = plan.record;
    ready = MakeFolder(rec.frameDir) && CanWriteIn(rec.frameDir);
  }
  if (!ready) {
    RemoveWhatThisRunMade();
    return false;
  }
  FrameWriterStart(rec.ffmpeg, plan.record, width, height);
  rec.writing = true;
  return true;
}

bool RecorderTakeFrame(const RecorderFrame& frame) {
  bool wantShot = rec.shots.count(frame.clock) > 0;
  bool wantFrame = frame.onGrid && !rec.plan.record.empty();
  if (!rec.writing) return false;
  if (!wantFrame && !wantShot) return FrameWriterFailure().empty();

  FrameJob job;
  job.bgra = FrameWriterBuffer();
  GLint alignment, readBuffer, framebuffer;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  // A full-screen frame lives in its own framebuffer, which reads its picture by default; the
  // window's picture is in the back buffer.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (framebuffer == 0) glReadBuffer(GL_BACK);
  // The frame buffer's own order: read as it lies, nothing is reordered here.
  glReadPixels(0, 0, rec.width, rec.height, GL_BGRA, GL_UNSIGNED_BYTE, job.bgra.data());
  if (framebuffer == 0) glReadBuffer(GLenum(readBuffer));
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);

  char name[32];
  if (wantFrame && rec.ffmpeg) job.toVideo = true;
  if (wantFrame && !rec.frameDir.empty()) {
    std::snprintf(name, sizeof name, "frame-%06d.png", rec.frameNumber++);
    job.framePath = (fs::path(rec.frameDir) / name).string();
    rec.written.push_back(job.framePath);
  }
  if (wantShot) {
    std::snprintf(name, sizeof name, "shot-%07d.png", int(frame.clock));
    job.shotPath = (fs::path(rec.plan.out) / name).string();
    rec.written.push_back(job.shotPath);
  }
  return FrameWriterPut(std::move(job));
}

std::string RecorderFailure() { return rec.writing ? FrameWriterFailure() : std::string(); }

bool RecorderClose() {
  if (!rec.writing) return false;
  bool ok = FrameWriterFinish();
  rec.writing = false;
  std::string failure = FrameWriterFailure();
  if (rec.ffmpeg) {
    if (!ok) SystemChildTerminate(rec.ffmpeg);
    bool finished = SystemChildFinish(rec.ffmpeg);
    rec.ffmpeg = nullptr;
    if (ok && !finished) {
      failure = "cannot write " + rec.plan.record + ": ffmpeg failed (its reason is above)";
      ok = false;
    }
    std::error_code error;
    if (ok) fs::rename(RecorderPartName(rec.plan.record), rec.plan.record, error);
    if (ok && error) {
      failure = "cannot name the video " + rec.plan.record + ": " + error.message();
      ok = false;
    }
  }
  if (!ok) {
    Report(failure);
    RemoveWhatThisRunMade();
  }
  return ok;
}

void RecorderAbandon() {
  if (rec.ffmpeg) SystemChildTerminate(rec.ffmpeg);
  if (rec.writing) FrameWriterAbandon();
  rec.writing = false;
  if (rec.ffmpeg) SystemChildFinish(rec.ffmpeg);
  rec.ffmpeg = nullptr;
  RemoveWhatThisRunMade();
}
