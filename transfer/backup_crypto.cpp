// The backups' ciphers and derivations through libcrypto, bounded before any work. The library
// is opened on first use: linked, it would be loaded and bound at every start of both programs.
#include "transfer/backup_crypto.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include "otp/wipe.h"

namespace {
// Derives 32-byte keys by scrypt or PBKDF2, hashes with SHA-256, and seals or opens AES-256-GCM
// text. The functions that compute get their OpenSSL calls from libcrypto(), which fills one
// shared table of pointers on its first call, and they return false when it gives null. The two
// derivations refuse costly parameters before they start and wipe the key when OpenSSL fails.
// aesGcmOpen and aesGcmSeal both run through gcm, which wipes its output on failure. The field
// types come from OpenSSL's headers by decltype, so each pointer is called with its declared
// signature.
struct Libcrypto {
  bool tried;
  bool loaded;
  decltype(&EVP_PBE_scrypt) scrypt;
  decltype(&PKCS5_PBKDF2_HMAC) pbkdf2;
  decltype(&EVP_sha1) sha1;
  decltype(&EVP_sha256) sha256;
  decltype(&EVP_Digest) digest;
  decltype(&EVP_aes_256_gcm) aes256Gcm;
  decltype(&EVP_CIPHER_CTX_new) contextNew;
  decltype(&EVP_CIPHER_CTX_free) contextFree;
  decltype(&EVP_CIPHER_CTX_ctrl) contextCtrl;
  decltype(&EVP_CipherInit_ex) cipherInit;
  decltype(&EVP_CipherUpdate) cipherUpdate;
  decltype(&EVP_CipherFinal_ex) cipherFinal;
};
Libcrypto crypto;

// F is deduced from the field passed in, so the cast of dlsym's untyped pointer gives the type
// that field was declared with.
template <typename F>
bool find(void *library, const char *name, F *function) {
  *function = reinterpret_cast<F>(dlsym(library, name));
  return *function != nullptr;
}

const Libcrypto *libcrypto() {
  if (crypto.tried) return crypto.loaded ? &crypto : nullptr;
  // Set before the attempt, so a failed open is remembered and later calls return null at once.
  crypto.tried = true;
  void *library = dlopen(KAVRIN_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // The && stops at the first name not found, and loaded stays false: a partly filled table is not
  // handed out.
  crypto.loaded = find(library, "EVP_PBE_scrypt", &crypto.scrypt) &&
                  find(library, "PKCS5_PBKDF2_HMAC", &crypto.pbkdf2) &&
                  find(library, "EVP_sha1", &crypto.sha1) &&
                  find(library, "EVP_sha256", &crypto.sha256) &&
                  find(library, "EVP_Digest", &crypto.digest) &&
                  find(library, "EVP_aes_256_gcm", &crypto.aes256Gcm) &&
                  find(library, "EVP_CIPHER_CTX_new", &crypto.contextNew) &&
                  find(library, "EVP_CIPHER_CTX_free", &crypto.contextFree) &&
                  find(library, "EVP_CIPHER_CTX_ctrl", &crypto.contextCtrl) &&
                  find(library, "EVP_CipherInit_ex", &crypto.cipherInit) &&
                  find(library, "EVP_CipherUpdate", &crypto.cipherUpdate) &&
                  find(library, "EVP_CipherFinal_ex", &crypto.cipherFinal);
  return crypto.loaded ? &crypto : nullptr;
}
}  // namespace

bool backupCryptoAvailable() { return libcrypto() != nullptr; }

bool scryptAllowed(uint64_t n, uint64_t r, uint64_t p) {
  // A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and is
  // refused.
  if (n < 2 || (n & (n - 1)) != 0 || n > maxScryptN) return false;
  // Dividing avoids an overflow in r * p, and the zero test before it keeps the division defined.
  // With r = 8 the quotient is 8, so p may be 1 to 8. These bounds also keep the memory product
  // below far under 64 bits: N = 32768, r = 8, p = 1 gives 128 * 8 * 32771 = 33,557,504 bytes,
  // which is allowed.
  if (r == 0 || p == 0 || r > maxScryptRTimesP || p > maxScryptRTimesP / r) return false;
  // What OpenSSL allocates: p blocks of 128·r bytes and N + 2 of them for the table.
  return 128 * r * (n + p + 2) <= maxScryptMemory;
}

bool scryptKey(const char *password, size_t passwordLength, const uint8_t *salt, size_t saltLength,
               uint64_t n, uint64_t r, uint64_t p, uint8_t key[backupKeySize]) {
  const Libcrypto *c = libcrypto();
  if (c == nullptr || !scryptAllowed(n, r, p)) return false;
  // OpenSSL refuses above its own default of 32 MiB unless told the memory it may take.
  const bool done = c->scrypt(password, passwordLength, salt, saltLength, n, r, p,
                              maxScryptMemory + (uint64_t(1) << 20), key, backupKeySize) == 1;
  if (!done) wipeBytes(key, backupKeySize);
  return done;
}

bool pbkdf2Key(Pbkdf2Hash hash, const char *password, size_t passwordLength, const uint8_t *salt,
               size_t saltLength, uint64_t iterations, uint8_t key[backupKeySize]) {
  const Libcrypto *c = libcrypto();
  // The upper limit of ten million also keeps the cast of iterations to int exact.
  if (c == nullptr || iterations == 0 || iterations > maxPbkdf2Iterations) return false;
  const EVP_MD *md = hash == Pbkdf2Hash::sha1 ? c->sha1() : c->sha256();
  const bool done = c->pbkdf2(password, int(passwordLength), salt, int(saltLength),
                              int(iterations), md, int(backupKeySize), key) == 1;
  if (!done) wipeBytes(key, backupKeySize);
  return done;
}

namespace {
// One sequence for both directions: with seal, in is plain text and tag is written; without it, in
// is cipher text and tag is read.
bool gcm(bool seal, const uint8_t key[backupKeySize], const uint8_t *nonce, size_t nonceLength,
         const uint8_t *in, size_t length, uint8_t *out, uint8_t *tag) {
  const Libcrypto *c = libcrypto();
  // At most 2^30 bytes, so the length fits the int that OpenSSL takes.
  if (c == nullptr || length > size_t(1) << 30 || nonceLength == 0 || nonceLength > 64)
    return false;
  EVP_CIPHER_CTX *context = c->contextNew();
  if (context == nullptr) return false;
  const int mode = seal ? 1 : 0;
  int written = 0;
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce given, because OpenSSL reads as many nonce bytes as the length set by then.
  bool ok = c->cipherInit(context, c->aes256Gcm(), nullptr, nullptr, nullptr, mode) == 1 &&
            c->contextCtrl(context, EVP_CTRL_GCM_SET_IVLEN, int(nonceLength), nullptr) == 1 &&
            c->cipherInit(context, nullptr, nullptr, key, nonce, mode) == 1;
  if (ok && length > 0) ok = c->cipherUpdate(context, out, &written, in, int(length)) == 1;
  // The expected tag must be in place before cipherFinal, which compares it and fails on a
  // mismatch.
  if (ok && !seal) ok = c->contextCtrl(context, EVP_CTRL_GCM_SET_TAG, int(gcmTagSize), tag) == 1;
  int last = 0;
  if (ok) ok = c->cipherFinal(context, out + written, &last) == 1;
  if (ok && seal) ok = c->contextCtrl(context, EVP_CTRL_GCM_GET_TAG, int(gcmTagSize), tag) == 1;
  c->contextFree(context);  // cleanses the key schedule
  // When opening, cipherUpdate has already written plain text before the tag is checked, so a
  // refused text must be cleared here.
  if (!ok && length > 0) wipeBytes(out, length);
  return ok;
}
}  // namespace

bool aesGcmOpen(const uint8_t key[backupKeySize], const uint8_t *nonce, size_t nonceLength,
                const uint8_t *cipherText, size_t length, const uint8_t tag[gcmTagSize],
                uint8_t *plain) {
  uint8_t tagCopy[gcmTagSize];
  // OpenSSL's control call takes a non-const pointer, so it gets a copy rather than the caller's
  // const tag.
  for (size_t i = 0; i < gcmTagSize; i++) tagCopy[i] = tag[i];
  return gcm(false, key, nonce, nonceLength, cipherText, length, plain, tagCopy);
}

bool aesGcmSeal(const uint8_t key[backupKeySize], const uint8_t *nonce, size_t nonceLength,
                const uint8_t *plain, size_t length, uint8_t *cipherText, uint8_t tag[gcmTagSize]) {
  return gcm(true, key, nonce, nonceLength, plain, length, cipherText, tag);
}

bool sha256Of(const uint8_t *data, size_t length, uint8_t digest[32]) {
  const Libcrypto *c = libcrypto();
  unsigned int size = 32;
  return c != nullptr && c->digest(data, length, digest, &size, c->sha256(), nullptr) == 1;
}
