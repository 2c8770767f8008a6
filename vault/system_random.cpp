// Kernel randomness: getrandom(2) first, /dev/urandom where the call is missing or refused.
#include "vault/system_random.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace {

bool fromGetrandom(uint8_t *out, size_t length) {
  size_t done = 0;
  while (done < length) {
    ssize_t got = getrandom(out + done, length - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += size_t(got);  // short reads happen for large requests and on signals
  }
  return true;
}

bool fromUrandom(uint8_t *out, size_t length) {
  int fd;
  do fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < length) {
    ssize_t got = read(fd, out + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  close(fd);
  return done == length;
}

}  // namespace

bool readSystemRandom(uint8_t *out, size_t length) {
  if (fromGetrandom(out, length)) return true;
  return fromUrandom(out, length);
}

bool (*randomSource)(uint8_t *out, size_t length) = readSystemRandom;
