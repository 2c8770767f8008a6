#pragma once
// What the kernel says of a process's memory: the flags of the mapping that holds an address
// (/proc/PID/smaps), read as tests of the secrets' guard need them.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace proctest {

// AddressSanitizer turns mlock into nothing (locking its shadow memory would lock it all) and
// answers a SIGSEGV itself, with a report and an exit status, before the signal could end the
// process.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif

// The VmFlags of the mapping that holds address, as " rd wr mr mw me dd lo " (blank at both
// ends, for finding " dd "); empty when there is no such mapping or smaps cannot be read.
inline std::string vmFlagsAt(pid_t pid, uintptr_t address) {
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2 &&
        line.find(':') > line.find(' ')) {
      inside = address >= start && address < end;
      continue;
    }
    if (inside && line.rfind("VmFlags:", 0) == 0) return line.substr(8) + " ";
  }
  return "";
}

inline bool hasFlag(const std::string &flags, const char *flag) {
  return flags.find(std::string(" ") + flag + " ") != std::string::npos;
}

}  // namespace proctest
