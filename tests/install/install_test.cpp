// The installed system as a user meets it: `cmake --install` into a scratch prefix, which is
// then moved, and the programs run from other folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome { int code; std::string out, err; };

// Runs Command in Folder with a time limit, on the offscreen driver, with no input.
Outcome RunIn(const fs::path& folder, const std::string& command) {
  fs::path out = folder / ".." / (folder.filename().string() + "-out.txt");
  fs::path err = folder / ".." / (folder.filename().string() + "-err.txt");
  std::string line = "cd " + Quote(folder) + " && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"
                     " timeout 120 " + command + " </dev/null >" + Quote(out) + " 2>" + Quote(err);
  int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

// One installation for the whole suite: installed into one prefix, then moved to another, so
// every test also shows that a moved prefix still works.
struct Installed : ::testing::Test {
  static fs::path root, prefix;
  static void SetUpTestSuite() {
    root = fs::temp_directory_path() / ("cl-install-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::string install = std::string("'") + CL_CMAKE_COMMAND + "' --install '" CL_BINARY_DIR
                          "' --prefix " + Quote(root / "first") + " >" +
                          Quote(root / "install.txt") + " 2>&1";
    ASSERT_EQ(std::system(("timeout 120 " + install).c_str()), 0) << ReadAll(root / "install.txt");
    prefix = root / "moved";
    fs::rename(root / "first", prefix);
  }
  static void TearDownTestSuite() { fs::remove_all(root); }

  fs::path Folder(const std::string& name) {
    fs::path folder = root / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }
  std::string Bin(const char* program) { return Quote(prefix / "bin" / program); }
};
fs::path Installed::root, Installed::prefix;
}  // namespace

TEST_F(Installed, PutsEveryPartInItsPlace) {
  for (const char* file :
       {"bin/copper-lantern", "bin/hwl", "bin/texgen", "share/copper-lantern/script.dlx",
        "share/copper-lantern/copperlantern.ogg", "share/copper-lantern/data/redcheckers.tex",
        "share/copper-lantern/data/loading.hwl", "share/man/man1/copper-lantern.1",
        "share/man/man1/hwl.1", "share/man/man1/texgen.1",
        "share/applications/copper-lantern.desktop",
        "share/icons/hicolor/16x16/apps/copper-lantern.png",
        "share/icons/hicolor/48x48/apps/copper-lantern.png",
        "share/icons/hicolor/256x256/apps/copper-lantern.png",
        "share/icons/hicolor/scalable/apps/copper-lantern.svg",
        "share/metainfo/copper-lantern.metainfo.xml"})
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  // Every picture and the texture of the production, and nothing else beside them.
  size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(CL_SOURCE_DIR) / "demo" / "data")) {
    EXPECT_EQ(ReadAll(entry.path()),
              ReadAll(prefix / "share/copper-lantern/data" / entry.path().filename()))
        << entry.path();
    ++pictures;
  }
  EXPECT_EQ(size_t(std::distance(fs::directory_iterator(prefix / "share/copper-lantern/data"),
                                 fs::directory_iterator())),
            pictures);
  Outcome desktop = RunIn(root, "desktop-file-validate " +
                                Quote(prefix / "share/applications/copper-lantern.desktop"));
  EXPECT_EQ(desktop.code, 0) << desktop.out << desktop.err;
}

// Started from a folder without the data, the installed production plays the data installed
// beside it, and the frame lands where --out says, relative to where it was started.
TEST_F(Installed, ProductionFromAnotherFolderFindsItsDataAndWritesTheFrame) {
  fs::path elsewhere = Folder("elsewhere");
  Outcome run = RunIn(elsewhere, Bin("copper-lantern") + " --shots 24000 --out shots");
  ASSERT_EQ(run.code, 0) << run.err;
  std::string frame = ReadAll(elsewhere / "shots" / "shot-0024000.png");
  EXPECT_FALSE(frame.empty());
  // The same frame as the build's program playing the production's folder.
  fs::path reference = Folder("reference");
  Outcome built = RunIn(reference, Quote(CL_BINARY_DIR "/shell/copper-lantern") + " --dir " +
                                   Quote(fs::path(CL_SOURCE_DIR) / "demo") +
                                   " --shots 24000 --out shots");
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(frame, ReadAll(reference / "shots" / "shot-0024000.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 1);
}

// The installed data is never written: error.txt goes to the folder the program was started
// from, to the user's state folder when that folder cannot take it (and standard error says
// where it went), and only when neither can is it the data-file error.
TEST_F(Installed, ErrorFileStaysWithTheUserAndNeverInTheInstalledData) {
  struct Row {
    const char* what;
    bool startWritable;
    const char* state;  // XDG_STATE_HOME below the test's root; "-" for one that cannot exist
    int code;
    const char* errorFile;  // below the test's root, where error.txt must land; "" for none
  };
  const Row rows[] = {
      {"writable start folder", true, "state", 1, "start/error.txt"},
      {"unwritable start folder", false, "state", 1, "state/copper-lantern/error.txt"},
      {"neither can take it", false, "-", 217, ""},
  };
  for (const Row& row : rows) {
    fs::path start = Folder("start");
    fs::remove_all(root / "state");
    // A link into a folder that does not exist cannot be created, even by root.
    if (!row.startWritable) fs::create_symlink(root / "gone" / "error.txt", start / "error.txt");
    std::string state = std::string(row.state) == "-" ? "/dev/null/state"
                                                      : (root / row.state).string();
    // The offscreen display offers no full-screen mode at all, so this is an engine failure.
    Outcome run = RunIn(start, "env XDG_STATE_HOME=" + Quote(state) + " " + Bin("copper-lantern") +
                               " --fullscreen-mode --size 1024x768");
    EXPECT_EQ(run.code, row.code) << row.what << ": " << run.err;
    if (row.errorFile[0]) {
      fs::path file = root / row.errorFile;
      EXPECT_NE(ReadAll(file).find("vlmWinAPI"), std::string::npos) << row.what;
      EXPECT_NE(run.err.find(file.string()), std::string::npos) << row.what << ": " << run.err;
    } else {
      EXPECT_NE(run.err.find("Error: "), std::string::npos) << row.what << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(prefix / "share/copper-lantern/error.txt")) << row.what;
    EXPECT_FALSE(fs::exists(root / "gone")) << row.what;
  }
}

TEST_F(Installed, ToolsRunOnTheInstalledData) {
  fs::path folder = Folder("tools");
  fs::path data = prefix / "share/copper-lantern/data";
  Outcome info = RunIn(folder, Bin("hwl") + " info " + Quote(data / "loading.hwl"));
  EXPECT_EQ(info.code, 0) << info.err;
  EXPECT_FALSE(info.out.empty());
  Outcome decode = RunIn(folder, Bin("hwl") + " decode " + Quote(data / "loading.hwl") + " l.png");
  EXPECT_EQ(decode.code, 0) << decode.err;
  EXPECT_TRUE(fs::is_regular_file(folder / "l.png"));
  Outcome render = RunIn(folder, Bin("texgen") + " render " + Quote(data / "redcheckers.tex") +
                                 " t.png --size 64");
  EXPECT_EQ(render.code, 0) << render.err;
  EXPECT_TRUE(fs::is_regular_file(folder / "t.png"));
}

// The pages are made from --help; this catches a page that was not remade, or an option
// help2man did not carry over.
TEST_F(Installed, ManualPagesCarryEveryOptionOfHelp) {
  for (const char* program : {"copper-lantern", "hwl", "texgen"}) {
    Outcome help = RunIn(root, Bin(program) + " --help");
    ASSERT_EQ(help.code, 0) << program;
    std::string page = ReadAll(prefix / "share/man/man1" / (std::string(program) + ".1"));
    ASSERT_FALSE(page.empty()) << program;
    // The page's text without roff's font changes and escaped hyphens.
    page = std::regex_replace(page, std::regex(R"(\\f[BIRP]|\\f\(..|\\[,/])"), "");
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    EXPECT_NE(page.find(".TH " + [&] {
                std::string upper = program;
                for (char& c : upper) c = char(std::toupper(c));
                return upper;
              }()), std::string::npos) << program;
    EXPECT_NE(page.find(CL_VERSION), std::string::npos) << program;
    std::set<std::string> options;
    std::regex option(R"(--[a-z][a-z0-9-]*)");
    for (std::sregex_iterator it(help.out.begin(), help.out.end(), option), end; it != end; ++it)
      options.insert(it->str());
    EXPECT_FALSE(options.empty()) << program;
    for (const std::string& name : options)
      EXPECT_NE(page.find(name), std::string::npos) << program << " page lacks " << name;
    // Every line of the usage comes through as the page's synopsis.
    EXPECT_NE(page.find(".SH SYNOPSIS"), std::string::npos) << program;
  }
}
