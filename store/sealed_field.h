#pragma once
// The parts of an entry's line that a save keeps as the file has them, read from the file as
// it is now: the name and the sealed secret field.
#include <cstddef>
#include <cstdint>

#include "store/entry_line.h"
#include "store/rewrite.h"

constexpr size_t keptPartSize = loaderLineLimit + 1;  // either part lies within the loader's view

struct KeptParts {
  char name[keptPartSize];         // the text before the line's last ':', blanks and all
  char sealedField[keptPartSize];  // the secret field when sealed ("$" first), else empty
  char rest[keptPartSize];  // after the last ':' to the line's end: secret field and options
};

// Reads the parts of the line at lineNumber as the loader splits it: the name up to the last
// ':', the secret field from there to the first ';' or to the line's end without its trailing
// blanks. The result is a RewriteResult: ok; fileChanged when the file or the line is gone or
// the line no longer hashes to lineHash; lineTooLong when the line is longer than a rewrite
// reads; readFailed when the file exists but cannot be read. rest holds the rest of the line
// as the file has it (without its trailing blanks), for a rename that keeps it byte for byte.
// Every part is empty unless ok.
RewriteResult readKeptParts(int32_t lineNumber, uint32_t lineHash, KeptParts *parts);
