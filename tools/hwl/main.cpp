// hwl — the HWL picture tool: look into a file, decode it, or encode a picture.
//
// Exit codes: 0 done; 1 the picture cannot be decoded or encoded; 2 bad command line;
// 217 a file is missing, short or cannot be written (the data-file failure of the engine).
// Nothing is written to an output path unless the whole output is ready.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/io_error.h"
#include "image/hwl_decode.h"
#include "image/hwl_format.h"
#include "platform/system.h"
#include "tools/hwl/picture_file.h"
#include "tools/hwl/settings_search.h"

namespace {
// main returns this for a Failure or a std::invalid_argument. Info returns it directly, because
// its report on stdout already gives the reason.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;
// With --bits or --threshold but no --levels the encoder decomposes five times when the size
// allows it.
constexpr int PreferredLevels = 4;
// With no settings given the encoder looks for the smallest file at this quality: pictures of
// PngSuite and photos looked at side by side showed no visible change from their source there.
constexpr double DefaultPsnr = 40;
// Below this a picture is warned about: it may no longer look like its source.
constexpr double FaithfulPsnr = 30;

// The 40 dB, 30 dB and "up to 4" in this text are typed by hand, so a change to DefaultPsnr,
// FaithfulPsnr or PreferredLevels has to be repeated here.
const char* const Usage =
    "Usage: hwl info FILE.hwl\n"
    "   or: hwl decode FILE.hwl OUT.png|OUT.raw\n"
    "   or: hwl encode IN.png OUT.hwl [--levels L] [--bits B|Y,U,V] [--threshold T] [--grey]"
    " [--psnr DB]\n"
    "\n"
    "decode writes PNG (grey or RGB) or .raw, the decoder's own buffer: 1 byte per pixel for\n"
    "grey, 4 (blue, green, red, 0) for colour.\n"
    "encode reads anything stb_image reads. With none of --levels, --bits, --threshold and\n"
    "--psnr it picks the smallest file that reaches 40 dB (levels up to 4, thresholds up to\n"
    "8), or the closest to it. --levels L decomposes L + 1 times (default: up to 4, as the\n"
    "size allows); --bits sets the value width of every plane or of Y, U, V (1..8, default\n"
    "8); --threshold zeroes details at or below T first; --grey writes one luma plane.\n"
    "--psnr DB picks the levels, bits and threshold that reach DB with the smallest file\n"
    "(--levels and --threshold pin theirs) and prints what it chose. A result below 30 dB\n"
    "is warned about; alpha is dropped, with a note when a pixel is not opaque.\n"
    "exit codes: 0 done, 1 cannot decode or encode, 2 bad command line, 217 file error\n";

// Separate from Failure so that main can print Usage after the message and return ExitUsage; a
// Failure prints its message alone.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The length test comes first because text.size() - n would wrap around for a text shorter than
// the suffix. Case counts: "A.PNG" does not end with ".png".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Both limits are included. strtol stops at the first character it cannot use, so anything left at
// end refuses "4x". errno is cleared first because strtol sets it on overflow but never resets it.
// Empty text needs its own test: it would otherwise pass as 0.
long ParseInteger(const std::string& option, const std::string& text, long low, long high) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
    throw UsageError(option + " takes a whole number in " + std::to_string(low) + ".." +
                     std::to_string(high) + ", not '" + text + "'");
  return value;
}

// An overflowing number comes back from strtod as infinity, so the finite test catches it along
// with a typed "inf" or "nan", and errno is not needed.
double ParseNumber(const std::string& option, const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0)
    throw UsageError(option + " takes a number of at least 0, not '" + text + "'");
  return value;
}

// WriteWholeFile fills a temporary file beside the target and renames it, so a failed write leaves
// an existing file at path as it was. The IoError makes main return the file-error code.
void WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string problem;
  if (!WriteWholeFile(path, bytes, &problem)) throw IoError(path + ": " + problem);
}

// A grey file has one plane, so one width is printed. The colour form, such as "8,6,6", can be
// given back to --bits as it stands.
std::string BitsText(const HwlEncoderSettings& settings) {
  if (settings.grey) return std::to_string(settings.valueBits[0]);
  return std::to_string(settings.valueBits[0]) + "," + std::to_string(settings.valueBits[1]) +
         "," + std::to_string(settings.valueBits[2]);
}

std::string ResultText(const EncodeResult& result) {
  char psnr[32];
  std::snprintf(psnr, sizeof psnr, "%.2f", result.psnr);
  char threshold[32];
  std::snprintf(threshold, sizeof threshold, "%g", result.settings.threshold);
  // printf may spell an infinite value "inf" or "infinity"; the test fixes the word.
  return std::string("levels ") + std::to_string(result.settings.levels) + ", bits " +
         BitsText(result.settings) + ", threshold " + threshold + ": " +
         std::to_string(result.file.size()) + " bytes, PSNR " +
         (std::isinf(result.psnr) ? std::string("inf") : std::string(psnr)) + " dB";
}

// Which sides of a size are odd ("height 1 is odd", "width 21 and height 13 are odd").
std::string OddSides(int width, int height) {
  // Expects at least one odd side: the last return tests only the width and otherwise names the
  // height.
  const std::string w = "width " + std::to_string(width), h = "height " + std::to_string(height);
  if (width % 2 != 0 && height % 2 != 0) return w + " and " + h + " are odd";
  return (width % 2 != 0 ? w : h) + " is odd";
}

// The engine's data-file texts name no file; the tool's messages do.
IoError WithPath(const std::string& path, const IoError& error) {
  return IoError(path + ": " + error.what());
}

// Reads the file twice: the header alone, so that size, depth and plane counts are printed even
// when the rest does not decode, then the planes. Only a failure of the first read is thrown.
int Info(const std::string& path) {
  HwlHeader header;
  try {
    header = ReadHwlHeader(path.c_str());
  } catch (const IoError& error) {
    throw WithPath(path, error);
  }
  std::printf("%s\n", path.c_str());
  std::printf("  size        %d x %d\n", header.width, header.height);
  std::printf("  depth       %d (%s)\n", header.bitsPerPixel,
              header.bitsPerPixel == HwlGreyBits     ? "grey"
              : header.bitsPerPixel == HwlColourBits ? "colour, planes Y U V"
                                                     : "unknown");
  std::printf("  levels      %d (%d decompositions)\n", header.levels, header.levels + 1);
  // An unknown depth is listed as one plane; whether it decodes is left to ReadHwlPlanes.
  const int planes = header.bitsPerPixel == HwlColourBits ? 3 : 1;
  for (int p = 0; p < planes; ++p)
    std::printf("  plane %d     %u symbols, %u values of %d bits\n", p, header.symbolCount[p],
                header.valueCount[p], header.valueBits[p]);
  HwlHeader again;
  HwlPlanes tables;
  std::string problem;
  bool decodable = false;
  try {
    decodable = ReadHwlPlanes(path.c_str(), &again, &tables, &problem);
  } catch (const IoError& error) {
    // Not rethrown: at this stage a file error becomes the reason on the "decodable" line, and the
    // exit code is ExitFailed instead of the file-error one.
    problem = error.what();
  }
  if (!decodable) {
    std::printf("  decodable   no: %s\n", problem.c_str());
    return ExitFailed;
  }
  for (int p = 0; p < planes; ++p) {
    std::printf("  scales %d   ", p);
    // There is one scale more than there are decompositions: levels 3 means 4 decompositions and 5
    // scales. Seventeen significant digits are enough to read the same double back.
    for (int i = 0; i < header.levels + 2; ++i) std::printf(" %.17g", tables.scales[p][i]);
    std::printf("\n");
  }
  std::printf("  decodable   yes\n");
  return 0;
}

int Decode(const std::string& path, const std::string& out) {
  // The output name is checked before the input is opened, so a wrong extension costs no decoding.
  const bool png = EndsWith(out, ".png"), raw = EndsWith(out, ".raw");
  if (!png && !raw) throw UsageError("decode writes .png or .raw, not '" + out + "'");
  std::vector<uint8_t> pixels;
  HwlHeader header;
  std::string problem;
  bool decoded = false;
  try {
    decoded = DecodeHwlFile(path.c_str(), &pixels, &header, true, &problem);
  } catch (const IoError& error) {
    throw WithPath(path, error);
  }
  if (!decoded) throw Failure(path + ": " + problem);
  // The buffer goes out without a header, so whoever reads the .raw file must know its size and
  // depth from elsewhere, for example from the info command.
  if (raw) {
    WriteOutput(out, pixels);
    return 0;
  }
  const size_t count = size_t(header.width) * header.height;
  std::vector<uint8_t> png_pixels;
  int channels = 1;
  if (header.bitsPerPixel == HwlColourBits) {
    channels = 3;
    png_pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
      // The decoder's order is blue, green, red, 0 and PNG wants red first. For i = 1 the source
      // bytes are 4 to 7, and output byte 3 takes pixels[6], the red one.
      png_pixels[3 * i + 0] = pixels[4 * i + 2];
      png_pixels[3 * i + 1] = pixels[4 * i + 1];
      png_pixels[3 * i + 2] = pixels[4 * i + 0];
    }
  } else {
    // Grey is already one byte per pixel, so the buffer is taken over without a copy; pixels is
    // empty from here on.
    png_pixels.swap(pixels);
  }
  const std::vector<uint8_t> bytes =
      EncodePng(png_pixels.data(), header.width, header.height, channels);
  // EncodePng reports failure only by an empty vector. Testing it before WriteOutput keeps an
  // empty file from replacing the output.
  if (bytes.empty()) throw Failure(out + ": PNG encoding failed");
  WriteOutput(out, bytes);
  return 0;
}

// Options and the output name are checked before the picture is read, and the output is written
// only after encoding has succeeded. An option given twice keeps its last value.
int Encode(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("encode needs IN and OUT");
  const std::string& in = args[0];
  const std::string& out = args[1];
  HwlEncoderSettings settings;
  // These flags tell a typed value from a default one, which settings alone cannot show: "--levels
  // 0" pins the level, while no --levels leaves it to be chosen.
  bool levelsGiven = false, bitsGiven = false, thresholdGiven = false, searching = false;
  double target = 0;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--grey") {
      settings.grey = true;
      continue;
    }
    if (option != "--levels" && option != "--bits" && option != "--threshold" &&
        option != "--psnr")
      throw UsageError("unknown option '" + option + "'");
    if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
    // The next argument is taken whatever it looks like, and ++i keeps the loop from reading it as
    // an option. In "--levels --grey" the value is "--grey", which ParseInteger refuses.
    const std::string& value = args[++i];
    if (option == "--levels") {
      settings.levels = int(ParseInteger(option, value, 0, HwlMaxLevels));
      levelsGiven = true;
    } else if (option == "--bits") {
      std::vector<std::string> parts;
      // For "8,6,5" the commas at 1 and 3 give "8" and "6", and the rest from 4 gives "5". Without
      // a comma the whole value is the single part. Empty parts, as in "8,,5", are kept so that
      // ParseInteger refuses them.
      size_t start = 0;
      for (size_t comma; (comma = value.find(',', start)) != std::string::npos;
           start = comma + 1)
        parts.push_back(value.substr(start, comma - start));
      parts.push_back(value.substr(start));
      if (parts.size() != 1 && parts.size() != 3)
        throw UsageError("--bits takes B or Y,U,V, not '" + value + "'");
      // A single width is used for all three planes: "6" becomes 6, 6, 6.
      for (int p = 0; p < 3; ++p)
        settings.valueBits[p] = int(ParseInteger(option, parts[parts.size() == 1 ? 0 : p], 1, 8));
      bitsGiven = true;
    } else if (option == "--threshold") {
      settings.threshold = ParseNumber(option, value);
      thresholdGiven = true;
    } else {
      target = ParseNumber(option, value);
      searching = true;
    }
  }
  // --levels and --threshold may accompany --psnr because they only narrow the search below.
  if (searching && bitsGiven) throw UsageError("--psnr chooses the bits itself; drop --bits");
  if (!EndsWith(out, ".hwl")) throw UsageError("encode writes .hwl, not '" + out + "'");

  RgbPicture picture;
  std::string problem;
  try {
    // The Failure passes the handler below, which takes only IoError, so the path is not added
    // twice.
    if (!LoadRgbPicture(in, &picture, &problem)) throw Failure(in + ": " + problem);
  } catch (const IoError& error) {
    throw WithPath(in, error);
  }
  if (!levelsGiven) {
    // Sides must be multiples of 2^(levels+1): 48x48 divides by 16 but not by 32, so it allows
    // levels 3, not 4. A negative answer means that not even one halving fits.
    settings.levels = FittingLevels(picture.width, picture.height, PreferredLevels);
    if (settings.levels < 0)
      throw Failure(in + ": size " + std::to_string(picture.width) + "x" +
                    std::to_string(picture.height) + ": " +
                    OddSides(picture.width, picture.height) +
                    "; HWL pictures need even sides (a multiple of 2^(levels+1))");
  }
  // Also runs ahead of a search, so a pinned level or threshold is checked before any encoding
  // starts.
  problem = HwlEncoderProblem(picture.width, picture.height, settings);
  if (!problem.empty()) throw Failure(in + ": " + problem);
  if (picture.translucentPixels > 0)
    std::fprintf(stderr, "hwl: note: %s: %zu of %zu pixels are not opaque; HWL keeps no alpha, so "
                 "they are written with their colour as if opaque\n",
                 in.c_str(), picture.translucentPixels,
                 size_t(picture.width) * size_t(picture.height));

  EncodeResult result;
  // There are three ways to a result: a search for the asked PSNR, a search for the default one,
  // or a single encoding with the given settings. --grey does not count as a setting here, so
  // alone it still gets the default search.
  if (searching) {
    SearchSpace space = FullSearchSpace(picture.width, picture.height, settings.grey);
    if (levelsGiven) space.levels = {settings.levels};
    if (thresholdGiven) space.thresholds = {settings.threshold};
    // On false, result holds the closest try, which only feeds the message: a missed --psnr writes
    // no file.
    if (!SearchSmallestFile(picture, target, space, &result))
      throw Failure(in + ": no settings reach " + std::to_string(target) + " dB; closest: " +
                    ResultText(result));
  } else if (!levelsGiven && !bitsGiven && !thresholdGiven) {
    // Nothing pinned: the settings follow the picture. Short of the target the most faithful
    // file of the space is taken.
    SearchSmallestFileByLevels(picture, DefaultPsnr,
                               DefaultSearchSpace(picture.width, picture.height, settings.grey),
                               &result);
  } else {
    result = EncodeAndMeasure(picture, settings);
  }
  WriteOutput(out, result.file);
  std::printf("%s: %dx%d %s, %s\n", out.c_str(), picture.width, picture.height,
              settings.grey ? "grey" : "colour", ResultText(result).c_str());
  // The file is already written, so a low PSNR only warns and the exit code stays 0.
  if (result.psnr < FaithfulPsnr)
    std::fprintf(stderr, "hwl: warning: %s: PSNR %.2f dB is below %g dB; the picture may look "
                 "unlike %s\n",
                 out.c_str(), result.psnr, FaithfulPsnr, in.c_str());
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("no command");
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "info") {
    // info and decode have fixed argument counts, tested here; Encode tests its own because its
    // options vary in number.
    if (rest.size() != 1) throw UsageError("info takes one file");
    return Info(rest[0]);
  }
  if (command == "decode") {
    if (rest.size() != 2) throw UsageError("decode takes FILE.hwl and OUT");
    return Decode(rest[0], rest[1]);
  }
  if (command == "encode") return Encode(rest);
  throw UsageError("unknown command '" + command + "'");
}
}  // namespace

int main(int argc, char** argv) {
  // Keep freed working planes in the process, as the production does: the settings search
  // encodes and decodes hundreds of times, and handing megabytes back to the kernel after each
  // costs more in page faults than the transforms themselves.
  SystemTuneAllocator();
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "hwl: %s\n%s", error.what(), Usage);
    return ExitUsage;
  } catch (const Failure& error) {
    std::fprintf(stderr, "hwl: %s\n", error.what());
    return ExitFailed;
  } catch (const IoError& error) {
    std::fprintf(stderr, "hwl: %s\n", error.what());
    return IoErrorExitCode;
  } catch (const std::invalid_argument& error) {
    // std::invalid_argument is a logic_error, not a runtime_error, so the UsageError and Failure
    // handlers above cannot take it.
    std::fprintf(stderr, "hwl: %s\n", error.what());
    return ExitFailed;
  }
}
