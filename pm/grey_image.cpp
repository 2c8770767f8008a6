// Pictures as grey bytes for the QR reader: from files, the clipboard and the screens.
#include "pm/pm_qt.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstdlib>
#include <cstring>

namespace {

bool tooBig(QSize size) {
  return size.width() > 0 && size.height() > 0 &&
         static_cast<qint64>(size.width()) * size.height() > pmMaxImagePixels;
}

// Grey bytes of a picture laid over white, so that transparent pixels (a PNG's background,
// a screenshot's) read as the light paper the code was printed on.
BOOL toGrey(const QImage &picture, PMGREYIMAGE *image) {
  if (picture.isNull() || tooBig(picture.size())) return FALSE;
  QImage grey;
  if (picture.hasAlphaChannel()) {
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull()) return FALSE;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    grey = flat.convertToFormat(QImage::Format_Grayscale8);
  } else {
    grey = picture.convertToFormat(QImage::Format_Grayscale8);
  }
  if (grey.isNull()) return FALSE;
  const size_t width = static_cast<size_t>(grey.width());
  const size_t height = static_cast<size_t>(grey.height());
  auto *bits = static_cast<BYTE *>(std::malloc(width * height));
  if (bits == nullptr) return FALSE;
  for (size_t y = 0; y < height; y++)
    std::memcpy(bits + y * width, grey.constScanLine(static_cast<int>(y)), width);
  *image = PMGREYIMAGE{static_cast<LONG>(width), static_cast<LONG>(height), bits};
  return TRUE;
}

}  // namespace

BOOL pmLoadImageFile(PCSZ path, PMGREYIMAGE *image) {
  if (path == nullptr || image == nullptr) return FALSE;
  *image = PMGREYIMAGE{};
  QImageReader reader(QFile::decodeName(path));
  // The size from the header, before any pixel is read: a picture that would take more
  // memory than any screenshot is refused here, and the reader keeps its own limit besides.
  if (tooBig(reader.size())) return FALSE;
  reader.setAllocationLimit(static_cast<int>(pmMaxImagePixels * 4 / (1024 * 1024)));
  reader.setAutoTransform(true);  // a photo's orientation as its camera recorded it
  return toGrey(reader.read(), image);
}

BOOL pmQueryClipboardImage(HAB, PMGREYIMAGE *image) {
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
    if (toGrey(screen->grabWindow(0).toImage(), &images[count])) count++;
  }
  return count;
}

void pmFreeGreyImage(PMGREYIMAGE *image) {
  if (image == nullptr) return;
  std::free(image->bits);
  *image = PMGREYIMAGE{};
}
