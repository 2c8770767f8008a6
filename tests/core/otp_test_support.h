#pragma once
// Helpers shared by the tests of otp/: hex texts and a fixed-seed byte source. The reference
// implementation they check against is in reference/openssl.h.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "otp/hash.h"
#include "reference/openssl.h"

namespace otptest {

using reference::Bytes;

inline std::string toHex(const uint8_t *data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

inline std::string toHex(const Bytes &bytes) { return toHex(bytes.data(), bytes.size()); }

inline Bytes fromHex(const std::string &text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

inline Bytes fromText(const std::string &text) { return Bytes(text.begin(), text.end()); }

// A byte source with a fixed seed: a failure reproduces on every run and every platform
// (std::mt19937's output sequence is fixed by the standard; no distribution is used).
class ByteSource {
 public:
  explicit ByteSource(uint32_t seed) : engine_(seed) {}
  uint8_t byte() { return static_cast<uint8_t>(engine_() >> 24); }
  Bytes bytes(size_t length) {
    Bytes out(length);
    for (auto &b : out) b = byte();
    return out;
  }

 private:
  std::mt19937 engine_;
};

inline const int allAlgorithms[] = {SHA1, SHA256, SHA512};

}  // namespace otptest
