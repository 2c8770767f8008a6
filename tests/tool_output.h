#pragma once
// Other programs that the tests run: what they print, and oathtool's code as the independent
// check of every code.
#include <cstdint>
#include <cstdio>
#include <string>

namespace tooltest {

// A command's standard output and standard error, line ends trimmed at the end.
inline std::string commandOutput(const std::string &command) {
  std::string output;
  if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
    char chunk[256];
    while (fgets(chunk, sizeof chunk, pipe) != nullptr) output += chunk;
    pclose(pipe);
  }
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

// oathtool's TOTP code for a base32 secret at a Unix time.
inline std::string oathtoolCode(const std::string &secret, const std::string &algorithm,
                                int digits, int period, long long at) {
  return commandOutput("oathtool --totp=" + algorithm + " -b -d " + std::to_string(digits) +
                       " -s " + std::to_string(period) + " -N @" + std::to_string(at) + " " +
                       secret);
}

}  // namespace tooltest
