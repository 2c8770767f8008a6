// The program's identity on the desktop: the menu entry's name that docks match its windows
// by, and the icon every window carries, from the theme or compiled in.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QGuiApplication>
#include <QIcon>
#include <QWidget>

namespace {

class IdentityTest : public gui::RecordingTest {};

TEST_F(IdentityTest, TheDesktopNameAndTheIconReachEveryWindow) {
  ASSERT_EQ(pmSetDesktopIdentity(1, "org.kavrin.Kavrin", "org.kavrin.Kavrin"), TRUE);
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("org.kavrin.Kavrin"));

  HWND client;
  const HWND frame = createFrame(&client, FCF_TITLEBAR | FCF_SIZEBORDER | FCF_TASKLIST);
  ASSERT_NE(frame, NULLHANDLE);
  showFrame(frame);
  // What a task switcher is handed: a picture of the asked size, not an empty icon.
  const QIcon icon = pmWidgetOf(frame)->windowIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage picture = icon.pixmap(48, 48).toImage();
  ASSERT_EQ(picture.size(), QSize(48, 48));
  EXPECT_GT(qAlpha(picture.pixel(24, 24)), 0) << "the icon's middle is transparent";
}

TEST_F(IdentityTest, AnIconFoundNowhereIsRefusedAndKeepsTheIconInForce) {
  ASSERT_EQ(pmSetDesktopIdentity(1, "org.kavrin.Kavrin", "org.kavrin.Kavrin"), TRUE);
  const qint64 before = QGuiApplication::windowIcon().cacheKey();

  EXPECT_EQ(pmSetDesktopIdentity(1, "org.example.Other", "no-such-icon-anywhere"), FALSE);
  EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), before);
  EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
}

}  // namespace
