// settings_search.cpp — measuring encoded pictures and searching encoder settings.
#include "tools/hwl/settings_search.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "image/hwl_decode.h"
#include "image/hwl_transform.h"
#include "platform/system.h"

namespace {
constexpr double Peak = 255.0;
constexpr int MaxFittingLevels = 16;
const std::vector<double> Thresholds = {0, 1, 2, 4, 8, 16, 32};
// The default search's bounds: deeper decompositions and larger thresholds rarely gave a
// smaller file at the default quality, and each one costs a full round of encodes.
constexpr int DefaultMaxLevels = 4;
constexpr double DefaultMaxThreshold = 8;
// Pixels the level searches may hold at once (several 100 MB in all).
constexpr size_t ParallelSearchPixels = size_t(8) << 20;
}  // namespace

double DecodedPsnr(const RgbPicture& source, bool grey, const std::vector<uint8_t>& decoded) {
  const size_t count = size_t(source.width) * size_t(source.height);
  double squares = 0;
  size_t samples = 0;
  // Grey is measured against the plane the encoder started from.
  const std::vector<double> greyPlane =
      grey ? HwlGreyPlane(source.rgb.data(), count) : std::vector<double>();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* rgb = &source.rgb[3 * i];
    if (grey) {
      // The source plane is converted to byte values first, so rounding to bytes isn't counted as
      // coding error.
      const double error = double(decoded[i]) - HwlSampleToByte(greyPlane[i]);
      squares += error * error;
      ++samples;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      // Decoded pixels are blue, green, red, 0.
      const double error = double(decoded[4 * i + 2 - c]) - rgb[c];
      squares += error * error;
    }
    samples += 3;
  }
  // An exact match would divide by zero below; infinity meets every finite target.
  if (squares == 0) return std::numeric_limits<double>::infinity();
  // A mean squared error of 65.025 gives 65025 / 65.025 = 1000, which is 30 dB.
  return 10 * std::log10(Peak * Peak / (squares / double(samples)));
}

EncodeResult EncodeAndMeasure(const RgbPicture& picture, const HwlEncoderSettings& settings) {
  const std::string problem = HwlEncoderProblem(picture.width, picture.height, settings);
  if (!problem.empty()) throw std::invalid_argument(problem);
  HwlTransformedPicture transformed;
  HwlTransformRgb(picture.rgb.data(), picture.width, picture.height, settings.levels,
                  settings.grey, &transformed);
  return EncodeAndMeasure(picture, transformed, settings);
}

EncodeResult EncodeAndMeasure(const RgbPicture& picture, const HwlTransformedPicture& transformed,
                              const HwlEncoderSettings& settings) {
  std::ostringstream out;
  HwlWriteTransformed(out, transformed, settings);
  EncodeResult result;
  result.settings = settings;
  const std::string bytes = out.str();
  result.file.assign(bytes.begin(), bytes.end());
  std::vector<uint8_t> decoded;
  HwlHeader header;
  // Bytes that don't decode score minus infinity, so such settings can never reach a target.
  if (DecodeHwlBytes(result.file.data(), result.file.size(), &decoded, &header))
    result.psnr = DecodedPsnr(picture, settings.grey, decoded);
  else
    result.psnr = -std::numeric_limits<double>::infinity();
  return result;
}

int FittingLevels(int width, int height, int preferred) {
  // Counts down so the first hit is the deepest fit: 48x48 with preferred 4 fails at 32 and passes
  // at 16, giving 3.
  for (int levels = preferred; levels >= 0; --levels) {
    const int unit = 1 << (levels + 1);
    if (width % unit == 0 && height % unit == 0) return levels;
  }
  return -1;
}

SearchSpace FullSearchSpace(int width, int height, bool grey) {
  SearchSpace space;
  // If a level fits, every lower one does too, because its unit divides the larger one. Odd sides
  // give -1 and leave the list empty.
  for (int levels = 0; levels <= FittingLevels(width, height, MaxFittingLevels); ++levels)
    space.levels.push_back(levels);
  for (int bits = 1; bits <= 8; ++bits) space.lumaBits.push_back(bits);
  // Grey has no chroma planes, so one placeholder width keeps the search from repeating identical
  // trials.
  space.chromaBits = grey ? std::vector<int>{8} : space.lumaBits;
  space.thresholds = Thresholds;
  space.grey = grey;
  return space;
}

SearchSpace DefaultSearchSpace(int width, int height, bool grey) {
  SearchSpace space = FullSearchSpace(width, height, grey);
  while (space.levels.size() > size_t(DefaultMaxLevels + 1)) space.levels.pop_back();
  while (!space.thresholds.empty() && space.thresholds.back() > DefaultMaxThreshold)
    space.thresholds.pop_back();
  return space;
}

bool SearchSmallestFile(const RgbPicture& picture, double target, const SearchSpace& space,
                        EncodeResult* best) {
  bool found = false;
  EncodeResult closest;
  closest.psnr = -std::numeric_limits<double>::infinity();
  for (int levels : space.levels) {
    // The forward transform depends on the levels alone; every other setting starts from it.
    HwlTransformedPicture transformed;
    HwlTransformRgb(picture.rgb.data(), picture.width, picture.height, levels, space.grey,
                    &transformed);
    for (double threshold : space.thresholds) {
      // A larger threshold only removes detail: once a threshold reaches the target with no
      // widths at all, larger ones won't either.
      bool unreachable = true;
      for (int chroma : space.chromaBits) {
        bool firstTooLarge = false;
        for (size_t i = 0; i < space.lumaBits.size(); ++i) {
          HwlEncoderSettings settings;
          settings.levels = levels;
          settings.threshold = threshold;
          settings.grey = space.grey;
          settings.valueBits[0] = space.lumaBits[i];
          settings.valueBits[1] = settings.valueBits[2] = chroma;
          EncodeResult result = EncodeAndMeasure(picture, transformed, settings);
          // Size is tested before quality, so a tie keeps the earlier result. Wider luma would
          // only add bytes, hence the break; and since this trial's PSNR wasn't judged, the
          // threshold can't be called unreachable.
          if (found && result.file.size() >= best->file.size()) {
            firstTooLarge = i == 0;
            unreachable = false;
            break;
          }
          // Copied before the move below empties the result, and kept for the case where no trial
          // reaches the target.
          if (result.psnr > closest.psnr) closest = result;
          if (result.psnr >= target) {
            *best = std::move(result);
            found = true;
            unreachable = false;
            // The narrowest luma that reaches the target is the smallest for this chroma width, so
            // wider ones are skipped.
            break;
          }
        }
        // Wider chroma only adds bytes to a file that is already too large.
        if (firstTooLarge) break;
      }
      if (unreachable) break;
    }
  }
  if (!found) *best = std::move(closest);
  return found;
}

bool SearchSmallestFileByLevels(const RgbPicture& picture, double target,
                                const SearchSpace& space, EncodeResult* best) {
  const size_t count = space.levels.size();
  std::vector<EncodeResult> results(count);
  std::vector<char> reached(count, 0);
  auto search = [&](size_t i) {
    SearchSpace one = space;
    one.levels = {space.levels[i]};
    reached[i] = SearchSmallestFile(picture, target, one, &results[i]);
  };
  // Each search holds its own transformed planes and encodes (about 60 bytes a pixel), so
  // large pictures run fewer at once.
  const size_t pixels = std::max<size_t>(1, size_t(picture.width) * size_t(picture.height));
  const size_t workers = std::max<size_t>(
      1, std::min({count, size_t(SystemProcessorCount()),
                   ParallelSearchPixels / pixels}));
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) search(i);
  };
  std::vector<std::thread> threads;
  for (size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers: the rest of the work is taken in turn
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  // Ties go to the earlier level count, so the answer never depends on the threads.
  bool found = false;
  for (size_t i = 0; i < count; ++i) {
    if (reached[i] && (!found || results[i].file.size() < best->file.size())) {
      *best = results[i];
      found = true;
    }
  }
  if (found) return true;
  best->psnr = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < count; ++i)
    if (results[i].psnr > best->psnr) *best = results[i];
  return false;
}
