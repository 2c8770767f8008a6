#pragma once
// The independent checks of Steam's and HOTP's codes: oathtool's HOTP, and Steam's five
// characters made in Python from its hmac module and the published alphabet.
#include <sstream>
#include <string>
#include <vector>

#include "tool_output.h"

namespace tooltest {

// oathtool's HOTP code (SHA1) for a base32 secret at a counter.
inline std::string oathtoolHotp(const std::string &secret, int digits, unsigned long long counter) {
  return commandOutput("oathtool --hotp -b -d " + std::to_string(digits) + " -c " +
                       std::to_string(counter) + " " + secret);
}

// Steam's codes for a base32 secret at Unix times, written apart from the program: HMAC-SHA1
// over the 30-second step, dynamic truncation, then the value modulo 26 per character, least
// significant first, in 23456789BCDFGHJKMNPQRTVWXY. One line per time, in their order.
inline std::vector<std::string> pythonSteamCodes(const std::string &secret,
                                                 const std::vector<long long> &times) {
  const std::string script =
      "import base64,hmac,struct,sys\n"
      "s=sys.argv[1]; key=base64.b32decode(s+'='*(-len(s)%8))\n"
      "for t in sys.argv[2:]:\n"
      "  h=hmac.new(key,struct.pack('>Q',int(t)//30),'sha1').digest()\n"
      "  o=h[19]&15; v=struct.unpack('>I',h[o:o+4])[0]&0x7fffffff\n"
      "  a='23456789BCDFGHJKMNPQRTVWXY'; c=''\n"
      "  for _ in range(5): c+=a[v%26]; v//=26\n"
      "  print(c)\n";
  std::string command = "python3 -c \"" + script + "\" " + secret;
  for (long long t : times) command += " " + std::to_string(t);
  std::istringstream lines(commandOutput(command));
  std::vector<std::string> codes;
  for (std::string line; std::getline(lines, line);) codes.push_back(line);
  return codes;
}

inline std::string pythonSteamCode(const std::string &secret, long long at) {
  const std::vector<std::string> codes = pythonSteamCodes(secret, {at});
  return codes.size() == 1 ? codes[0] : "python3 gave no code";
}

}  // namespace tooltest
