#pragma once
// Shared by the tests of the password window, the unlock at start and the password change:
// the password window found and driven through real keys, the lines of the entry file, and
// files sealed and opened with the reference PBKDF2 and ChaCha20, independent of the program's.
#include <signal.h>
#include <sys/time.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/support/main_window_fixture.h"
#include "otp/base32.h"
#include "otp/hotp.h"
#include "reference/openssl.h"
#include "ui/password_window.h"

namespace gui {

using reference::Bytes;
using Key = std::array<uint8_t, 32>;

constexpr char askTitle[] = "Master password";
constexpr char newTitle[] = "New master password";
constexpr char currentTitle[] = "Current password";
constexpr char emptyMessage[] = "Please enter a password.";
constexpr char differentMessage[] = "The two entries are different.";

// ---- The password window -----------------------------------------------------------------

// Every way a user has of cancelling the window with that title.
struct CancelWay {
  const char *way;
  std::function<void()> cancel;
};
inline std::vector<CancelWay> cancelWays(const char *title) {
  return {
      {"Esc", [] { press(Qt::Key_Escape); }},
      {"Cancel button", [] { click(control(DID_CANCEL)); }},
      {"Enter on Cancel",
       [] {
         tabTo(DID_CANCEL);
         press(Qt::Key_Return);
       }},
      {"close", [title] { visibleWindow(title)->close(); }},
  };
}

// Types the password, and in the window of a new password the repeat after a Tab, then Enter.
inline void enterPassword(const char *password, const char *repeat = nullptr) {
  type(password);
  if (repeat != nullptr) {
    press(Qt::Key_Tab);
    type(repeat);
  }
  press(Qt::Key_Return);
}

// File > Password, picked by its mnemonics as a user would.
inline void pickPasswordCommand() {
  ASSERT_NE(nullptr, openMenu(Qt::Key_F));
  press(Qt::Key_P);
}

// ---- Files -------------------------------------------------------------------------------

// The lines of a file written with CR LF after every line; fails on any other line end.
inline std::vector<std::string> crlfLines(const std::string &bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a line without CR LF at the end: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

inline std::string base32(const Bytes &bytes) {
  std::string text(size_t(base32TextSize(int(bytes.size()))), '\0');
  base32Encode(bytes.data(), int(bytes.size()), text.data());
  text.pop_back();
  return text;
}

inline Bytes unbase32(const std::string &text) {
  Bytes bytes(100);
  int n = base32Decode(text.c_str(), bytes.data(), int(bytes.size()));
  bytes.resize(n < 0 ? 0 : size_t(n));
  return bytes;
}

// ---- Keys and sealed fields, independent of the program's ----------------------------------

inline Key referenceKey(const std::string &password, const uint8_t *salt, uint32_t iterations) {
  Key key{};
  EXPECT_TRUE(reference::pbkdf2Sha256(password, salt, 16, iterations, key.data()));
  return key;
}

// "$" and the base32 of a fresh nonce and the ciphertext.
inline std::string referenceSeal(const Key &key, const Bytes &secret) {
  static uint8_t counter = 0;
  uint8_t nonce[12] = {'t', 'e', 's', 't', 0, 0, 0, 0, 0, 0, 0, ++counter};
  Bytes sealed(nonce, nonce + 12);
  Bytes cipher = reference::chacha20(key.data(), nonce, secret);
  sealed.insert(sealed.end(), cipher.begin(), cipher.end());
  return "$" + base32(sealed);
}

// The secret of a "$" field under the key; empty when the field is malformed.
inline Bytes referenceOpen(const Key &key, const std::string &field) {
  if (field.empty() || field[0] != '$') return {};
  Bytes sealed = unbase32(field.substr(1));
  if (sealed.size() < 13 || sealed.size() > 76) return {};
  return reference::chacha20(key.data(), sealed.data(), Bytes(sealed.begin() + 12, sealed.end()));
}

inline Key currentKey() {
  Key key;
  memcpy(key.data(), keyState.masterKey, key.size());
  return key;
}

// The key state in force, to tell whether a command left it as it was.
struct KeySnapshot {
  Key key;
  Bytes salt;
  uint32_t iterations;
  int enabled;
  bool operator==(const KeySnapshot &) const = default;
};
inline KeySnapshot keySnapshot() {
  return {currentKey(), Bytes(keyState.kdfSalt, keyState.kdfSalt + 16), keyState.kdfIterations,
          keyState.encryptionEnabled};
}

// The codes of every loaded entry at a few counters, to compare two loads.
inline std::vector<uint32_t> codesOfTable() {
  std::vector<uint32_t> codes;
  for (int i = 0; i < entryTable.count; i++) {
    const Entry &e = entryTable.entries[i];
    for (uint32_t counter : {0u, 1u, 56789012u, 0xFFFFFFFFu})
      codes.push_back(hotpValue(e.algorithm, e.secret, size_t(e.secretLength), e.digits, counter));
  }
  return codes;
}

// ---- The mouse pointer while the thread is busy ---------------------------------------------

// Looks at the pointer every millisecond from a signal handler while it lives: a key
// derivation holds the thread and lets no timer of Qt's run meanwhile. The timer's signal is
// meant for the whole process, which the kernel hands to the main thread first.
class PointerSampler {
 public:
  PointerSampler() {
    waitPointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
    waitSeen = 0;
    samples = 0;
    struct sigaction action {};
    action.sa_handler = sample;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, &previous);
    const struct itimerval period = {{0, 1000}, {0, 1000}};
    EXPECT_EQ(0, setitimer(ITIMER_REAL, &period, nullptr));
  }
  ~PointerSampler() {
    const struct itimerval stop = {{0, 0}, {0, 0}};
    setitimer(ITIMER_REAL, &stop, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
  }
  bool sawWaitPointer() const { return waitSeen != 0; }
  int sampleCount() const { return samples; }

 private:
  static void sample(int) {
    samples = samples + 1;
    if (WinQueryPointer(HWND_DESKTOP) == waitPointer) waitSeen = 1;
  }
  static inline volatile sig_atomic_t waitSeen = 0;
  static inline volatile sig_atomic_t samples = 0;
  static inline HPOINTER waitPointer = 0;
  struct sigaction previous {};
};

}  // namespace gui
