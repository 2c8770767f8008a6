// Reading a QR code off a full-HD screenshot: one otpauth code at 4 pixels a module among
// lines of text-like strokes, window bars and a photo-like gradient; and the same screen
// without a code, where the reader searches everything before it gives up. The same for a
// big phone photo, which the reader takes scaled down.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "qr/qr_code.h"

namespace {

constexpr int width = 1920, height = 1080;
const char uri[] =
    "otpauth://totp/ACME%3AWidgets:alice%40example.com?secret=JBSWY3DPEHPK3PXP&"
    "issuer=ACME%3AWidgets&algorithm=SHA1&digits=6&period=30";

struct Random {  // xorshift: the same screen on every run
  uint32_t state = 2463534242u;
  uint32_t next(uint32_t below) {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state % below;
  }
};

void fill(std::vector<uint8_t> &p, int x, int y, int w, int h, uint8_t grey) {
  for (int row = y; row < y + h && row < height; row++)
    for (int col = x; col < x + w && col < width; col++) p[row * width + col] = grey;
}

// A desktop: a grey-blue gradient, two windows with title bars and lines of words (strokes
// one or two pixels wide, the height of 11 px text), and the code in the second window.
std::vector<uint8_t> screenshot(bool withCode) {
  std::vector<uint8_t> p(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++)
      p[y * width + x] = static_cast<uint8_t>(90 + (x + y) * 60 / (width + height));
  Random random;
  const int windows[][4] = {{60, 40, 1000, 980}, {1000, 120, 860, 820}};
  for (const auto &w : windows) {
    fill(p, w[0], w[1], w[2], w[3], 246);
    fill(p, w[0], w[1], w[2], 28, 60);  // title bar
    for (int line = w[1] + 44; line + 12 < w[1] + w[3]; line += 18) {
      int x = w[0] + 12;
      while (x < w[0] + w[2] - 60) {
        const int letters = 2 + static_cast<int>(random.next(9));
        for (int l = 0; l < letters; l++, x += 7) {
          const int stroke = 1 + static_cast<int>(random.next(2));
          const int tall = random.next(3) == 0 ? 11 : 7;
          fill(p, x, line + 11 - tall, stroke, tall, 30);
          if (random.next(2)) fill(p, x, line + 4 + static_cast<int>(random.next(6)), 5, 1, 30);
        }
        x += 6;
      }
    }
  }
  if (withCode) {
    static QrMatrix matrix;
    encodeQrCode(uri, &matrix);
    const int left = 1300, top = 380, module = 4;
    fill(p, left - 4 * module, top - 4 * module, (matrix.size + 8) * module,
         (matrix.size + 8) * module, 255);
    for (int y = 0; y < matrix.size; y++)
      for (int x = 0; x < matrix.size; x++)
        if (matrix.dark[y * matrix.size + x])
          fill(p, left + x * module, top + y * module, module, module, 0);
  }
  return p;
}

// Reads the picture again and again; it must give its one code, or none when it has none.
void decodePicture(benchmark::State &state, const std::vector<uint8_t> &pixels, int w, int h,
                   bool withCode) {
  static QrText found[maxQrTexts];
  const GreyImage image{pixels.data(), w, h, w};
  for (auto _ : state) {
    const int count = decodeQrCodes(image, found, maxQrTexts);
    benchmark::DoNotOptimize(count);
    if (count != (withCode ? 1 : 0)) {
      state.SkipWithError("the picture did not read as made");
      break;
    }
  }
}

void decodeScreen(benchmark::State &state, bool withCode) {
  decodePicture(state, screenshot(withCode), width, height, withCode);
}

// A phone photo of 48 megapixels (8000 x 6000) with a code of 16 pixels a module on a sheet of
// paper in it, and the same photo without the code. Goal: at most 200 ms either way, read
// scaled down (read whole, it took about 600 ms and four times the memory).
std::vector<uint8_t> photo(bool withCode, int w, int h) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[size_t(y) * w + x] = static_cast<uint8_t>(70 + (x + 2 * y) % 97);
  const int sheet = 2400, left = 3000, top = 1800, module = 16;
  for (int y = top; y < top + sheet; y++)
    for (int x = left; x < left + sheet; x++) p[size_t(y) * w + x] = 235;
  if (withCode) {
    static QrMatrix matrix;
    encodeQrCode(uri, &matrix);
    for (int y = 0; y < matrix.size * module; y++)
      for (int x = 0; x < matrix.size * module; x++)
        if (matrix.dark[(y / module) * matrix.size + x / module])
          p[size_t(top + 400 + y) * w + left + 400 + x] = 20;
  }
  return p;
}

void decodePhoto(benchmark::State &state, bool withCode) {
  constexpr int w = 8000, h = 6000;
  decodePicture(state, photo(withCode, w, h), w, h, withCode);
}

void BM_DecodeScreenshotWithCode(benchmark::State &state) { decodeScreen(state, true); }
void BM_DecodeScreenshotWithoutCode(benchmark::State &state) { decodeScreen(state, false); }

BENCHMARK(BM_DecodeScreenshotWithCode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeScreenshotWithoutCode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodePhotoWithCode(benchmark::State &state) { decodePhoto(state, true); }
void BM_DecodePhotoWithoutCode(benchmark::State &state) { decodePhoto(state, false); }
BENCHMARK(BM_DecodePhotoWithCode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodePhotoWithoutCode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
