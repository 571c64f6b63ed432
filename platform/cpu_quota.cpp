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

namespace {
// The group of the /proc/self/cgroup line whose controller list (between the first two
// colons) holds Controller, or is empty when Controller is "" (the unified hierarchy); the
// list itself goes to Controllers.
bool FindGroup(const std::string& procSelfCgroup, const std::string& controller,
               std::string* controllers, std::string* group) {
  size_t at = 0;
  while (at < procSelfCgroup.size()) {
    size_t end = procSelfCgroup.find('\n', at);
    if (end == std::string::npos) end = procSelfCgroup.size();
    const std::string line = procSelfCgroup.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string list = line.substr(first + 1, second - first - 1);
    bool named = controller.empty() ? list.empty() : false;
    for (size_t from = 0; !controller.empty() && from <= list.size();) {
      size_t comma = list.find(',', from);
      if (comma == std::string::npos) comma = list.size();
      if (list.compare(from, comma - from, controller) == 0) named = true;
      from = comma + 1;
    }
    if (!named) continue;
    *controllers = list;
    *group = line.substr(second + 1);
    return !group->empty() && (*group)[0] == '/';
  }
  return false;
}

// Calls quota(dir) for the group and every group above it up to "/", and keeps the smallest
// positive answer.
template <typename Quota>
int TightestOnThePath(std::string group, Quota quota) {
  int tightest = 0;
  for (;;) {
    const int processors = quota(group == "/" ? std::string() : group);
    if (processors > 0 && (tightest == 0 || processors < tightest)) tightest = processors;
    if (group == "/") break;
    const size_t slash = group.find_last_of('/');
    group = slash == 0 ? std::string("/") : group.substr(0, slash);
  }
  return tightest;
}
}  // namespace

int CgroupQuotaProcessors(const std::string& root, const std::string& procSelfCgroup) {
  std::string controllers, group;
  if (!FindGroup(procSelfCgroup, "", &controllers, &group)) return 0;
  return TightestOnThePath(group, [&](const std::string& dir) {
    return CpuQuotaProcessors(FirstLine(root + dir + "/cpu.max"));
  });
}

int CgroupV1QuotaProcessors(const std::string& root, const std::string& procSelfCgroup) {
  std::string controllers, group;
  if (!FindGroup(procSelfCgroup, "cpu", &controllers, &group)) return 0;
  // Mounted under the list's own name, or under "cpu" beside a link of that name.
  std::string mount = root + "/" + controllers;
  if (FirstLine(mount + "/cpu.cfs_period_us").empty()) mount = root + "/cpu";
  return TightestOnThePath(group, [&](const std::string& dir) {
    const std::string quota = FirstLine(mount + dir + "/cpu.cfs_quota_us");
    const std::string period = FirstLine(mount + dir + "/cpu.cfs_period_us");
    return CpuQuotaProcessors(quota + " " + period);
  });
}
