// Pictures as grey bytes for the QR reader: from files, the clipboard and the screens. A big
// picture costs its pixels in the reader's own format (four bytes each in colour) and then one
// byte each in grey: both are bounded so that an import stays well within 256 MB.
#include "pm/pm_qt.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <cstring>

namespace {

// The most the decoded picture may take in the reader's format: a colour picture of more than
// 32 megapixels is read at half its size where the format can do so while decoding (JPEG), and
// refused otherwise.
constexpr qint64 maxDecodedBytes = 128000000;

bool lastTooBig = false;  // why the last picture was refused

bool tooBig(QSize size) {
  return size.width() > 0 && size.height() > 0 &&
         static_cast<qint64>(size.width()) * size.height() > pmMaxImagePixels;
}

qint64 decodedBytes(QSize size, QImage::Format format) {
  const int depth = format != QImage::Format_Invalid ? QImage::toPixelFormat(format).bitsPerPixel() : 32;
  return static_cast<qint64>(size.width()) * size.height() * std::max(depth, 8) / 8;
}

// One row's grey bytes, laid over white so that transparent pixels (a PNG's background, a
// screenshot's) read as the light paper the code was printed on. A row at a time: a copy of
// the whole picture in another format would cost as much again.
void greyRow(const QImage &picture, int y, BYTE *out) {
  const QImage row =
      QImage(picture.constScanLine(y), picture.width(), 1, picture.bytesPerLine(), picture.format())
          .convertToFormat(QImage::Format_ARGB32);
  const auto *pixels = reinterpret_cast<const QRgb *>(row.constBits());
  for (int x = 0; x < picture.width(); x++) {
    const int alpha = qAlpha(pixels[x]);
    out[x] = static_cast<BYTE>((qGray(pixels[x]) * alpha + 255 * (255 - alpha) + 127) / 255);
  }
}

BOOL toGrey(const QImage &picture, PMGREYIMAGE *image) {
  if (tooBig(picture.size())) lastTooBig = true;
  if (picture.isNull() || lastTooBig) return FALSE;
  const size_t width = static_cast<size_t>(picture.width());
  const size_t height = static_cast<size_t>(picture.height());
  auto *bits = static_cast<BYTE *>(std::malloc(width * height));
  if (bits == nullptr) return FALSE;
  for (size_t y = 0; y < height; y++) greyRow(picture, static_cast<int>(y), bits + y * width);
  *image = PMGREYIMAGE{static_cast<LONG>(width), static_cast<LONG>(height), bits};
  return TRUE;
}

}  // namespace

BOOL pmLastImageTooBig() { return lastTooBig ? TRUE : FALSE; }

BOOL pmLoadImageFile(PCSZ path, PMGREYIMAGE *image) {
  lastTooBig = false;
  if (path == nullptr || image == nullptr) return FALSE;
  *image = PMGREYIMAGE{};
  QImageReader reader(QFile::decodeName(path));
  reader.setAutoTransform(true);  // a photo's orientation as its camera recorded it
  // The size and format from the header, before any pixel is read.
  QSize size = reader.size();
  if (tooBig(size)) {
    lastTooBig = true;
    return FALSE;
  }
  if (size.isValid() && decodedBytes(size, reader.imageFormat()) > maxDecodedBytes) {
    // libjpeg scales while it decodes: the full picture is never in memory.
    if (reader.format() != "jpeg") {
      lastTooBig = true;
      return FALSE;
    }
    while (decodedBytes(size, reader.imageFormat()) > maxDecodedBytes) size /= 2;
    reader.setScaledSize(size);
  }
  // The reader's own limit, for a header that told no size; it counts four bytes a pixel
  // whatever the format, so it is set for the largest picture taken.
  reader.setAllocationLimit(static_cast<int>(qint64(pmMaxImagePixels) * 4 / (1024 * 1024)) + 1);
  return toGrey(reader.read(), image);
}

BOOL pmQueryClipboardImage(HAB, PMGREYIMAGE *image) {
  lastTooBig = false;
  if (image == nullptr) return FALSE;
  *image = PMGREYIMAGE{};
  const QClipboard *clipboard = QGuiApplication::clipboard();
  const QMimeData *data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (data == nullptr || !data->hasImage()) return FALSE;
  return toGrey(qvariant_cast<QImage>(data->imageData()), image);
}

LONG pmGrabScreens(PMGREYIMAGE *images, LONG capacity) {
  if (images == nullptr || capacity < 1) return -1;
  // A Wayland compositor hands no client the screen's pixels: the attempt would give black
  // pictures or a warning, never a code.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return 0;
  const QList<QScreen *> screens = QGuiApplication::screens();
  LONG count = 0;
  for (QScreen *screen : screens) {
    if (count == capacity) break;
    images[count] = PMGREYIMAGE{};
    lastTooBig = false;
    if (toGrey(screen->grabWindow(0).toImage(), &images[count])) count++;
  }
  return count;
}

void pmFreeGreyImage(PMGREYIMAGE *image) {
  if (image == nullptr) return;
  std::free(image->bits);
  *image = PMGREYIMAGE{};
}
