// The screens as pictures, under a real X server (Xvfb): a window draws a code as the code
// window does, one WinFillRect a dark module, and pmGrabScreens with decodeQrCodes finds its
// text on the screen.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"
#include "qr/qr_code.h"

#include <string>

namespace {

const char uri[] =
    "otpauth://totp/ACME%3AWidgets:alice%40example.com?secret=JBSWY3DPEHPK3PXP&"
    "issuer=ACME%3AWidgets&algorithm=SHA512&digits=8&period=60";
constexpr LONG modulePixels = 3;
QrMatrix shown;

// White, and the code's dark modules from the top left, four modules of quiet zone round it.
MRESULT codeProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  RECTL all;
  WinQueryWindowRect(hwnd, &all);
  const HPS ps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
  WinFillRect(ps, &all, CLR_WHITE);
  for (LONG y = 0; y < shown.size; y++)
    for (LONG x = 0; x < shown.size; x++) {
      if (!shown.dark[y * shown.size + x]) continue;
      const LONG left = (x + 4) * modulePixels, top = all.yTop - (y + 4) * modulePixels;
      const RECTL module{left, top - modulePixels, left + modulePixels, top};
      WinFillRect(ps, &module, CLR_BLACK);
    }
  WinEndPaint(ps);
  return nullptr;
}

TEST(ScreenGrabTest, ACodeOnTheScreenIsFound) {
  ASSERT_TRUE(QGuiApplication::platformName() == "xcb")
      << "run under Xvfb with QT_QPA_PLATFORM=xcb";
  ASSERT_TRUE(encodeQrCode(uri, &shown));
  ASSERT_TRUE(WinRegisterClass(1, "Test.Code", codeProc, CS_SIZEREDRAW, 0));
  ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = NULLHANDLE;
  const HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "Test.Code", "Code", 0, NULLHANDLE, 0, &client);
  ASSERT_NE(frame, NULLHANDLE);
  const LONG side = (shown.size + 8) * modulePixels + 40;
  WinSetWindowPos(frame, HWND_TOP, 200, 150, side, side,
                  SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ACTIVATE);
  QWidget *widget = pmWidgetOf(client);
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget->window()));

  // The X server shows the window a little after it is mapped: look until the code is there.
  std::vector<std::string> texts;
  ASSERT_TRUE(gui::waitFor([&] {
    PMGREYIMAGE screens[4]{};
    const LONG count = pmGrabScreens(screens, 4);
    texts.clear();
    for (LONG i = 0; i < count; i++) {
      static QrText found[maxQrTexts];
      const int n = decodeQrCodes(
          GreyImage{screens[i].bits, static_cast<int32_t>(screens[i].cx),
                    static_cast<int32_t>(screens[i].cy), static_cast<int32_t>(screens[i].cx)},
          found, maxQrTexts);
      for (int k = 0; k < n; k++) texts.emplace_back(found[k].text, found[k].length);
      pmFreeGreyImage(&screens[i]);
    }
    return !texts.empty();
  })) << "no code found on the screen";
  EXPECT_EQ(texts, std::vector<std::string>{uri});
  WinDestroyWindow(frame);
}

}  // namespace
