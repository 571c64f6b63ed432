// Where the production reads its data and where error.txt goes, for each way it is started.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/data_folder.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

TEST(DataFolder, InstalledDataLiesBesideTheProgramsFolder) {
  EXPECT_EQ(InstalledDataFolder("/opt/cl/bin/copper-lantern"), "/opt/cl/share/copper-lantern");
  EXPECT_EQ(InstalledDataFolder(""), "");
}

TEST_F(InTempDir, DataAndErrorFoldersForEachStart) {
  // Folders: "work" holds a copy of the data, "home" holds nothing, "inst" is the installed
  // data, "state" the user's state folder.
  for (const char* folder : {"work", "home", "inst"}) fs::create_directories(dir / folder);
  for (const char* folder : {"work", "inst"}) std::ofstream(dir / folder / "script.dlx") << "";
  struct Row {
    const char* what;
    const char* option;  // --dir, relative to the test folder; "" for none
    const char* start;
    const char* installed;  // "" when the program's own path is unknown
    const char* data;
    const char* errorFolder;  // "" for the data folder itself
    const char* fallback;
  };
  const Row rows[] = {
      {"started in a copy of the data", "", "work", "inst", "work", "", ""},
      {"started elsewhere, installed", "", "home", "inst", "inst", "home", "state/copper-lantern"},
      {"started in the installed data", "", "inst", "inst", "inst", "state/copper-lantern", ""},
      {"--dir names the data", "work", "home", "inst", "work", "home", "state/copper-lantern"},
      {"--dir names the start folder", "work", "work", "inst", "work", "", ""},
      {"no data anywhere", "", "home", "", "home", "", ""},
  };
  auto at = [&](const char* name) { return name[0] ? (dir / name).string() : std::string(); };
  for (const Row& row : rows) {
    DataPlaces places = FindDataPlaces(at(row.option), at(row.start), at(row.installed),
                                       (dir / "state").string());
    EXPECT_EQ(places.data, at(row.data)) << row.what;
    EXPECT_EQ(places.errorFolder, at(row.errorFolder)) << row.what;
    EXPECT_EQ(places.errorFallback, at(row.fallback)) << row.what;
  }
}
