// charts.h — pictures for the documentation: a contact sheet of pictures, and the
// soundtrack's waveform with the analyser's bin over time and the schedule's scene spans.
#pragma once
#include <string>
#include <vector>

#include "tools/captions/font.h"
#include "tools/captions/picture.h"

// Pictures in a grid of `columns`, each scaled into a cell of `cell` pixels with its label
// below. Grey and RGB pictures both welcome.
Picture ChartSheet(const std::vector<Picture>& pictures, const std::vector<std::string>& labels,
                   int columns, int cell, const Font& font);

struct SceneSpan {
  std::string name;
  int start = 0, end = 0;  // ms
};
// The "@scene" lines of a schedule (fields separated by single blanks, as the production reads
// them); other lines are skipped. Returns an error or "".
std::string ChartReadScenes(const std::string& scriptText, std::vector<SceneSpan>& out);

// Left and right channels at `rate`; bin and threshold as the production's analyser sees them,
// sampled once per 60 Hz frame.
Picture ChartSoundtrack(const std::vector<float>& left, const std::vector<float>& right, int rate,
                        const std::vector<SceneSpan>& scenes, int bin, double threshold,
                        const Font& font);
