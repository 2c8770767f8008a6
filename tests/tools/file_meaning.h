#pragma once
// What an entry file means, for tests that must tell a complete file from a damaged one while
// sealed secrets carry fresh nonces on every write: each sealed secret is replaced by the
// bytes it opens to, the "#KDF" header by its iteration count, and every other byte is kept
// as it stands (line ends included). Two files mean the same when every line holds the same
// bytes and every secret the same value. The key of a file follows from its salt, so any
// complete state of the file can be opened without a password.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "otp/base32.h"
#include "otp/hash.h"
#include "reference/openssl.h"
#include "vault/master_key.h"

namespace filemeaning {

// The test key of a salt: SHA-256 of a fixed text and the salt.
inline void keyForSalt(const uint8_t salt[16], uint8_t key[32]) {
  static const char text[] = "kavrin test key";
  uint8_t message[sizeof text + 16];
  memcpy(message, text, sizeof text);
  memcpy(message + sizeof text, salt, 16);
  reference::Bytes digest = reference::hash(SHA256, message, sizeof message);
  digest.resize(32);
  memcpy(key, digest.data(), 32);
}

inline std::string hex(const uint8_t *bytes, size_t n) {
  std::string out;
  char two[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(two, sizeof two, "%02x", bytes[i]);
    out += two;
  }
  return out;
}

// The salt of the first "#KDF <count> <salt>" line; false when there is none.
inline bool headerSalt(const std::string &content, uint8_t salt[16]) {
  size_t start = 0;
  while (start < content.size()) {
    size_t lf = content.find('\n', start);
    std::string line =
        content.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    unsigned long count = 0;
    char text[64] = "";
    if (sscanf(line.c_str(), "#KDF %lu %40s", &count, text) == 2 &&
        base32Decode(text, salt, 16) == 16)
      return true;
    if (lf == std::string::npos) break;
    start = lf + 1;
  }
  return false;
}

// The file's meaning as text: lines split at LF with every other byte kept.
inline std::string meaningOf(const std::string &content) {
  uint8_t salt[16], key[32];
  bool sealed = headerSalt(content, salt);
  if (sealed) keyForSalt(salt, key);
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t lf = content.find('\n', start);
    std::string line =
        content.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    if (line.compare(0, 5, "#KDF ") == 0) {
      unsigned long count = 0;
      sscanf(line.c_str(), "#KDF %lu", &count);
      line = "#KDF " + std::to_string(count) + " <salt>" + (line.back() == '\r' ? "\r" : "");
    } else if (size_t colon = line.rfind(':'); sealed && colon != std::string::npos &&
                                               colon + 1 < line.size() && line[colon + 1] == '$') {
      size_t end = line.find(';', colon);
      if (end == std::string::npos) end = line.size() - (line.back() == '\r' ? 1 : 0);
      std::string field = line.substr(colon + 1, end - colon - 1);
      uint8_t secret[64];
      int n = openSealedSecretWith(key, field.c_str(), secret);
      if (n > 0)
        line = line.substr(0, colon + 1) + "{" + hex(secret, size_t(n)) + "}" + line.substr(end);
    }
    out += line;
    if (lf == std::string::npos) break;
    out += '\n';
    start = lf + 1;
  }
  return out;
}

// A short fingerprint of the meaning, for logs and comparisons.
inline std::string meaningHash(const std::string &content) {
  std::string meaning = meaningOf(content);
  reference::Bytes digest =
      reference::hash(SHA256, reinterpret_cast<const uint8_t *>(meaning.data()), meaning.size());
  digest.resize(32);
  return hex(digest.data(), 16);
}

}  // namespace filemeaning
