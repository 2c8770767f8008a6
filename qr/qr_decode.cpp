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

// A picture wider or taller than this is first read scaled down to fit it: a full-HD
// screenshot as it is, a 4K one at half its size, where a code of 4 pixels a module still reads.
constexpr int maxScaledSide = 2048;
// The largest picture read whole after its scaled copy gave nothing: a 5K screen's.
constexpr int64_t maxWholePixels = 16LL * 1024 * 1024;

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

// Light modules on dark (a code shown in a dark theme): the reader looks for dark on light
// only, so it gets the picture once more in negative.
void readBothWays(const uint8_t *pixels, int width, int height, int rowStride,
                  std::vector<Found> *found) {
  read(ZXing::ImageView(pixels, width, height, ZXing::ImageFormat::Lum, rowStride), found);
  std::vector<uint8_t> negative(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++) {
    const uint8_t *row = pixels + static_cast<size_t>(y) * rowStride;
    uint8_t *out = negative.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; x++) out[x] = static_cast<uint8_t>(255 - row[x]);
  }
  read(ZXing::ImageView(negative.data(), width, height, ZXing::ImageFormat::Lum), found);
}

// The picture brought down by a whole factor, each pixel the mean of its square.
std::vector<uint8_t> scaledDown(const GreyImage &image, int factor, int *width, int *height) {
  *width = image.width / factor;
  *height = image.height / factor;
  std::vector<uint8_t> small(static_cast<size_t>(*width) * *height);
  std::vector<uint32_t> sums(static_cast<size_t>(*width));
  for (int y = 0; y < *height; y++) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int dy = 0; dy < factor; dy++) {
      const uint8_t *row = image.pixels + static_cast<size_t>(y * factor + dy) * image.rowStride;
      for (int x = 0; x < *width; x++)
        for (int dx = 0; dx < factor; dx++) sums[x] += row[x * factor + dx];
    }
    for (int x = 0; x < *width; x++)
      small[static_cast<size_t>(y) * *width + x] = static_cast<uint8_t>(sums[x] / (factor * factor));
  }
  return small;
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
    // The reader's time and memory grow with the pixels: a big picture is read smaller first,
    // and whole only when that finds nothing and it is small enough to be read whole quickly.
    const int factor = (std::max(image.width, image.height) + maxScaledSide - 1) / maxScaledSide;
    if (factor > 1 && std::min(image.width, image.height) >= factor) {
      int width = 0, height = 0;
      const std::vector<uint8_t> small = scaledDown(image, factor, &width, &height);
      readBothWays(small.data(), width, height, width, &codes);
    }
    if (codes.empty() && (factor == 1 || int64_t(image.width) * image.height <= maxWholePixels))
      readBothWays(image.pixels, image.width, image.height, image.rowStride, &codes);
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
