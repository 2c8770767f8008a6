#pragma once
// The independent checks of Steam's and HOTP's codes: oathtool's HOTP, and Steam's five
// characters made in Python from its hmac module and the published alphabet.
#include <string>

#include "tool_output.h"

namespace tooltest {

// oathtool's HOTP code (SHA1) for a base32 secret at a counter.
inline std::string oathtoolHotp(const std::string &secret, int digits, unsigned long long counter) {
  return commandOutput("oathtool --hotp -b -d " + std::to_string(digits) + " -c " +
                       std::to_string(counter) + " " + secret);
}

// Steam's code for a base32 secret at a Unix time, written apart from the program: HMAC-SHA1
// over the 30-second step, dynamic truncation, then the value modulo 26 per character, least
// significant first, in 23456789BCDFGHJKMNPQRTVWXY.
inline std::string pythonSteamCode(const std::string &secret, long long at) {
  const std::string script =
      "import base64,hmac,struct,sys\n"
      "s=sys.argv[1]; key=base64.b32decode(s+'='*(-len(s)%8))\n"
      "h=hmac.new(key,struct.pack('>Q',int(sys.argv[2])//30),'sha1').digest()\n"
      "o=h[19]&15; v=struct.unpack('>I',h[o:o+4])[0]&0x7fffffff\n"
      "a='23456789BCDFGHJKMNPQRTVWXY'; c=''\n"
      "for _ in range(5): c+=a[v%26]; v//=26\n"
      "print(c)\n";
  return commandOutput("python3 -c \"" + script + "\" " + secret + " " + std::to_string(at));
}

}  // namespace tooltest
