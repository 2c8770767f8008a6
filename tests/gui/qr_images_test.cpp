// QR codes in pictures: qrencode's PNGs of hard otpauth URIs read back byte for byte through
// pmLoadImageFile and decodeQrCodes, also turned, skewed, small, negative, as JPEG, several in
// one picture and from the clipboard; pictures without a code, files that are no picture; and
// encodeQrCode's codes read back.
#include "gui/support/gui_test_main.h"
#include "gui/support/qr_pictures.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QClipboard>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>

#include <cstring>
#include <string>

namespace {

// Texts a reader or a writer could get wrong: escapes that must stay escapes, "+" and "%20"
// for spaces, a padded lower-case secret, the less common parameters, and a long migration URI.
const std::string hardUris[] = {
    "otpauth://totp/ACME%3AWidgets:alice%40example.com?secret=jbswy3dpehpk3pxp====&"
    "issuer=ACME%3AWidgets",
    "otpauth://totp/Big+Bank:john%20doe+jr?secret=GEZDGNBVGY3TQOJQ&issuer=Big%20Bank&"
    "algorithm=SHA512&digits=8&period=60",
    "otpauth-migration://offline?data=" +
        std::string("CjEKCkhlbGxvId6tvu8SGEV4YW1wbGU6YWxpY2VAZ29vZ2xlLmNvbRoHRXhhbXBsZSABKAEwAhABGA"
                    "EgAA%3D%3D")
            .append(std::string(900, 'Q')),
};

std::string migrationOfLength(size_t length) {
  std::string uri = "otpauth-migration://offline?data=";
  while (uri.size() < length) uri += "Cj0KFD%2Bx";
  uri.resize(length);
  return uri;
}

class QrImagesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  void TearDown() override { pmFreeGreyImage(&image); }

  QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

  // The codes in a picture file, read as the program reads one.
  std::vector<std::string> codesInFile(const QString &file) {
    pmFreeGreyImage(&image);
    if (!pmLoadImageFile(QFile::encodeName(file).constData(), &image)) {
      ADD_FAILURE() << "pmLoadImageFile refused " << file.toStdString();
      return {};
    }
    EXPECT_NE(image.bits, nullptr);
    return gui::readCodes(image.bits, static_cast<int>(image.cx), static_cast<int>(image.cy),
                          static_cast<int>(image.cx));
  }

  // qrencode's picture of text, as a QImage.
  QImage encoded(const std::string &text, int pixels, int margin = 4) {
    const QString file = path("code.png");
    if (!gui::qrencode(file, text, pixels, margin)) return {};
    return QImage(file);
  }

  QTemporaryDir dir;
  PMGREYIMAGE image{};
};

using Texts = std::vector<std::string>;

TEST_F(QrImagesTest, QrencodePicturesOfHardUrisGiveExactlyTheirText) {
  struct Size {
    int pixels, margin;
  };
  // Screenshot-like, the smallest (one and two pixels a module) and a narrow quiet zone.
  const Size sizes[] = {{4, 4}, {2, 4}, {1, 4}, {6, 2}};
  for (const std::string &uri : hardUris) {
    for (const Size &s : sizes) {
      SCOPED_TRACE(uri.substr(0, 40) + " at " + std::to_string(s.pixels) + " px a module");
      ASSERT_TRUE(gui::qrencode(path("uri.png"), uri, s.pixels, s.margin));
      EXPECT_EQ(codesInFile(path("uri.png")), Texts{uri});
    }
  }
}

// qrencode's transparent background: its colour channels are black, so a reader that dropped
// the transparency would see black on black.
TEST_F(QrImagesTest, TransparentPixelsCountAsWhite) {
  ASSERT_TRUE(gui::qrencode(path("clear.png"), hardUris[1], 4, 4, {"--background=00000000"}));
  ASSERT_TRUE(QImage(path("clear.png")).hasAlphaChannel());
  EXPECT_EQ(codesInFile(path("clear.png")), Texts{hardUris[1]});
}

TEST_F(QrImagesTest, TurnedSkewedAndNegativePicturesRead) {
  const QImage code = encoded(hardUris[0], 4);
  ASSERT_FALSE(code.isNull());
  struct Case {
    const char *name;
    QTransform transform;
  };
  const Case cases[] = {
      {"a quarter turn", QTransform().rotate(90)},
      {"half a turn", QTransform().rotate(180)},
      {"15 degrees", QTransform().rotate(15)},
      {"skewed by 15 degrees", QTransform().shear(0.27, 0)},
      {"seen at an angle", QTransform().rotate(50, Qt::YAxis)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QImage turned(code.width() * 2, code.height() * 2, QImage::Format_RGB32);
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(turned.width() / 2, turned.height() / 2);
    painter.setTransform(c.transform, true);
    painter.drawImage(-code.width() / 2, -code.height() / 2, code);
    painter.end();
    EXPECT_EQ(gui::readCodes(turned), Texts{hardUris[0]});
  }
  // Light modules on dark, as a dark theme shows a code.
  QImage negative = code.convertToFormat(QImage::Format_RGB32);
  negative.invertPixels();
  EXPECT_EQ(gui::readCodes(negative), Texts{hardUris[0]});
}

// Three codes, two side by side (the right one set a little higher) and one below: all three,
// in reading order.
TEST_F(QrImagesTest, EveryCodeOfAPictureReadsInReadingOrder) {
  const QImage first = encoded(hardUris[0], 3);
  const QImage second = encoded(hardUris[1], 3);
  const QImage third = encoded("otpauth://totp/Third?secret=MFRGGZDFMZTWQ2LK", 3);
  ASSERT_FALSE(first.isNull() || second.isNull() || third.isNull());
  QImage sheet(first.width() + second.width() + 60, 2 * first.height() + 80, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  painter.drawImage(10, 30, first);
  painter.drawImage(first.width() + 50, 10, second);
  painter.drawImage(10, first.height() + 60, third);
  painter.end();
  EXPECT_EQ(gui::readCodes(sheet),
            (Texts{hardUris[0], hardUris[1], "otpauth://totp/Third?secret=MFRGGZDFMZTWQ2LK"}));
}

TEST_F(QrImagesTest, PicturesWithoutACodeGiveNone) {
  // White, and text with lines and boxes around it: finder-like shapes, but no code.
  QImage page(640, 480, QImage::Format_RGB32);
  page.fill(Qt::white);
  EXPECT_TRUE(gui::readCodes(page).empty());
  QPainter painter(&page);
  painter.setPen(Qt::black);
  for (int y = 20; y < 460; y += 24)
    painter.drawText(10, y, "otpauth://totp/ACME?secret=JBSWY3DP ■ □ ▣");
  for (int i = 0; i < 12; i++)
    painter.fillRect(400 + (i % 4) * 50, 40 + (i / 4) * 50, 21, 21, Qt::black);
  painter.end();
  EXPECT_TRUE(gui::readCodes(page).empty());
}

TEST_F(QrImagesTest, AJpegOfACodeReads) {
  const QImage code = encoded(hardUris[1], 4);
  ASSERT_TRUE(code.convertToFormat(QImage::Format_RGB32).save(path("code.jpg"), "JPEG", 60));
  EXPECT_EQ(codesInFile(path("code.jpg")), Texts{hardUris[1]});
}

TEST_F(QrImagesTest, FilesThatAreNoPictureAreRefusedAndLeaveAnEmptyImage) {
  QFile text(path("notes.png"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("otpauth://totp/ACME?secret=JBSWY3DP\n");
  text.close();
  QFile cut(path("cut.png"));  // a PNG's first bytes only
  {
    ASSERT_TRUE(gui::qrencode(path("whole.png"), hardUris[0], 4, 4));
    QFile whole(path("whole.png"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(60));
    cut.close();
  }
  // Bigger than the program takes: 8200 x 8200 grey pixels, 67 MB that Qt would read.
  QImage huge(8200, 8200, QImage::Format_Grayscale8);
  huge.fill(255);
  ASSERT_TRUE(huge.save(path("huge.png"), "PNG", 0));
  huge = QImage();

  for (const char *name : {"notes.png", "cut.png", "missing.png", "huge.png", ""}) {
    SCOPED_TRACE(name);
    image = PMGREYIMAGE{1, 1, nullptr};
    EXPECT_FALSE(pmLoadImageFile(QFile::encodeName(path(name)).constData(), &image));
    EXPECT_EQ(pmLastImageTooBig(), std::string(name) == "huge.png");
    EXPECT_EQ(image.bits, nullptr);
    EXPECT_EQ(image.cx, 0);
    EXPECT_EQ(image.cy, 0);
  }
  EXPECT_FALSE(pmLoadImageFile(nullptr, &image));
}

// A 48-megapixel phone photo: more than the toolkit reads by default, less than the cap.
TEST_F(QrImagesTest, APhonePhotoOf48MegapixelsLoads) {
  QImage photo(8000, 6000, QImage::Format_Grayscale8);
  photo.fill(255);
  ASSERT_TRUE(photo.save(path("photo.jpg"), "JPEG", 50));
  photo = QImage();
  ASSERT_TRUE(pmLoadImageFile(QFile::encodeName(path("photo.jpg")).constData(), &image));
  EXPECT_EQ(image.cx, 8000);
  EXPECT_EQ(image.cy, 6000);
  EXPECT_GT(image.bits[8000L * 6000 - 1], 250);
}

// Big pictures with a code somewhere in them: those within the limits still give the code
// (read scaled down, or at half size while decoding); those beyond them are refused for their
// size before any pixel is read, which a message then says.
TEST_F(QrImagesTest, BigPicturesReadWithinTheLimitsAndAreRefusedBeyond) {
  const QImage code = encoded(hardUris[1], 12);
  ASSERT_FALSE(code.isNull());
  const struct {
    const char *name;
    int width, height;
    QImage::Format format;
    const char *type;
    bool reads;
    int widthRead;  // the loaded picture's width, when it reads
  } cases[] = {
      {"grey.png", 7000, 7000, QImage::Format_Grayscale8, "PNG", true, 7000},
      {"colour.jpg", 8000, 6000, QImage::Format_RGB32, "JPEG", true, 4000},
      {"colour.png", 6000, 6000, QImage::Format_RGB32, "PNG", false, 0},
      {"over.png", 8192, 8192, QImage::Format_Grayscale8, "PNG", false, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    {
      QImage picture(c.width, c.height, c.format);
      picture.fill(QColor(200, 220, 240));
      QPainter painter(&picture);
      painter.drawImage(c.width / 3, c.height / 2, code);
      painter.end();
      ASSERT_TRUE(picture.save(path(c.name), c.type, c.type[0] == 'J' ? 90 : -1));
    }
    pmFreeGreyImage(&image);
    const BOOL loaded = pmLoadImageFile(QFile::encodeName(path(c.name)).constData(), &image);
    EXPECT_EQ(c.reads, loaded == TRUE);
    EXPECT_EQ(!c.reads, pmLastImageTooBig() == TRUE);
    if (!c.reads) continue;
    EXPECT_EQ(c.widthRead, image.cx);
    EXPECT_EQ(gui::readCodes(image.bits, int(image.cx), int(image.cy), int(image.cx)),
              Texts{hardUris[1]});
  }
}

TEST_F(QrImagesTest, TheClipboardsPictureReadsAndTextIsNoPicture) {
  QClipboard *clipboard = QApplication::clipboard();
  const QImage code = encoded(hardUris[2], 3);
  clipboard->setImage(code);
  ASSERT_TRUE(pmQueryClipboardImage(1, &image));
  EXPECT_EQ(gui::readCodes(image.bits, static_cast<int>(image.cx), static_cast<int>(image.cy),
                           static_cast<int>(image.cx)),
            Texts{hardUris[2]});
  pmFreeGreyImage(&image);

  clipboard->setText(QString::fromStdString(hardUris[0]));
  image = PMGREYIMAGE{1, 1, nullptr};
  EXPECT_FALSE(pmQueryClipboardImage(1, &image));
  EXPECT_EQ(image.bits, nullptr);
}

// A code that names a character set other than UTF-8 (an ECI, here Windows-1252): its text in
// UTF-8, and room for every byte becoming three ("€").
TEST(QrDecodeTest, ACodeThatNamesItsCharacterSetGivesUtf8) {
  struct Case {
    std::string utf8;
    ZXing::CharacterSet set;
  };
  std::string euros;
  for (int i = 0; i < 2900; i++) euros += "€";
  const Case cases[] = {
      {"Grüße aus Zürich, 5 €", ZXing::CharacterSet::Cp1252},
      {euros, ZXing::CharacterSet::Cp1252},
      {"Ελληνικά", ZXing::CharacterSet::ISO8859_7},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.utf8.substr(0, 30));
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setEncoding(c.set)
                                      .setEccLevel(1)
                                      .setMargin(0)
                                      .encode(c.utf8, 0, 0);
    static QrMatrix matrix;
    matrix.size = bits.width();
    ASSERT_LE(matrix.size, maxQrModules);
    for (int y = 0; y < matrix.size; y++)
      for (int x = 0; x < matrix.size; x++) matrix.dark[y * matrix.size + x] = bits.get(x, y);
    EXPECT_EQ(gui::readCodes(gui::drawCode(matrix, 3)), Texts{c.utf8});
  }
}

// Pictures that the reader could only misread or read past: refused before any pixel is read
// (the buffer here holds a few bytes only).
TEST(QrDecodeTest, PicturesBeyondTheReadersReachAreRefused) {
  static const uint8_t few[16] = {};
  static QrText found[maxQrTexts];
  const GreyImage refused[] = {
      {few, 50000, 50000, 50000},  // 2.5 GB: past the reader's int offsets
      {few, 46341, 46341, 46341},  // just past them
      {few, 100, 100, 50},         // rows overlapping
      {nullptr, 100, 100, 100},   {few, 0, 100, 100},
  };
  for (const GreyImage &image : refused) {
    SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
    EXPECT_EQ(decodeQrCodes(image, found, maxQrTexts), 0);
  }
}

// ---- encodeQrCode ----------------------------------------------------------------------

TEST(QrEncodeTest, CodesReadBackAsTheirText) {
  const std::string texts[] = {
      hardUris[0],
      hardUris[1],
      "otpauth://totp/Z%C3%BCrich?secret=JBSWY3DP&issuer=Z%C3%BCrich",
      "Zürich ключ 東京 ✓",  // UTF-8 beyond Latin-1, and Latin-1 letters that must stay UTF-8
      "Müller",
      migrationOfLength(2300),  // the most that level M holds in one code is 2331 bytes
      migrationOfLength(2953),  // the most any code holds, at level L
  };
  static QrMatrix matrix;
  for (const std::string &text : texts) {
    SCOPED_TRACE(text.substr(0, 40) + ", " + std::to_string(text.size()) + " bytes");
    std::memset(&matrix, 0, sizeof matrix);
    ASSERT_TRUE(encodeQrCode(text.c_str(), &matrix));
    EXPECT_EQ((matrix.size - 17) % 4, 0) << "not a QR code's size: " << matrix.size;
    EXPECT_EQ(gui::readCodes(gui::drawCode(matrix, matrix.size > 100 ? 3 : 4)), Texts{text});
  }
}

// Level M where it fits: a hundred letters take version 6 (41 modules) at M, 5 at L.
TEST(QrEncodeTest, LevelMWhereItFitsAndLWhereOnlyThatFits) {
  static QrMatrix matrix;
  ASSERT_TRUE(encodeQrCode(std::string(100, 'a').c_str(), &matrix));
  EXPECT_EQ(matrix.size, 41);
  ASSERT_TRUE(encodeQrCode(migrationOfLength(2953).c_str(), &matrix));
  EXPECT_EQ(matrix.size, 177);
}

TEST(QrEncodeTest, TextsThatFitNoCodeOrAreNoUtf8AreRefused) {
  static QrMatrix matrix;
  const std::string refused[] = {
      migrationOfLength(2954),
      std::string(7100, '7'),
      std::string(100000, 'a'),
      "caf\xE9",       // Latin-1, not UTF-8
      "\xC0\xAF",      // overlong
      "\xED\xA0\x80",  // a surrogate
      "ab\xE2\x82",    // cut in the middle of a character
  };
  for (const std::string &text : refused) {
    SCOPED_TRACE(std::to_string(text.size()) + " bytes");
    matrix.size = -1;
    EXPECT_FALSE(encodeQrCode(text.c_str(), &matrix));
    EXPECT_EQ(matrix.size, -1);
  }
  EXPECT_FALSE(encodeQrCode(nullptr, &matrix));
}

}  // namespace
