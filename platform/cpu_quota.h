// cpu_quota.h — how many processors a Linux control group's CPU quota is worth.
//
// A container limited to two CPUs may still see every processor of the machine in its affinity
// mask: the limit is a quota of CPU time per period in the cgroup v2 file `cpu.max` of the
// process's group and of each group above it (in two files of the cpu controller's own
// hierarchy on systems that still mount the version 1 controllers). Plain file reading, no system calls, so it is
// built (and tested) on every system; only Linux has such files to give it.
#pragma once
#include <string>

// The processors a `cpu.max` text ("QUOTA PERIOD" in microseconds, or "max PERIOD") allows,
// rounded up: "150000 100000" is 2. 0 when it sets no limit or cannot be read.
int CpuQuotaProcessors(const std::string& cpuMax);

// The tightest quota on the group a /proc/self/cgroup text names ("0::/a/b") and every group
// above it, read from `cpu.max` files under Root (normally /sys/fs/cgroup). 0 when none sets
// a limit, when the text names no cgroup v2 group or when the files are missing.
int CgroupQuotaProcessors(const std::string& root, const std::string& procSelfCgroup);

// The same for a system whose cpu controller is still in a version 1 hierarchy: the line
// "N:cpu,cpuacct:/a/b" names the group, its files `cpu.cfs_quota_us` (-1: none) and
// `cpu.cfs_period_us` lie under Root/cpu,cpuacct or Root/cpu.
int CgroupV1QuotaProcessors(const std::string& root, const std::string& procSelfCgroup);
