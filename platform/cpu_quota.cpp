// cpu_quota.cpp — the cgroup v2 CPU quota read from its files.
#include "platform/cpu_quota.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The file's first line; empty when it cannot be read.
std::string FirstLine(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  return read ? std::string(line) : std::string();
}
}  // namespace

int CpuQuotaProcessors(const std::string& cpuMax) {
  const char* text = cpuMax.c_str();
  char* end = nullptr;
  const long long quota = std::strtoll(text, &end, 10);
  if (end == text || quota <= 0) return 0;  // "max", empty or nonsense: no limit
  const char* periodText = end;
  const long long period = std::strtoll(periodText, &end, 10);
  if (end == periodText || period <= 0) return 0;
  const long long processors = (quota + period - 1) / period;
  return processors > 1 << 20 ? 0 : int(processors);
}

int CgroupQuotaProcessors(const std::string& root, const std::string& procSelfCgroup) {
  // The unified hierarchy's line is "0::PATH"; a v1 system lists its controllers instead.
  std::string group;
  size_t at = 0;
  bool found = false;
  while (at < procSelfCgroup.size()) {
    size_t end = procSelfCgroup.find('\n', at);
    if (end == std::string::npos) end = procSelfCgroup.size();
    const std::string line = procSelfCgroup.substr(at, end - at);
    if (line.compare(0, 3, "0::") == 0) {
      group = line.substr(3);
      found = true;
    }
    at = end + 1;
  }
  if (!found || group.empty() || group[0] != '/') return 0;
  int tightest = 0;
  for (;;) {
    const int processors = CpuQuotaProcessors(FirstLine(root + group + "/cpu.max"));
    if (processors > 0 && (tightest == 0 || processors < tightest)) tightest = processors;
    if (group == "/" || group.empty()) break;
    const size_t slash = group.find_last_of('/');
    group = slash == 0 ? std::string("/") : group.substr(0, slash);
  }
  return tightest;
}
