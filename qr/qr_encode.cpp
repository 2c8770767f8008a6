// The modules of a text's QR code, through ZXing's writer.
#include "qr/qr_code.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstring>
#include <string>

namespace {

// The writer's error correction scale runs 0..8 over the four levels, two steps a level.
constexpr int levelM = 4;
constexpr int levelL = 2;

bool isAscii(const std::string &text) {
  for (const unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF): the writer reads its text as UTF-8 and would garble anything else.
bool isUtf8(const std::string &text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int more = 0;
    uint32_t value = 0, least = 0;
    if (c < 0x80) {
      i++;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, value = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, value = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, value = c & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (i + more >= text.size()) return false;
    for (int k = 1; k <= more; k++) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = value << 6 | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// ZXing reports a text too long for any code by throwing; this is the program's one place
// where an exception may pass, and it goes no further than here.
bool encodeAt(const std::string &text, int level, QrMatrix *matrix) {
  try {
    ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
    writer.setEccLevel(level).setMargin(0);
    // Without a named character set the writer stores Latin-1 letters as Latin-1 bytes; a
    // reader would hand them back as such. UTF-8 with its ECI keeps them UTF-8 throughout,
    // and a plain ASCII text (every URI) stays free of the ECI that some readers trip over.
    if (!isAscii(text)) writer.setEncoding(ZXing::CharacterSet::UTF8);
    const ZXing::BitMatrix bits = writer.encode(text, 0, 0);
    const int size = bits.width();
    if (size != bits.height() || size < 21 || size > maxQrModules) return false;
    matrix->size = size;
    for (int y = 0; y < size; y++)
      for (int x = 0; x < size; x++) matrix->dark[y * size + x] = bits.get(x, y) ? 1 : 0;
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool encodeQrCode(const char *text, QrMatrix *matrix) {
  if (text == nullptr || matrix == nullptr) return false;
  const size_t length = std::strlen(text);
  if (length > 7089) return false;  // more than any code holds: spare the writer the work
  const std::string bytes(text, length);
  if (!isUtf8(bytes)) return false;
  return encodeAt(bytes, levelM, matrix) || encodeAt(bytes, levelL, matrix);
}
