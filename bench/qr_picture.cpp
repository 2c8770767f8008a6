// Reads the QR codes of a picture file as File > Import > QR code from file does (the layer's
// loading, then the reader), and prints each code's text: a driver for measuring the time and
// the peak memory of one import, e.g. under /usr/bin/time -v. Exit status 1 when the picture
// is refused, 2 when no code is found.
#include <cstdio>

#include "pm/pm.h"
#include "qr/qr_code.h"

static QrText found[maxQrTexts];

int main(int argc, char **argv) {
  if (argc != 2) {
    fputs("usage: qr_picture PICTURE\n", stderr);
    return 2;
  }
  WinInitialize(0);
  PMGREYIMAGE picture{};
  if (!pmLoadImageFile(argv[1], &picture)) {
    fprintf(stderr, "qr_picture: %s refused\n", argv[1]);
    return 1;
  }
  const GreyImage grey{picture.bits, int32_t(picture.cx), int32_t(picture.cy), int32_t(picture.cx)};
  const int count = decodeQrCodes(grey, found, maxQrTexts);
  pmFreeGreyImage(&picture);
  for (int i = 0; i < count; i++) printf("%s\n", found[i].text);
  WinTerminate(1);
  return count > 0 ? 0 : 2;
}
