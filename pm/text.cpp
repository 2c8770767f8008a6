// The program's texts are 8-bit bytes of unknown encoding (names come from a hand-edited
// file). Valid UTF-8 shows as UTF-8; anything else shows as Latin-1, where every byte is one
// character, so nothing is lost and reading back unchanged gives the bytes that were set.
#include "pm/pm_qt.h"

#include <cstring>

namespace {

// Length of the UTF-8 sequence that starts at bytes[0], or 0 when it is not well formed
// (overlong forms, surrogates and values above U+10FFFF are refused, as RFC 3629 says).
size_t sequenceLength(const unsigned char *bytes, size_t available) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t value;
  uint32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
    smallest = 0x10000;
  } else {
    return 0;
  }
  if (length > available) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

bool pmIsUtf8(const char *bytes, size_t length) {
  const auto *p = reinterpret_cast<const unsigned char *>(bytes);
  size_t at = 0;
  while (at < length) {
    const size_t step = sequenceLength(p + at, length - at);
    if (step == 0) return false;
    at += step;
  }
  return true;
}

QString pmTextFromBytes(const char *bytes, size_t length) {
  if (pmIsUtf8(bytes, length)) return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
  return QString::fromLatin1(bytes, static_cast<qsizetype>(length));
}

QString pmTextFromBytes(PCSZ text) {
  if (text == nullptr) return QString();
  return pmTextFromBytes(text, std::strlen(text));
}

LONG pmCopyOut(const QByteArray &bytes, LONG bufferSize, PCH buffer) {
  if (buffer == nullptr || bufferSize <= 0) return 0;
  size_t length = static_cast<size_t>(bytes.size());
  const size_t room = static_cast<size_t>(bufferSize) - 1;
  if (length > room) {
    length = room;
    // Back off to the start of a sequence so that a cut UTF-8 text stays valid UTF-8.
    if (pmIsUtf8(bytes.constData(), static_cast<size_t>(bytes.size()))) {
      while (length > 0 &&
             (static_cast<unsigned char>(bytes[static_cast<qsizetype>(length)]) & 0xC0) == 0x80)
        --length;
    }
  }
  std::memcpy(buffer, bytes.constData(), length);
  buffer[length] = '\0';
  return static_cast<LONG>(length);
}

QString pmMnemonicText(const QString &text) {
  QString shown;
  shown.reserve(text.size() + 2);
  for (const QChar c : text) {
    if (c == QLatin1Char('&'))
      shown += QLatin1String("&&");
    else if (c == QLatin1Char('~'))
      shown += QLatin1Char('&');
    else
      shown += c;
  }
  return shown;
}

void pmRememberText(PmWindow *window, PCSZ text, const QString &shown) {
  window->textBytes = QByteArray(text != nullptr ? text : "");
  window->textShown = shown;
}

QByteArray pmBytesOf(const PmWindow *window, const QString &current) {
  if (current == window->textShown) return window->textBytes;
  return current.toUtf8();
}
