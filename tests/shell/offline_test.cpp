// Offline rendering and the production's assembly, through the real program and the
// production's own data.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/offline_shots.h"

namespace fs = std::filesystem;

namespace {
// A short schedule on the production's pictures: something drawn, then the plain scenes.
const char* ShortScript =
    "@music soundtrack copperlantern.ogg 0 2000 0\n"
    "@scene Scene4 1 0 700 spikes\n"
    "@scene Scene10 1 700 1300 flash\n"
    "@scene Scene1 1 1300 2000 red\n";

// Checks every seventh pixel in both directions. Red may be off by one for rounding of the clear
// colour, while green and blue must match exactly. A fatal failure leaves this helper but not the
// test that called it.
void ExpectUniform(const ShotImage& image, int r, int g, int b) {
  ASSERT_FALSE(image.rgb.empty());
  for (int y = 0; y < image.height; y += 7)
    for (int x = 0; x < image.width; x += 7) {
      const uint8_t* p = image.At(x, y);
      ASSERT_TRUE(std::abs(p[0] - r) <= 1 && p[1] == g && p[2] == b)
          << "(" << x << ", " << y << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    }
}
}  // namespace

TEST(Offline, ShotsLandOnExactlyTheRequestedClockValuesAndRepeatExactly) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  run.script = ShortScript;
  // At 60 frames a second, 350 ms is exactly frame 21 and the next frame falls at about 366.7 ms,
  // so 351 needs a frame of its own.
  run.shots = {350, 351, 1001};  // 351 and 1001 lie between 60 Hz frames
  ShotResult first = RenderShots(run);
  ASSERT_EQ(first.exitCode, 0) << first.stderrText;
  ASSERT_EQ(first.images.size(), 3u);
  ShotResult second = RenderShots(run);
  ASSERT_EQ(second.exitCode, 0) << second.stderrText;
  for (int t : run.shots) EXPECT_EQ(MaxDifference(first.images[t], second.images[t]), 0) << t;
  // A failed ASSERT returns before this line, so the folder of a failing run stays on disk to look
  // at.
  fs::remove_all(first.folder);
  fs::remove_all(second.folder);
}

TEST(Offline, PlainScenesShowTheirClearColourWhateverCameBefore) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  run.script = ShortScript;
  // Clock 1000 lies in Scene10's window and 1700 in Scene1's, both after Scene4 has drawn, so
  // anything it left behind would show as a pixel of another colour.
  run.shots = {1000, 1700};
  ShotResult result = RenderShots(run);
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;
  ExpectUniform(result.images[1000], 153, 0, 0);  // Scene 10
  ExpectUniform(result.images[1700], 153, 0, 0);  // Scene 1
  fs::remove_all(result.folder);
}

TEST(Offline, RecordsAVideoWithTheSoundtrack) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  run.script = ShortScript;
  run.shots = {0};
  // Frames are 40 ms apart, so the first one past 1900 ms is at 1920. Counting from 0 that makes
  // 49 frames, or 1.96 s of video, the length expected below.
  run.fps = 25;
  run.extraArgs = "--record clip.mp4";
  ShotResult result = RenderShots(run);
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;
  // Needs ffprobe on the path; without it the command fails and so does the test. The output
  // format drops the section wrappers and leaves plain key=value lines for the searches below.
  std::string probe = "ffprobe -v error -show_entries stream=codec_type:format=duration "
                      "-of default=nw=1 '" + result.folder + "/clip.mp4' > '" + result.folder +
                      "/probe.txt'";
  ASSERT_EQ(std::system(probe.c_str()), 0);
  std::ifstream in(result.folder + "/probe.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("codec_type=video"), std::string::npos) << text;
  EXPECT_NE(text.find("codec_type=audio"), std::string::npos) << text;
  size_t at = text.find("duration=");
  ASSERT_NE(at, std::string::npos) << text;
  // Skips the nine characters of "duration="; the conversion stops at the end of the number.
  double seconds = std::stod(text.substr(at + 9));
  // The loop stops on the first frame past the end time less 100 ms: 1.9 s at 25 frames/s.
  EXPECT_NEAR(seconds, 1.96, 0.1);
  fs::remove_all(result.folder);
}

TEST(Offline, AMissingPictureEndsTheStartUpWithTheDataFileError) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  run.script = ShortScript;
  run.shots = {0};
  // The folder links data/ as a whole; replace it with a copy that lacks one plate.
  ShotResult probe = RenderShots(run);
  fs::path folder = probe.folder;
  // Removing a symbolic link takes away the link and not its target, so the production's own data
  // stays whole and the plate is deleted from the copy alone.
  fs::remove(folder / "data");
  fs::copy(fs::path(CL_SOURCE_DIR) / "demo" / "data", folder / "data");
  fs::remove(folder / "data" / "text3_2.hwl");
  // The program is started directly in the changed folder, with an output name of its own, so that
  // the earlier run's pictures cannot be mistaken for this one's.
  std::string command = "cd '" + folder.string() + "' && '" CL_BINARY_DIR
                        "/shell/copper-lantern' --shots 0 --out again 2>err.txt";
  int status = std::system(command.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 217);
  std::ifstream in(folder / "err.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Error: "), std::string::npos) << text;
  EXPECT_NE(text.find("text3_2.hwl"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(folder / "again")) << "nothing is rendered after a failed start-up";
  fs::remove_all(folder);
}

namespace {
// The frame count of the summary offline rendering ends with ("N frames in ...").
int FramesRendered(const std::string& stderrText) {
  // Takes the last match and reads the number from the start of that line, or from the start of
  // the text if no newline comes before it. Gives -1 when there is no summary, which no expected
  // count equals.
  size_t at = stderrText.rfind(" frames in ");
  if (at == std::string::npos) return -1;
  size_t begin = stderrText.rfind('\n', at);
  return std::stoi(stderrText.substr(begin == std::string::npos ? 0 : begin + 1));
}

// The same schedule with no file on the music line: no stream, an end time of 2000.
const char* NoStreamScript =
    "@music soundtrack  0 2000 0\n"
    "@scene Scene4 1 0 700 spikes\n"
    "@scene Scene10 1 700 1300 flash\n"
    "@scene Scene1 1 1300 2000 red\n";
}  // namespace

TEST(Offline, ShotsStopAfterTheLastShot) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  // The show is far longer than the shot needs: played to its end it would be about 6100 frames,
  // so the count below clearly tells an early stop from a full run.
  run.script = "@music soundtrack copperlantern.ogg 0 101700 0\n@scene Scene1 1 0 101700 red\n";
  run.shots = {1001};
  ShotResult result = RenderShots(run);
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;
  EXPECT_EQ(result.images.size(), 1u);
  // 0 to 1000 ms at 60 frames a second, and the shot between two of them.
  EXPECT_EQ(FramesRendered(result.stderrText), 62) << result.stderrText;
  fs::remove_all(result.folder);
}

TEST(Offline, StartRendersFromItsClockOnWithTheSceneSetUp) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  run.script = ShortScript;
  run.shots = {1500, 1700};
  // Scene1's window opens at 1300, so a start at 1500 falls in the middle of it and the clock does
  // not pass the scene's beginning.
  run.extraArgs = "--start 1500";
  ShotResult result = RenderShots(run);
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;
  // 200 ms is 12 steps of a sixtieth of a second, and both ends are rendered, hence 13. Both shots
  // fall on regular frames and add none.
  EXPECT_EQ(FramesRendered(result.stderrText), 13) << "1500 to 1700 ms at 60 frames a second";
  ExpectUniform(result.images[1500], 153, 0, 0);  // Scene 1, its set-up run at the start
  ExpectUniform(result.images[1700], 153, 0, 0);
  fs::remove_all(result.folder);
}

TEST(Offline, AShowWithoutAStreamRunsOnTheVirtualClock) {
  ASSERT_TRUE(DemoDataPresent());
  ShotRun run;
  run.script = NoStreamScript;
  run.shots = {1700};
  ShotResult result = RenderShots(run);
  ASSERT_EQ(result.exitCode, 0) << result.stderrText;
  ExpectUniform(result.images[1700], 153, 0, 0);  // Scene 1, not the first scene at clock 0
  fs::remove_all(result.folder);
}

TEST(Live, AShowWithoutAStreamEndsOnItsOwnClock) {
  ASSERT_TRUE(DemoDataPresent());
  std::string folder = MakeShowFolder(NoStreamScript);
  ShowRun run = RunShow(folder, "--windowed --size 160x120 --report");
  ASSERT_EQ(run.exitCode, 0) << "124 means it never ended\n" << run.err;
  // The trailing space matters: without it "Scene1" would also be found inside "Scene10", and a
  // missing Scene1 row would go unnoticed.
  for (const char* scene : {"Scene4 ", "Scene10 ", "Scene1 "})
    EXPECT_NE(run.out.find(scene), std::string::npos) << scene << " in\n" << run.out;
  fs::remove_all(folder);
}

TEST(Live, StartBeginsTheShowThereAndTheReportCountsWhatPlayed) {
  ASSERT_TRUE(DemoDataPresent());
  std::string folder = MakeShowFolder(ShortScript);
  ShowRun run = RunShow(folder, "--no-music --windowed --size 160x120 --start 1500 --report");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Both scenes end by 1300, before the start at 1500, so the report must have no row for them.
  EXPECT_EQ(run.out.find("Scene4 "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("Scene10 "), std::string::npos) << run.out;
  // The newline ties the match to the start of a row. The searched text is 8 characters long, so
  // the count is read from just behind it, and leading spaces are skipped.
  size_t row = run.out.find("\nScene1 ");
  ASSERT_NE(row, std::string::npos) << run.out;
  EXPECT_GT(std::stoi(run.out.substr(row + 8)), 0) << run.out;
  EXPECT_NE(run.out.find(", size 160x120 (picture 160x120, k 1, S 1024), overlay path "),
            std::string::npos)
      << run.out;
  fs::remove_all(folder);
}
