#pragma once
// QR codes: every code found in a grey picture, and the modules of the code of a text. No
// window and no toolkit type here: the pictures come from pm/, the modules go to a window.
#include <cstdint>

// A grey picture: one byte a pixel (0 black .. 255 white), rows top to bottom.
struct GreyImage {
  const uint8_t *pixels;
  int32_t width, height;
  int32_t rowStride;  // bytes from one row to the next
};

constexpr int maxQrTexts = 16;
// A code holds at most 2953 bytes (or 7089 digits); bytes under a named single-byte character
// set can each become three bytes of UTF-8 ("€"), so the room is three times that and a NUL.
constexpr int qrTextSize = 3 * 2953 + 1;
struct QrText {
  char text[qrTextSize];  // the bytes as the code holds them, NUL-terminated too
  int32_t length;
};

// Every QR code found in the image, up to capacity, in reading order (rows of codes top to
// bottom, each row left to right); the number found. Pictures taken at an angle, rotated by
// quarter turns, small or inverted still read. A picture larger than 2048 pixels a side is
// read scaled down to that first, and whole only when that finds no code and it has at most
// 16 Mi pixels: time and memory stay those of a screenshot. A code in byte mode gives its bytes as they
// are (a URI's UTF-8); one that names its character set gives UTF-8. Never throws.
int decodeQrCodes(const GreyImage &image, QrText *found, int capacity);

constexpr int maxQrModules = 177;  // version 40
struct QrMatrix {
  int32_t size;
  uint8_t dark[maxQrModules * maxQrModules];  // size x size, row-major, 1 = dark, no quiet zone
};

// The QR code of text (UTF-8 bytes, NUL-terminated), error correction level M, or L when
// that is what fits; false when it fits no code (or the text is nullptr).
bool encodeQrCode(const char *text, QrMatrix *matrix);
