#pragma once
// The sealed secret field of an entry's line, read from the file as it is now.
#include <cstddef>
#include <cstdint>

#include "store/rewrite.h"

// Copies into field (size bytes) the secret field of the line at lineNumber as the loader
// reads it: from after the last ':' to the first ';', or to the line's end without its
// trailing blanks. That happens only when the field is sealed ("$" first); a plain field
// gives the empty text. The result is a RewriteResult: ok; fileChanged when the file or the
// line is gone or the line no longer hashes to lineHash; lineTooLong when the line or the
// field does not fit; readFailed when the file exists but cannot be read.
RewriteResult readSealedField(int32_t lineNumber, uint32_t lineHash, char *field, size_t size);
