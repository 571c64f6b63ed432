// Decode throughput of one 512 x 512 colour picture as HWL, beside libpng and stb_image
// decoding it as PNG and libjpeg-turbo decoding it as JPEG at quality 90, all from memory in
// the same run; plus HWL encode throughput, and the time the tool takes to choose settings. The picture is the astronaut photo that
// scikit-image installs (python3-skimage), or a generated one where that is missing.
// The allocator keeps freed memory as the production configures it at start-up, so decoding
// picture after picture reuses its working planes instead of faulting them in afresh.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <malloc.h>
#include <png.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "image/hwl_decode.h"
#include "image/hwl_encode.h"
#include "tools/hwl/settings_search.h"

namespace {
constexpr const char* PhotoPath = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
// The photo loader, the encoders and the row offsets below all assume a square of this side, so a
// photo of another size is turned down rather than scaled.
constexpr int Side = 512;

struct Picture {
  int width = Side, height = Side;
  std::vector<uint8_t> rgb;
  std::string source;
};

// Smooth shapes with some grain, so the numbers mean something without the photo.
Picture GeneratedPicture() {
  Picture picture;
  picture.source = "generated";
  picture.rgb.resize(size_t(Side) * Side * 3);
  // A fixed seed makes the picture identical in every run, so figures stay comparable. The
  // unsigned multiply and add wrap modulo 2^32, which is well defined.
  uint32_t seed = 1;
  for (int y = 0; y < Side; ++y) {
    for (int x = 0; x < Side; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The top four bits give 0 to 15, so the grain runs from -8 to 7.
      const double grain = double(seed >> 28) - 8;
      const double wave = 60 * std::sin(x * 0.031) * std::cos(y * 0.017);
      uint8_t* p = &picture.rgb[size_t(y * Side + x) * 3];
      // Clamping comes before the narrowing cast, which would otherwise wrap. In the blue line
      // below, y = 0 with grain -8 gives -8 and is stored as 0, while y = 511 with grain 7 gives
      // about 261.5 and is stored as 255.
      p[0] = uint8_t(std::lround(std::fmin(255, std::fmax(0, 120 + wave + grain))));
      p[1] = uint8_t(std::lround(std::fmin(255, std::fmax(0, (x ^ y) % 200 + grain))));
      p[2] = uint8_t(std::lround(std::fmin(255, std::fmax(0, 255.0 * y / Side + grain))));
    }
  }
  return picture;
}

// The picture is loaded or generated at the first call and kept until exit; later calls return the
// same object, so every codec works on identical pixels.
const Picture& Source() {
  static const Picture picture = [] {
    int w = 0, h = 0, n = 0;
    // The last argument makes stb_image deliver three channels whatever the file holds; n receives
    // the file's own count and is not needed.
    uint8_t* pixels = stbi_load(PhotoPath, &w, &h, &n, 3);
    if (!pixels || w != Side || h != Side) {
      // A picture of the wrong size still owns its buffer, which has to be released before falling
      // back.
      if (pixels) stbi_image_free(pixels);
      return GeneratedPicture();
    }
    Picture photo;
    photo.source = PhotoPath;
    photo.rgb.assign(pixels, pixels + size_t(w) * h * 3);
    stbi_image_free(pixels);
    return photo;
  }();
  return picture;
}

std::vector<uint8_t> HwlFile(const HwlEncoderSettings& settings) {
  std::ostringstream out;
  HwlEncodeRgb(out, Source().rgb.data(), Side, Side, settings);
  const std::string bytes = out.str();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The settings the production's photo (data/people.hwl) is written with, and the tool's
// defaults (every plane 8 bits, no threshold: the largest files).
HwlEncoderSettings ProductionSettings() {
  HwlEncoderSettings settings;
  settings.levels = 2;
  settings.valueBits[0] = 7;
  settings.valueBits[1] = settings.valueBits[2] = 5;
  settings.threshold = 6;
  return settings;
}
HwlEncoderSettings DefaultSettings() { return HwlEncoderSettings{}; }

// Goes through libpng's simplified API, which wants a zeroed png_image with its version set. A row
// stride of 0 means rows packed without gaps.
std::vector<uint8_t> PngFile() {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = Side;
  image.height = Side;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With no buffer, this call only reports how many bytes the file needs. The second call writes
  // them and sets size to the length really used, to which the vector is then trimmed.
  png_image_write_to_memory(&image, nullptr, &size, 0, Source().rgb.data(), 0, nullptr);
  std::vector<uint8_t> file(size);
  png_image_write_to_memory(&image, file.data(), &size, 0, Source().rgb.data(), 0, nullptr);
  file.resize(size);
  return file;
}

std::vector<uint8_t> JpegFile(int quality) {
  jpeg_compress_struct info = {};
  jpeg_error_mgr errors = {};
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it. The standard handler prints a fatal error and exits the process.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, the library allocates the output and enlarges it as needed. The
  // pointer and size are final only after jpeg_finish_compress, and the buffer then belongs to the
  // caller, hence the free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = Side;
  info.image_height = Side;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quality
  // tables, so the quality is set afterwards.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the row.
    // The cast is needed because JSAMPROW is not const; the compressor only reads the samples.
    JSAMPROW row = const_cast<uint8_t*>(&Source().rgb[size_t(info.next_scanline) * Side * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

// Call this after the timing loop, when the iteration count is final. One pass is 512 * 512 =
// 262144 pixels, or 0.262 MPix, and kIsRate divides the total by the measured time: 2 ms a pass
// shows as about 131 MPix/s.
void Report(benchmark::State& state, size_t fileBytes) {
  state.counters["MPix/s"] = benchmark::Counter(double(Side) * Side * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
  state.counters["fileKiB"] = double(fileBytes) / 1024;
  state.SetLabel(Source().source);
}

void DecodeHwl(benchmark::State& state, const HwlEncoderSettings& settings) {
  // Encoding happens ahead of the loop and stays out of the time. The pixel vector also lives
  // outside it, so its storage can carry over from one pass to the next.
  const std::vector<uint8_t> file = HwlFile(settings);
  std::vector<uint8_t> pixels;
  HwlHeader header;
  for (auto _ : state) {
    if (!DecodeHwlBytes(file.data(), file.size(), &pixels, &header)) state.SkipWithError("hwl");
    benchmark::DoNotOptimize(pixels.data());
  }
  Report(state, file.size());
}

void BM_HwlDecodeProduction(benchmark::State& state) { DecodeHwl(state, ProductionSettings()); }
void BM_HwlDecodeDefault(benchmark::State& state) { DecodeHwl(state, DefaultSettings()); }

void BM_LibpngDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = PngFile();
  std::vector<uint8_t> pixels(size_t(Side) * Side * 4);
  for (auto _ : state) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
      state.SkipWithError("png");
    // Beginning the read fills in the format found in the file; replacing it before the finish
    // asks libpng to convert to four bytes a pixel, which is what the buffer is sized for.
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
      state.SkipWithError("png");
    benchmark::DoNotOptimize(pixels.data());
  }
  Report(state, file.size());
}

void BM_StbPngDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = PngFile();
  for (auto _ : state) {
    int w, h, n;
    // stb_image allocates its result on each call, so the time includes that allocation and the
    // free, unlike the libpng and JPEG loops, which write into one buffer.
    uint8_t* pixels = stbi_load_from_memory(file.data(), int(file.size()), &w, &h, &n, 4);
    if (!pixels) state.SkipWithError("stb");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  Report(state, file.size());
}

void BM_JpegTurboDecode(benchmark::State& state) {
  const std::vector<uint8_t> file = JpegFile(90);
  std::vector<uint8_t> pixels(size_t(Side) * Side * 4);
  for (auto _ : state) {
    jpeg_decompress_struct info = {};
    jpeg_error_mgr errors = {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Reading the header picks a default output colour space, so the choice must follow it and
    // precede jpeg_start_decompress. This one is a libjpeg-turbo extension with four bytes a
    // pixel, matching the row stride below.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = &pixels[size_t(info.output_scanline) * Side * 4];
      jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    benchmark::DoNotOptimize(pixels.data());
  }
  Report(state, file.size());
}

void EncodeHwl(benchmark::State& state, const HwlEncoderSettings& settings) {
  size_t size = 0;
  for (auto _ : state) {
    std::ostringstream out;
    HwlEncodeRgb(out, Source().rgb.data(), Side, Side, settings);
    // The stream starts empty in each pass, so its write position is the file's length.
    size = size_t(out.tellp());
  }
  Report(state, size);
}

void BM_HwlEncodeProduction(benchmark::State& state) { EncodeHwl(state, ProductionSettings()); }
void BM_HwlEncodeDefault(benchmark::State& state) { EncodeHwl(state, DefaultSettings()); }

// What `hwl encode in.png out.hwl` does with no settings given: the smallest file at 40 dB,
// the levels searched at once on threads, or (Sequential) all in one pass.
void ChooseSettings(benchmark::State& state, bool sequential) {
  RgbPicture picture;
  picture.width = picture.height = Side;
  // Copied before the loop, so neither loading the photo nor this copy is timed.
  picture.rgb = Source().rgb;
  const SearchSpace space = DefaultSearchSpace(Side, Side, false);
  EncodeResult result;
  for (auto _ : state) {
    if (sequential) {
      SearchSmallestFile(picture, 40, space, &result);
    } else {
      SearchSmallestFileByLevels(picture, 40, space, &result);
    }
  }
  // Reports the size of the file left by the last search.
  Report(state, result.file.size());
}

void BM_HwlEncodeChosenSettings(benchmark::State& state) { ChooseSettings(state, false); }
void BM_HwlEncodeChosenSettingsSequential(benchmark::State& state) {
  ChooseSettings(state, true);
}
}  // namespace

BENCHMARK(BM_HwlDecodeProduction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HwlDecodeDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbPngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegTurboDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HwlEncodeProduction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HwlEncodeDefault)->Unit(benchmark::kMillisecond);
// Wall time is used because the search runs on threads, and the default CPU time covers only the
// thread that runs the benchmark. The MPix/s rate follows the same clock.
BENCHMARK(BM_HwlEncodeChosenSettings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HwlEncodeChosenSettingsSequential)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  benchmark::Initialize(&argc, argv);
  // Initialize removes the options it knows from argv, so whatever remains is a mistyped or
  // unknown one and ends the run with status 1 before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
