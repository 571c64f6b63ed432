// frame_report.h — per-scene frame statistics, printed at the end of a run with --report.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// Twice the frame time of a 60 Hz display: a frame slower than this skipped at least one.
constexpr double SlowFrameMs = 2.0 * 1000.0 / 60.0;

struct FrameTimeSummary {
  int frames = 0;
  double medianMs = 0;  // the middle value; the mean of the two middle ones for an even count
  double p99Ms = 0;     // nearest rank: the smallest time at least 99% of frames do not exceed
  int slow = 0;         // frames above SlowFrameMs
};
FrameTimeSummary SummarizeFrameTimes(std::vector<double> ms);

// Starts measuring: the first frame's time runs from here.
void FrameReportStart();
// The next frame's time runs from now: set-up work before the first frame (opening outputs,
// a start position's set-up) is not a frame's. Does nothing before FrameReportStart.
void FrameReportRestartTimer();
// One pass of the frame loop has finished at Clock: its time (since the previous pass ended)
// counts for the scene rendering at Clock. Does nothing before FrameReportStart.
void FrameReportRecord(int32_t clock);
// One line per scene in the order the scenes first appeared, then the GL renderer, the
// frame size and the overlay path in use.
void FrameReportPrint(std::FILE* out);
