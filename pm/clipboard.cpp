// The clipboard's text and the shared block that carries it to the layer. Text that the layer
// puts there lives in one object of its own, which wipes it when the clipboard lets it go;
// every other copy the layer makes is wiped as soon as it has served.
#include "pm/pm_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string.h>

namespace {

constexpr APIRET errorNotEnoughMemory = 8;
constexpr APIRET errorInvalidParameter = 87;
constexpr APIRET errorInvalidAddress = 487;

// Clipboard managers that keep a history leave out what carries this hint.
const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
const QString plainText = QStringLiteral("text/plain");

struct Block {
  void *memory;  // nullptr when the slot is free
  ULONG size;
};
constexpr int maxBlocks = 8;
Block blocks[maxBlocks];

void wipe(void *memory, size_t size) { explicit_bzero(memory, size); }
void wipe(QByteArray *bytes) {
  if (!bytes->isEmpty()) wipe(bytes->data(), size_t(bytes->size()));
  bytes->clear();
}

// The 8-bit text as the program gave it, served as text (UTF-8 when valid, else Latin-1, as
// every text of the layer), and for a secret with the hint.
class HeldText : public QMimeData {
 public:
  HeldText(const char *text, size_t length, bool isSecret)
      : bytes(text, qsizetype(length)), secret(isSecret) {}
  ~HeldText() override { wipe(&bytes); }
  QByteArray bytes;  // its own: never shared, so that the wipe reaches the one copy
  const bool secret;

  QStringList formats() const override {
    return secret ? QStringList{plainText, passwordManagerHint} : QStringList{plainText};
  }

 protected:
  QVariant retrieveData(const QString &format, QMetaType) const override {
    if (format == plainText) return pmTextFromBytes(bytes.constData(), size_t(bytes.size()));
    if (secret && format == passwordManagerHint) return QByteArray("secret");
    return {};
  }
};

bool clipboardOpen = false;
QByteArray lastRead;            // what WinQueryClipbrdData answers, until the clipboard closes
QPointer<HeldText> lastHeld;    // what the layer put there last; null once the clipboard dropped it
QPointer<HeldText> lastSecret;  // the same for the last CFI_SECRET text

Block *findBlock(const void *memory) {
  for (Block &b : blocks) {
    if (b.memory != nullptr && b.memory == memory) return &b;
  }
  return nullptr;
}

// The very object the layer set, not a text that looks the same: the user may have copied the
// same code again from somewhere else. Qt deletes the object once another owner takes over.
bool clipboardHolds(const QPointer<HeldText> &held) {
  return held != nullptr && QGuiApplication::clipboard() != nullptr &&
         QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == held.data();
}

}  // namespace

APIRET DosAllocSharedMem(PPVOID block, PCSZ name, ULONG size, ULONG) {
  if (block == nullptr || name != nullptr || size == 0) return errorInvalidParameter;
  for (Block &b : blocks) {
    if (b.memory != nullptr) continue;
    b.memory = std::calloc(1, size);
    if (b.memory == nullptr) return errorNotEnoughMemory;
    b.size = size;
    *block = b.memory;
    return NO_ERROR;
  }
  return errorNotEnoughMemory;
}

// The block carried the text to the clipboard: no copy of it may stay behind in freed memory.
APIRET DosFreeMem(PVOID memory) {
  Block *b = findBlock(memory);
  if (b == nullptr) return errorInvalidAddress;
  wipe(b->memory, b->size);
  std::free(b->memory);
  *b = Block{};
  return NO_ERROR;
}

BOOL WinOpenClipbrd(HAB) {
  if (QGuiApplication::clipboard() == nullptr) return FALSE;
  clipboardOpen = true;
  return TRUE;
}

// What WinQueryClipbrdData answered is valid while the clipboard is open, as on the platform.
BOOL WinCloseClipbrd(HAB) {
  if (!clipboardOpen) return FALSE;
  clipboardOpen = false;
  wipe(&lastRead);
  return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
  if (!clipboardOpen) return FALSE;
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return TRUE;
}

// Takes the text out of a block of DosAllocSharedMem; on success the block is the layer's,
// which wipes and frees it once the text is on the system clipboard.
BOOL WinSetClipbrdData(HAB, ULONG data, ULONG format, ULONG formatInfo) {
  auto *memory = reinterpret_cast<const char *>(static_cast<uintptr_t>(data));
  Block *b = findBlock(memory);
  if (!clipboardOpen || format != CF_TEXT || (formatInfo & ~CFI_SECRET) != CFI_POINTER ||
      b == nullptr)
    return FALSE;
  const void *end = std::memchr(memory, '\0', b->size);
  const size_t length =
      end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - memory) : b->size;
  auto *held = new HeldText(memory, length, (formatInfo & CFI_SECRET) != 0);
  lastHeld = held;
  lastSecret = held->secret ? held : nullptr;
  QGuiApplication::clipboard()->setMimeData(held, QClipboard::Clipboard);  // the clipboard's now
  DosFreeMem(b->memory);
  return TRUE;
}

ULONG WinQueryClipbrdData(HAB, ULONG format) {
  if (!clipboardOpen || format != CF_TEXT) return 0;
  wipe(&lastRead);
  // The program's own text comes back as the bytes it gave, even those that are not UTF-8.
  if (clipboardHolds(lastHeld))
    lastRead = QByteArray(lastHeld->bytes.constData(), lastHeld->bytes.size());
  else
    lastRead = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toUtf8();
  if (lastRead.isEmpty()) return 0;
  return static_cast<ULONG>(reinterpret_cast<uintptr_t>(lastRead.constData()));
}

BOOL pmClearClipboardSecret(HAB) {
  if (!clipboardHolds(lastSecret)) return FALSE;
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return TRUE;
}

BOOL pmClearClipboardSecretAfter(HAB, ULONG seconds) {
  if (!clipboardHolds(lastSecret)) return FALSE;
  if (seconds == 0) return TRUE;
  constexpr ULONG longest = 24 * 60 * 60;  // a day; QTimer counts milliseconds in an int
  // Bound to this secret: a later copy has a wait of its own, and this one then finds the
  // clipboard holding another object and leaves it.
  QTimer::singleShot(int(std::min(seconds, longest) * 1000), qApp,
                     [secret = lastSecret] {
                       if (clipboardHolds(secret))
                         QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
                     });
  return TRUE;
}
