// settings_search.h — encoding a picture, measuring what came back, and finding the smallest
// file that reaches a quality.
#pragma once
#include <cstdint>
#include <vector>

#include "image/hwl_encode.h"
#include "tools/hwl/picture_file.h"

struct EncodeResult {
  HwlEncoderSettings settings;
  std::vector<uint8_t> file;  // the whole HWL file
  double psnr = 0;            // of the decoded file against the source, in dB
};

// Peak signal-to-noise ratio of decoded pixels (HWL memory layout) against the source: over
// red, green and blue for colour, over HwlGreyPlane for grey. Infinite for identical pictures.
double DecodedPsnr(const RgbPicture& source, bool grey, const std::vector<uint8_t>& decoded);

// Encodes, decodes the file again and measures it. Throws std::invalid_argument for settings
// the picture cannot take.
EncodeResult EncodeAndMeasure(const RgbPicture& picture, const HwlEncoderSettings& settings);
// The same from the picture's forward transform, made with Settings' levels and depth.
EncodeResult EncodeAndMeasure(const RgbPicture& picture, const HwlTransformedPicture& transformed,
                              const HwlEncoderSettings& settings);

// The deepest decomposition up to Preferred that the size allows; -1 when the size is odd.
int FittingLevels(int width, int height, int preferred);

// The settings tried by SearchSmallestFile; a dimension with one entry is pinned.
struct SearchSpace {
  std::vector<int> levels;
  std::vector<int> lumaBits;    // ascending
  std::vector<int> chromaBits;  // ascending; U and V take the same width
  std::vector<double> thresholds;  // ascending
  bool grey = false;
};

// Every level count and threshold the picture allows, bits 1..8.
SearchSpace FullSearchSpace(int width, int height, bool grey);

// What the encoder tries when no setting is given: the levels up to 4 that the size allows,
// the thresholds up to 8, bits 1..8.
SearchSpace DefaultSearchSpace(int width, int height, bool grey);

// The smallest file among the space whose PSNR is at least Target. For each level count,
// threshold and chroma width the luma width climbs until the target is reached, and stops as
// soon as the file is no smaller than the best so far (more bits never shrink a file). False
// when nothing reaches the target; Best then holds the highest PSNR seen.
bool SearchSmallestFile(const RgbPicture& picture, double target, const SearchSpace& space,
                        EncodeResult* best);
// One SearchSmallestFile per level count, several at once on threads (they share nothing but
// the picture; fewer for large pictures): the smallest file that reaches Target, ties to the
// fewer levels; short of the target, the highest PSNR. The answer never depends on the threads.
bool SearchSmallestFileByLevels(const RgbPicture& picture, double target,
                                const SearchSpace& space, EncodeResult* best);
