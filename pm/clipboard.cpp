// The clipboard's text and the shared block that carries it to the layer.
#include "pm/pm_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

namespace {

constexpr APIRET errorNotEnoughMemory = 8;
constexpr APIRET errorInvalidParameter = 87;
constexpr APIRET errorInvalidAddress = 487;

struct Block {
  void *memory;  // nullptr when the slot is free
  ULONG size;
};
constexpr int maxBlocks = 8;
Block blocks[maxBlocks];

bool clipboardOpen = false;
QByteArray lastRead;  // the copy that WinQueryClipbrdData answers
QString lastSetText;  // what the layer last put there, and the bytes it came from
QByteArray lastSetBytes;

Block *findBlock(const void *memory) {
  for (Block &b : blocks) {
    if (b.memory != nullptr && b.memory == memory) return &b;
  }
  return nullptr;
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

APIRET DosFreeMem(PVOID memory) {
  Block *b = findBlock(memory);
  if (b == nullptr) return errorInvalidAddress;
  std::free(b->memory);
  *b = Block{};
  return NO_ERROR;
}

BOOL WinOpenClipbrd(HAB) {
  if (QGuiApplication::clipboard() == nullptr) return FALSE;
  clipboardOpen = true;
  return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
  if (!clipboardOpen) return FALSE;
  clipboardOpen = false;
  return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
  if (!clipboardOpen) return FALSE;
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return TRUE;
}

// Takes the text out of a block of DosAllocSharedMem; on success the block is the layer's,
// which frees it once the text is on the system clipboard.
BOOL WinSetClipbrdData(HAB, ULONG data, ULONG format, ULONG formatInfo) {
  auto *memory = reinterpret_cast<const char *>(static_cast<uintptr_t>(data));
  Block *b = findBlock(memory);
  if (!clipboardOpen || format != CF_TEXT || formatInfo != CFI_POINTER || b == nullptr)
    return FALSE;
  const void *end = std::memchr(memory, '\0', b->size);
  const size_t length =
      end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - memory) : b->size;
  lastSetBytes = QByteArray(memory, static_cast<qsizetype>(length));
  lastSetText = pmTextFromBytes(memory, length);
  QGuiApplication::clipboard()->setText(lastSetText, QClipboard::Clipboard);
  DosFreeMem(b->memory);
  return TRUE;
}

ULONG WinQueryClipbrdData(HAB, ULONG format) {
  if (!clipboardOpen || format != CF_TEXT) return 0;
  const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
  if (text.isEmpty()) return 0;
  lastRead = text == lastSetText ? lastSetBytes : text.toUtf8();
  return static_cast<ULONG>(reinterpret_cast<uintptr_t>(lastRead.constData()));
}
