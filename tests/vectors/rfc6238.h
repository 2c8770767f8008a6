#pragma once
// RFC 6238, Appendix B: TOTP with 8 digits and a 30 s step, every listed time that fits in
// 32 bits (the rows at 20000000000 do not). The seeds, per the RFC's errata, are the ASCII
// digits "1234567890" repeated to the digest size of each algorithm.
#include <cstdint>

namespace rfc6238 {

constexpr char sha1Seed[] = "12345678901234567890";
constexpr char sha256Seed[] = "12345678901234567890123456789012";
constexpr char sha512Seed[] = "1234567890123456789012345678901234567890123456789012345678901234";

struct Row {
  uint32_t time;
  const char *sha1;
  const char *sha256;
  const char *sha512;
};

constexpr Row rows[] = {
    {59, "94287082", "46119246", "90693936"},
    {1111111109, "07081804", "68084774", "25091201"},
    {1111111111, "14050471", "67062674", "99943326"},
    {1234567890, "89005924", "91819424", "93441116"},
    {2000000000, "69279037", "90698825", "38618901"},
};

}  // namespace rfc6238
