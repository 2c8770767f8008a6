// Menus built at run time: texts, key labels without shortcuts, WM_INITMENU before a
// submenu opens, disabled items, and the commands that choosing an item posts.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

namespace {

using gui::messageLog;

// fileId and helpId each serve twice: as the window id of a submenu and as the id of the bar's
// item that opens it.
constexpr USHORT fileId = 300, newId = 301, modifyId = 302, separatorId = 304, quitId = 305,
                 ampersandId = 309;
constexpr USHORT helpId = 306, aboutId = 307;

// SetUp builds a menu bar with two submenus by messages alone, as a program would. The tests then
// look at the Qt widgets behind the handles to see what the user gets, and at the message log to
// see what the client was told.
class MenuTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    frame = createFrame(&client);
    ASSERT_NE(frame, NULLHANDLE);
    bar = WinCreateWindow(frame, WC_MENU, "", WS_VISIBLE | MS_ACTIONBAR, 0, 0, 0, 0, frame,
                          HWND_TOP, FID_MENU, nullptr, nullptr);
    fileMenu =
        WinCreateWindow(bar, WC_MENU, "", 0, 0, 0, 0, 0, bar, HWND_TOP, fileId, nullptr, nullptr);
    helpMenu =
        WinCreateWindow(bar, WC_MENU, "", 0, 0, 0, 0, 0, bar, HWND_TOP, helpId, nullptr, nullptr);
    ASSERT_NE(bar, NULLHANDLE);
    ASSERT_NE(fileMenu, NULLHANDLE);
    ASSERT_NE(helpMenu, NULLHANDLE);
    // Each item is added at the end, so the order of these calls is the order shown: New, Modify,
    // the separator, Save, Quit.
    addItem(fileMenu, newId, MIS_TEXT, "~New\tIns");
    addItem(fileMenu, modifyId, MIS_TEXT, "~Modify\tCtrl+M");
    addItem(fileMenu, separatorId, MIS_SEPARATOR, nullptr);
    addItem(fileMenu, ampersandId, MIS_TEXT, "Save & ~close");
    addItem(fileMenu, quitId, MIS_TEXT, "~Quit");
    // The bar's item carries the submenu's handle, so the submenu window has to exist before the
    // item is inserted.
    addItem(bar, fileId, MIS_SUBMENU, "~File", fileMenu);
    addItem(helpMenu, aboutId, MIS_TEXT, "~About...");
    addItem(bar, helpId, MIS_SUBMENU, "~Help", helpMenu);
    // The bar was added after the frame was made. This message has the frame take it in and lay
    // out the client below it.
    WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), MPVOID);
    showFrame(frame);
    messageLog().clear();
  }

  static void addItem(HWND menu, USHORT id, USHORT style, const char *text,
                      HWND submenu = NULLHANDLE) {
    // The item lives on the stack, which is enough because WinSendMsg returns only after the menu
    // has handled the message.
    MENUITEM item{MIT_END, style, 0, id, submenu, 0};
    WinSendMsg(menu, MM_INSERTITEM, MPFROMP(&item), MPFROMP(text));
  }

  QMenuBar *menuBar() const { return static_cast<QMenuBar *>(pmWidgetOf(bar)); }
  QMenu *file() const { return static_cast<QMenu *>(pmWidgetOf(fileMenu)); }

  // Items are matched by the id kept in the action's data. Only the menu's own actions are
  // searched, not those of its submenus, and an id not found gives nullptr.
  static QAction *action(QWidget *menu, USHORT id) {
    for (QAction *a : menu->actions()) {
      if (a->data().toUInt() == id) return a;
    }
    return nullptr;
  }

  // Opens the File menu as the user does: a click on its title in the menu bar.
  void openFile() {
    QMenuBar *b = menuBar();
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                      b->actionGeometry(file()->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return file()->isVisible(); }));
  }

  std::vector<USHORT> commandsAtClient() const {
    std::vector<USHORT> ids;
    for (const gui::LoggedMessage &m : messageLog().of(WM_COMMAND)) {
      // The source in mp2 tells a menu's command from a button's with the same id.
      if (m.hwnd == client && SHORT1FROMMP(m.mp2) == CMDSRC_MENU)
        ids.push_back(SHORT1FROMMP(m.mp1));
    }
    return ids;
  }

  HWND frame = NULLHANDLE, client = NULLHANDLE, bar = NULLHANDLE, fileMenu = NULLHANDLE,
       helpMenu = NULLHANDLE;
};

TEST_F(MenuTest, ItemTextsShowMnemonicsAndKeyLabelsWithoutShortcuts) {
  struct Item {
    QWidget *menu;
    USHORT id;
    const char *qtText;
    const char *bytes;
  };
  // PM marks the mnemonic with ~ and Qt with &, so a plain & in the text must be doubled for Qt:
  // "Save & ~close" becomes "Save && &close". Reading the text back must give the first form
  // again.
  const Item items[] = {
      {menuBar(), fileId, "&File", "~File"},
      {menuBar(), helpId, "&Help", "~Help"},
      {file(), newId, "&New\tIns", "~New\tIns"},
      {file(), modifyId, "&Modify\tCtrl+M", "~Modify\tCtrl+M"},
      {file(), ampersandId, "Save && &close", "Save & ~close"},
      {file(), quitId, "&Quit", "~Quit"},
  };
  for (const Item &item : items) {
    SCOPED_TRACE(item.bytes);
    QAction *a = action(item.menu, item.id);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), QString::fromUtf8(item.qtText));
    // The key label is only the text after the tab. A real shortcut would let Qt take the key
    // before the window saw it.
    EXPECT_TRUE(a->shortcut().isEmpty());
    char buffer[32];
    // The bar is asked even for items of the File menu, so the query has to search the submenus
    // too. The high half of mp1 is the buffer's size.
    WinSendMsg(bar, MM_QUERYITEMTEXT, MPFROM2SHORT(item.id, sizeof buffer), MPFROMP(buffer));
    EXPECT_STREQ(buffer, item.bytes);
  }
  QAction *separator = action(file(), separatorId);
  ASSERT_NE(separator, nullptr);
  EXPECT_TRUE(separator->isSeparator());
  const QList<QAction *> order = file()->actions();
  ASSERT_EQ(order.size(), 5);
  EXPECT_EQ(order[0]->data().toUInt(), newId);
  EXPECT_EQ(order[4]->data().toUInt(), quitId);
}

TEST_F(MenuTest, TheKeyLabelIsDrawnAtTheRightEdge) {
  openFile();
  const QImage image = file()->grab().toImage();
  // The grabbed image is in device pixels and the item's rectangle in logical ones. At a ratio of
  // 2, x = 100 in the row is column 200 of the image.
  const qreal scale = image.devicePixelRatio();
  // Dark pixels in the right third of an item's row: its key label.
  auto inkAtRight = [&](USHORT id) {
    const QRect row = file()->actionGeometry(action(file(), id));
    for (int y = row.top(); y <= row.bottom(); ++y) {
      for (int x = row.left() + row.width() * 2 / 3; x < row.right(); ++x) {
        if (qGray(image.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale))) < 100)
          return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inkAtRight(newId));
  EXPECT_TRUE(inkAtRight(modifyId));
  // Quit has no key label, so this shows that the dark pixels found above are not a border or
  // background that every row has.
  EXPECT_FALSE(inkAtRight(quitId));
  file()->close();
}

// The key labels are labels only: the keys come to the window as WM_CHAR.
TEST_F(MenuTest, PressingAKeyLabelsKeyRunsNoItem) {
  WinSetFocus(HWND_DESKTOP, client);
  gui::press(Qt::Key_Insert);
  gui::press(Qt::Key_M, Qt::ControlModifier);
  gui::dispatchQueued();
  EXPECT_TRUE(commandsAtClient().empty());
  bool insertArrived = false, controlMArrived = false;
  for (const gui::LoggedMessage &m : messageLog().of(WM_CHAR)) {
    // The flags gather over all messages, so extra WM_CHAR messages or another order do no harm.
    // Ins is known by its virtual key in the high half of mp2, Ctrl+M by its character in the low
    // half.
    insertArrived = insertArrived || SHORT2FROMMP(m.mp2) == VK_INSERT;
    controlMArrived =
        controlMArrived || ((SHORT1FROMMP(m.mp1) & KC_CTRL) && SHORT1FROMMP(m.mp2) == 'm');
  }
  EXPECT_TRUE(insertArrived);
  EXPECT_TRUE(controlMArrived);
}

TEST_F(MenuTest, ChoosingAnItemPostsItsCommandToTheClient) {
  openFile();
  QTest::mouseClick(file(), Qt::LeftButton, Qt::NoModifier,
                    file()->actionGeometry(action(file(), newId)).center());
  EXPECT_TRUE(commandsAtClient().empty());  // posted, not sent
  gui::dispatchQueued();
  EXPECT_EQ(commandsAtClient(), (std::vector<USHORT>{newId}));

  messageLog().clear();
  // Choosing an item closed the menu, so it is opened again for the mnemonic, which works only
  // while the menu is up.
  openFile();
  QTest::keyClick(file(), Qt::Key_Q);  // the mnemonic
  gui::dispatchQueued();
  EXPECT_EQ(commandsAtClient(), (std::vector<USHORT>{quitId}));
}

// WM_INITMENU comes before the submenu shows, so the window can set its items in time.
TEST_F(MenuTest, WmInitMenuArrivesBeforeTheSubmenuOpens) {
  // Starts as true, so the check below also fails if the handler never ran.
  bool visibleAtInit = true;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_INITMENU && SHORT1FROMMP(mp1) == fileId) {
      visibleAtInit = file()->isVisible();
      // Disabling Modify here shows that a change made in the handler is in force once the menu is
      // open. In the last parameter the first MIA_DISABLED is the mask of bits to change and the
      // second their new value.
      WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(modifyId, TRUE),
                 MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED));
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  openFile();
  const std::vector<gui::LoggedMessage> inits = messageLog().of(WM_INITMENU);
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].hwnd, client);
  EXPECT_EQ(SHORT1FROMMP(inits[0].mp1), fileId);
  EXPECT_EQ(HWNDFROMMP(inits[0].mp2), fileMenu);
  EXPECT_FALSE(visibleAtInit);
  EXPECT_FALSE(action(file(), modifyId)->isEnabled());
  file()->close();
}

TEST_F(MenuTest, ADisabledItemIsGreyAndCannotBeChosen) {
  // Asked of the menu bar, the item is found in its submenu.
  EXPECT_EQ(WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(newId, TRUE),
                       MPFROM2SHORT(MIA_DISABLED, MIA_DISABLED)),
            reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE)));
  // The second half of mp1 says whether to search submenus. FALSE is enough here, as the File menu
  // holds the item itself.
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(fileMenu, MM_QUERYITEMATTR, MPFROM2SHORT(newId, FALSE),
                                    MPFROMSHORT(MIA_DISABLED))),
            MIA_DISABLED);
  // With FALSE the bar looks only at its own items, finds no New and answers FALSE. The item must
  // stay disabled, which the check after opening the menu confirms.
  EXPECT_EQ(
      WinSendMsg(bar, MM_SETITEMATTR, MPFROM2SHORT(newId, FALSE), MPFROM2SHORT(MIA_DISABLED, 0)),
      reinterpret_cast<MRESULT>(static_cast<uintptr_t>(FALSE)));
  openFile();
  EXPECT_FALSE(action(file(), newId)->isEnabled());
  QTest::mouseClick(file(), Qt::LeftButton, Qt::NoModifier,
                    file()->actionGeometry(action(file(), newId)).center());
  // A click on a disabled item leaves the menu open, so the test closes it. The queue then runs,
  // so that a command posted by mistake would be seen.
  file()->close();
  gui::dispatchQueued();
  EXPECT_TRUE(commandsAtClient().empty());

  // The mask names MIA_DISABLED and the value is 0, so that one bit is cleared and the item can be
  // chosen again.
  WinSendMsg(fileMenu, MM_SETITEMATTR, MPFROM2SHORT(newId, FALSE), MPFROM2SHORT(MIA_DISABLED, 0));
  EXPECT_TRUE(action(file(), newId)->isEnabled());
}

TEST_F(MenuTest, TheMenuBarSitsAboveTheClientInsideTheOuterSize) {
  const QWidget *barWidget = pmWidgetOf(bar);
  const QWidget *clientWidget = pmWidgetOf(client);
  EXPECT_TRUE(barWidget->isVisible());
  EXPECT_GT(barWidget->height(), 0);
  // Qt counts y downwards, so the client's top edge must be exactly where the bar ends, with no
  // gap or overlap.
  EXPECT_EQ(clientWidget->y(), barWidget->y() + barWidget->height());
  SWP position;
  WinQueryWindowPos(frame, &position);
  EXPECT_EQ(position.cx, 320);
  // The outer height stays 250 with the menu bar in place: the bar's room comes out of the client
  // and is not added to the window.
  EXPECT_EQ(position.cy, 250);
  EXPECT_EQ(pmWidgetOf(frame)->frameGeometry().height(), 250);
}

}  // namespace
