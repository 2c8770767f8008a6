// Runs one rewrite of an entry file, or an endless series of them, for the tests that make
// rewrites fail for real (under strace, with a file size limit) or kill them at random.
//
//   rewrite_driver FILE line NUMBER HASH DELETE TEXT   rewriteLine as given
//   rewrite_driver FILE append TEXT                    rewriteLine(0, 0, 0, TEXT)
//   rewrite_driver FILE modify INDEX TEXT              the entry at INDEX after a load
//   rewrite_driver FILE delete INDEX                   the same, deleted
//   rewrite_driver FILE reseal                         a password change: new salt and key
//   rewrite_driver FILE loop SEED LOG                  New, Modify, Delete and password changes
//                                                      until killed (see runLoop)
//
// A file with a "#KDF" header is opened with the key of its salt (tests/tools/file_meaning.h).
// One rewrite prints "result N" and "message TEXT" (rewriteResultText) on standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "otp/base32.h"
#include "store/data_file.h"
#include "store/entry.h"
#include "store/load.h"
#include "store/rewrite.h"
#include "tools/file_meaning.h"
#include "vault/master_key.h"
#include "vault/salt_nonce.h"

using enum RewriteResult;

namespace {

// The state a start of the program reaches: key from the header, the table loaded.
void unlockAndLoad() {
  keyState = {};
  if (readKdfHeader()) {
    filemeaning::keyForSalt(keyState.kdfSalt, keyState.masterKey);
    keyState.encryptionEnabled = 1;
  }
  loadEntries();
}

// A password change: a new salt and the key that follows from it; every secret sealed anew,
// those outside the table with the key they had. The key state is put back on failure.
RewriteResult changePassword() {
  KeyState before = keyState;
  makeSaltOrNonce(saltLabel, keyState.kdfSalt, int(sizeof keyState.kdfSalt));
  keyState.kdfIterations = newPasswordIterations;
  filemeaning::keyForSalt(keyState.kdfSalt, keyState.masterKey);
  keyState.encryptionEnabled = true;
  RewriteResult rc = rewriteAllSealed(before.encryptionEnabled ? before.masterKey : nullptr);
  if (rc != ok) keyState = before;
  return rc;
}

int entryIndex(const char *text) {
  int index = atoi(text);
  if (index < 0 || index >= entryTable.count) {
    fprintf(stderr, "no entry %d (the table holds %d)\n", index, int(entryTable.count));
    exit(2);
  }
  return index;
}

int runOne(int argc, char **argv) {
  std::string op = argv[2];
  unlockAndLoad();
  RewriteResult rc;
  if (op == "line" && argc == 7)
    rc = rewriteLine(int32_t(atol(argv[3])), uint32_t(strtoul(argv[4], nullptr, 0)), atoi(argv[5]),
                     argv[6]);
  else if (op == "append" && argc == 4)
    rc = rewriteLine(0, 0, 0, argv[3]);
  else if (op == "modify" && argc == 5) {
    const Entry &e = entryTable.entries[entryIndex(argv[3])];
    rc = rewriteLine(e.lineNumber, e.lineHash, 0, argv[4]);
  } else if (op == "delete" && argc == 4) {
    const Entry &e = entryTable.entries[entryIndex(argv[3])];
    rc = rewriteLine(e.lineNumber, e.lineHash, 1, "");
  } else if (op == "reseal" && argc == 3)
    rc = changePassword();
  else {
    fprintf(stderr, "unknown operation\n");
    return 2;
  }
  char message[400];
  rewriteResultText(rc, message, sizeof message);
  printf("result %d\nmessage %s\n", int(rc), message);
  return 0;
}

std::string readAll(const char *path) {
  std::string bytes;
  if (FILE *f = fopen(path, "rb")) {
    char chunk[8192];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    fclose(f);
  }
  return bytes;
}

void writeAll(const char *path, const std::string &bytes) {
  FILE *f = fopen(path, "wb");
  if (f == nullptr) exit(3);
  fwrite(bytes.data(), 1, bytes.size(), f);
  if (fclose(f) != 0) exit(3);
}

// The line an editor builds: plain base32, or sealed while a key is loaded.
std::string entryLine(std::mt19937 &random, const std::string &name) {
  uint8_t secret[64];
  int n = 10 + int(random() % 30);
  for (int i = 0; i < n; i++) secret[i] = uint8_t(random());
  char text[160];
  if (keyState.encryptionEnabled)
    sealSecret(secret, n, name.c_str(), text);
  else
    base32Encode(secret, n, text);
  static const char *const options[] = {"", ";SHA256,8,60", ";SHA512,6,30", ";SHA1,7,15"};
  return name + ":" + text + options[random() % 4];
}

// One operation, chosen at random, on the file as it is: New, Modify, Delete, or now and then
// a password change. The list stays between 20 and 60 entries.
struct Operation {
  int kind;  // 0 New, 1 Modify, 2 Delete, 3 password change
  int32_t lineNumber = 0;
  uint32_t lineHash = 0;
  std::string line;
};

Operation chooseOperation(std::mt19937 &random, long step) {
  Operation op;
  int roll = int(random() % 10);
  op.kind = roll == 0 ? 3 : roll <= 3 ? 0 : roll <= 6 ? 1 : 2;
  if (op.kind == 0 && entryTable.count >= 60) op.kind = 2;
  if (op.kind == 2 && entryTable.count <= 20) op.kind = 0;
  if (op.kind == 1 || op.kind == 2) {
    const Entry &e = entryTable.entries[random() % uint32_t(entryTable.count)];
    op.lineNumber = e.lineNumber;
    op.lineHash = e.lineHash;
  }
  if (op.kind <= 1) op.line = entryLine(random, "account " + std::to_string(step));
  return op;
}

RewriteResult perform(const Operation &op) {
  if (op.kind == 3) return changePassword();
  return rewriteLine(op.lineNumber, op.lineHash, op.kind == 2, op.line.c_str());
}

// Before each rewrite the log gets one line: the meaning of the file as it is and the meaning
// it will have, learnt by doing the same operation on a copy first. Whenever the process is
// killed, the file must mean one of the two on the last complete line of the log.
[[noreturn]] void runLoop(const char *file, unsigned seed, const char *logPath) {
  std::mt19937 random(seed);
  int log = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) exit(3);
  std::string shadow = std::string(file) + ".shadow";
  for (long step = 0;; step++) {
    snprintf(dataFilePath, sizeof dataFilePath, "%s", file);
    unlockAndLoad();
    Operation op = chooseOperation(random, step);
    std::string old = readAll(file);

    KeyState keys = keyState;
    writeAll(shadow.c_str(), old);
    snprintf(dataFilePath, sizeof dataFilePath, "%s", shadow.c_str());
    RewriteResult dry = perform(op);
    std::string expected = filemeaning::meaningHash(readAll(shadow.c_str()));
    if (dry != ok) exit(4);  // nothing else touches the file: every operation must work
    keyState = keys;

    std::string entry = filemeaning::meaningHash(old) + " " + expected + "\n";
    if (write(log, entry.data(), entry.size()) != ssize_t(entry.size())) exit(3);
    snprintf(dataFilePath, sizeof dataFilePath, "%s", file);
    if (perform(op) != ok) exit(5);
  }
}
}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: rewrite_driver FILE OPERATION [ARGUMENTS]\n");
    return 2;
  }
  snprintf(dataFilePath, sizeof dataFilePath, "%s", argv[1]);
  if (strcmp(argv[2], "loop") == 0 && argc == 5) runLoop(argv[1], unsigned(atol(argv[3])), argv[4]);
  return runOne(argc, argv);
}
