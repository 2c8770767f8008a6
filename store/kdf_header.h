#pragma once
// The key-derivation header, "#KDF <iterations> <base32 salt>": which one the file holds, which
// one the last load saw, and which one the key in force was derived under. Another program may
// give the file a new password at any time; a key of the old header would then open every
// secret to wrong bytes and seal new ones that no password of the file opens.
#include <cstddef>
#include <cstdint>

struct KdfHeader {
  bool present;
  uint32_t iterations;
  uint8_t salt[16];
};

// True, with its values, when line (read within its first 511 characters, as the loader reads
// it) is a valid header.
bool parseKdfHeaderLine(const char *line, size_t length, KdfHeader *header);

bool sameKdfHeader(const KdfHeader &a, const KdfHeader &b);

// The first valid header of dataFilePath; present is false when there is none. The result says
// whether the file could be read (entryFileOpened of store/entry_file.h); the header is known
// only then.
int readFileKdfHeader(KdfHeader *header);

// True when the file holds a valid "#KDF" line; kdfIterations and kdfSalt of keyState are then set.
bool readKdfHeader();

// kdfIterations and kdfSalt of keyState from header, when it is present; returns present.
bool adoptKdfHeader(const KdfHeader &header);

// The header the key in force was derived under; not present while no key is.
KdfHeader kdfHeaderInForce();

// The first valid header the last load found; a rewrite refuses a file whose header is no
// longer this one, since its table and key belong to the old one.
extern KdfHeader loadedKdfHeader;

// The header lines a rewrite meets as it copies the file: the first valid one, and whether a
// later valid one differs from it (two files joined: secrets sealed under two salts).
struct KdfHeaderScan {
  KdfHeader first;
  bool conflicting;
};
void scanKdfHeaderLine(const char *line, size_t length, KdfHeaderScan *scan);
