#pragma once
// Pictures of QR codes for the tests: qrencode's PNGs, codes drawn from a QrMatrix, and the
// reading of a picture through decodeQrCodes.
#include "qr/qr_code.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace gui {

// Writes text's code as a PNG with qrencode: pixels a module, margin modules of quiet zone,
// extra options as qrencode takes them. False (and a test failure) when qrencode failed.
inline bool qrencode(const QString &path, const std::string &text, int pixels, int margin,
                     const QStringList &extra = {}) {
  QProcess process;
  QStringList arguments{"-o", path, "-s", QString::number(pixels), "-m", QString::number(margin)};
  arguments << extra << "--" << QString::fromStdString(text);
  process.start("qrencode", arguments);
  if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << "qrencode failed (tools/deps.sh installs it): "
                  << process.readAllStandardError().toStdString();
    return false;
  }
  return true;
}

// The texts of every code that decodeQrCodes finds in a grey picture.
inline std::vector<std::string> readCodes(const uint8_t *pixels, int width, int height,
                                          int rowStride) {
  static QrText found[maxQrTexts];
  const int count = decodeQrCodes(GreyImage{pixels, width, height, rowStride}, found, maxQrTexts);
  std::vector<std::string> texts;
  for (int i = 0; i < count; i++) {
    EXPECT_EQ(found[i].text[found[i].length], '\0');
    texts.emplace_back(found[i].text, static_cast<size_t>(found[i].length));
  }
  return texts;
}

inline std::vector<std::string> readCodes(const QImage &picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  return readCodes(grey.constBits(), grey.width(), grey.height(),
                   static_cast<int>(grey.bytesPerLine()));
}

// A code drawn as the code window draws it: black modules on white, pixels a module, and
// the four modules of quiet zone that readers expect.
inline QImage drawCode(const QrMatrix &matrix, int pixels) {
  const int side = (matrix.size + 8) * pixels;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < matrix.size; y++)
    for (int x = 0; x < matrix.size; x++)
      if (matrix.dark[y * matrix.size + x])
        for (int dy = 0; dy < pixels; dy++)
          for (int dx = 0; dx < pixels; dx++)
            image.setPixel((x + 4) * pixels + dx, (y + 4) * pixels + dy, 0);
  return image;
}

}  // namespace gui
