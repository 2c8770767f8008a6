#pragma once
// Helpers shared by the tests of otp/: hex texts, a fixed-seed byte source, and OpenSSL as the
// reference implementation (test-only; the program links no crypto library).
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "otp/hash.h"

namespace otptest {

using Bytes = std::vector<uint8_t>;

inline std::string toHex(const uint8_t *data, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

inline std::string toHex(const Bytes &bytes) { return toHex(bytes.data(), bytes.size()); }

inline Bytes fromHex(const std::string &text)
{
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
    Bytes bytes(size_t length)
    {
        Bytes out(length);
        for (auto &b : out)
            b = byte();
        return out;
    }

private:
    std::mt19937 engine_;
};

inline const EVP_MD *referenceMd(int algorithm)
{
    switch (algorithm) {
    case SHA1: return EVP_sha1();
    case SHA256: return EVP_sha256();
    default: return EVP_sha512();
    }
}

inline Bytes referenceHash(int algorithm, const uint8_t *message, size_t length)
{
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    static const uint8_t empty = 0;
    if (EVP_Digest(length ? message : &empty, length, digest.data(), &size, referenceMd(algorithm), nullptr) != 1)
        return {};
    digest.resize(size);
    return digest;
}

inline Bytes referenceHash(int algorithm, const Bytes &message)
{
    return referenceHash(algorithm, message.data(), message.size());
}

inline Bytes referenceHmac(int algorithm, const Bytes &key, const Bytes &message)
{
    Bytes mac(EVP_MAX_MD_SIZE);
    unsigned int size = 0;
    static const uint8_t empty = 0;
    if (HMAC(referenceMd(algorithm), key.empty() ? &empty : key.data(), static_cast<int>(key.size()),
             message.empty() ? &empty : message.data(), message.size(), mac.data(), &size) == nullptr)
        return {};
    mac.resize(size);
    return mac;
}

inline const int allAlgorithms[] = {SHA1, SHA256, SHA512};

} // namespace otptest
