// The README's option table is the front page's account of the command line: it names every
// option --help lists, each once, and nothing --help does not.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

TEST(ReadmeOptions, TableNamesEveryOptionOfHelpOnce) {
  std::FILE* pipe = popen("'" CL_BINARY_DIR "/shell/copper-lantern' --help </dev/null", "r");
  ASSERT_NE(pipe, nullptr);
  std::string help;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) help.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);

  const std::regex option(R"(--[a-z][a-z0-9-]*)");
  std::set<std::string> helpOptions;
  for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
    helpOptions.insert(it->str());

  // The table's rows start with "| `--"; an option counts where its row names it first.
  std::ifstream readme(CL_SOURCE_DIR "/README.md");
  std::map<std::string, int> rows;
  std::string line;
  while (std::getline(readme, line)) {
    if (line.rfind("| `--", 0) != 0) continue;
    std::string first = line.substr(0, line.find(" |", 2));
    for (std::sregex_iterator it(first.begin(), first.end(), option), end; it != end; ++it)
      ++rows[it->str()];
  }
  for (const std::string& name : helpOptions) EXPECT_EQ(rows[name], 1) << name;
  for (const auto& [name, count] : rows)
    EXPECT_TRUE(helpOptions.count(name)) << name << " is in the README but not in --help";
}
