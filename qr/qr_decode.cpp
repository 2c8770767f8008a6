// Every QR code in a grey picture, through ZXing's reader.
#include "qr/qr_code.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Where a code lies, to put the codes in reading order and to know one found twice.
struct Box {
  int left, top, right, bottom;
};

struct Found {
  std::string text;
  Box box;
};

Box boxOf(const ZXing::Position &position) {
  Box box{position[0].x, position[0].y, position[0].x, position[0].y};
  for (const auto &p : position) {
    box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
    box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
  }
  return box;
}

bool overlap(const Box &a, const Box &b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The text as the code holds it: bytes as they are, which for a URI is its UTF-8. A code that
// names its character set (an ECI) is given in UTF-8 instead, converted from that set.
std::string textOf(const ZXing::Result &result) {
  if (result.hasECI()) return result.text();
  const ZXing::ByteArray &bytes = result.bytes();
  return std::string(bytes.begin(), bytes.end());
}

ZXing::DecodeHints hints() {
  ZXing::DecodeHints h;
  h.setFormats(ZXing::BarcodeFormat::QRCode);
  h.setTryHarder(true);
  h.setTryRotate(true);
  h.setTryDownscale(true);
  h.setMaxNumberOfSymbols(maxQrTexts);
  return h;
}

// Adds the codes read from one view of the picture, leaving out those already found there.
void read(const ZXing::ImageView &view, std::vector<Found> *found) {
  for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints())) {
    if (!result.isValid()) continue;
    Found code{textOf(result), boxOf(result.position())};
    const bool known = std::any_of(found->begin(), found->end(), [&](const Found &f) {
      return f.text == code.text && overlap(f.box, code.box);
    });
    if (!known) found->push_back(std::move(code));
  }
}

// Rows of codes top to bottom, each row left to right: a code belongs to the row of the
// topmost code not yet placed when its middle lies within that code's height.
void sortInReadingOrder(std::vector<Found> *found) {
  std::stable_sort(found->begin(), found->end(),
                   [](const Found &a, const Found &b) { return a.box.top < b.box.top; });
  for (auto row = found->begin(); row != found->end();) {
    const Box &first = row->box;
    auto end = std::find_if(row + 1, found->end(), [&](const Found &f) {
      return (f.box.top + f.box.bottom) / 2 > first.bottom;
    });
    std::stable_sort(row, end,
                     [](const Found &a, const Found &b) { return a.box.left < b.box.left; });
    row = end;
  }
}

}  // namespace

int decodeQrCodes(const GreyImage &image, QrText *found, int capacity) {
  // ZXing addresses pixels with int offsets: a picture must stay within their range.
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
      image.rowStride < image.width || capacity <= 0 || found == nullptr ||
      static_cast<int64_t>(image.rowStride) * image.height > INT32_MAX)
    return 0;
  // ZXing reports a broken picture, or memory running out, by throwing; this is the program's
  // one place where an exception may pass, and it goes no further than here.
  try {
    std::vector<Found> codes;
    const ZXing::ImageView view(image.pixels, image.width, image.height, ZXing::ImageFormat::Lum,
                                image.rowStride);
    read(view, &codes);
    // Light modules on dark (a code shown in a dark theme): the reader looks for dark on
    // light only, so it gets the picture once more in negative.
    std::vector<uint8_t> negative(static_cast<size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; y++) {
      const uint8_t *row = image.pixels + static_cast<size_t>(y) * image.rowStride;
      uint8_t *out = negative.data() + static_cast<size_t>(y) * image.width;
      for (int x = 0; x < image.width; x++) out[x] = static_cast<uint8_t>(255 - row[x]);
    }
    read(ZXing::ImageView(negative.data(), image.width, image.height, ZXing::ImageFormat::Lum),
         &codes);
    sortInReadingOrder(&codes);

    int count = 0;
    for (const Found &code : codes) {
      if (count == capacity) break;
      if (code.text.size() >= static_cast<size_t>(qrTextSize)) continue;  // cannot happen
      QrText &out = found[count++];
      std::memcpy(out.text, code.text.data(), code.text.size());
      out.text[code.text.size()] = '\0';
      out.length = static_cast<int32_t>(code.text.size());
    }
    return count;
  } catch (...) {
    return 0;
  }
}
