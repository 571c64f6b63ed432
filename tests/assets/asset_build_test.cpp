// The committed working directory demo/ is exactly what scripts/assets builds from assets/
// with the tools of this build: no file of it was edited by hand or left stale.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kSource = CL_SOURCE_DIR;

// Paths of the regular files below dir, relative to it.
std::set<std::string> Files(const std::string& dir, const std::string& prefix = "") {
  std::set<std::string> out;
  DIR* d = opendir((dir + "/" + prefix).c_str());
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string rel = prefix.empty() ? name : prefix + "/" + name;
    struct stat st;
    if (stat((dir + "/" + rel).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      std::set<std::string> sub = Files(dir, rel);
      out.insert(sub.begin(), sub.end());
    } else {
      out.insert(rel);
    }
  }
  closedir(d);
  return out;
}

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetBuild, RebuildsTheCommittedDemoByteForByte) {
  std::string out = ::testing::TempDir() + "asset_build_test_demo";
  std::string command = "rm -rf '" + out + "' && '" + kSource + "/scripts/assets' --no-build --no-docs --build '" +
                        std::string(CL_BINARY_DIR) + "' --out '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::set<std::string> committed = Files(kSource + "/demo"), built = Files(out);
  EXPECT_EQ(committed, built);
  ASSERT_TRUE(committed.count("copperlantern.ogg"));
  for (const std::string& f : committed) {
    if (!built.count(f)) continue;
    EXPECT_TRUE(Bytes(kSource + "/demo/" + f) == Bytes(out + "/" + f)) << f << " differs";
  }
  std::system(("rm -rf '" + out + "'").c_str());
}

}  // namespace
