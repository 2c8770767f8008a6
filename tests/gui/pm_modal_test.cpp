// The whole road of a modal window, as the program takes it: a key or a double click in the
// main window's list starts the program's modal runner from inside Qt's input handling, the
// owned frame runs its nested loop until its procedure sets modalDone, and the main window
// gets its focus back.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"
#include "ui/modal.h"

namespace {

using gui::messageLog;

PCSZ const modalClass = "Test.Modal";
HWND modalButton = NULLHANDLE;

// A modal window's procedure: an OK button that takes the focus; Enter, Esc and closing end it.
MRESULT modalProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      modalButton = WinCreateWindow(hwnd, WC_BUTTON, "OK", WS_VISIBLE | BS_DEFAULT, 10, 10, 80, 28,
                                    hwnd, HWND_TOP, DID_OK, nullptr, nullptr);
      return nullptr;
    case WM_SETFOCUS:
      if (SHORT1FROMMP(mp2)) WinSetFocus(HWND_DESKTOP, modalButton);
      return nullptr;
    case WM_CHAR:
      if (SHORT2FROMMP(mp2) == VK_ESC || SHORT2FROMMP(mp2) == VK_NEWLINE) modalDone = true;
      return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
    case WM_COMMAND:
    case WM_CLOSE: modalDone = true; return nullptr;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

class ModalTest : public gui::RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    WinRegisterClass(1, modalClass, modalProc, CS_SIZEREDRAW | CS_CLIPCHILDREN, 0);
    messageLog().behaviour = [this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
      if (msg == WM_CREATE) {
        list = WinCreateWindow(hwnd, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 0, 0, hwnd, HWND_TOP, 20,
                               nullptr, nullptr);
        WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                   MPFROMP("alpha"));
        WinSetFocus(HWND_DESKTOP, list);
      }
      if (msg == WM_SIZE)
        WinSetWindowPos(list, HWND_TOP, 0, 0, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2),
                        SWP_SIZE | SWP_MOVE);
      if (msg == WM_CONTROL && SHORT2FROMMP(mp1) == LN_ENTER) {
        ++modalRuns;
        runModalWindow(hwnd, modalClass, "TOTP", 280, 160);
      }
      if (msg == WM_CHAR) return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    };
    mainFrame = createFrame(&mainClient, FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER);
    ASSERT_NE(mainFrame, NULLHANDLE);
    showFrame(mainFrame, 100, 100, 320, 250);
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    ASSERT_EQ(gui::focusWindow(), list);
  }

  // Checks made from inside the nested loop, then the key that ends the modal window.
  void whileModal(std::function<void()> end) {
    gui::afterIdle([this, end] {
      const HWND modal = WinQueryActiveWindow(HWND_DESKTOP);
      inside.active = modal != mainFrame && modal != NULLHANDLE;
      inside.focusOnButton = gui::focusWindow() == modalButton;
      inside.mainEnabled = WinIsWindowEnabled(mainFrame) != FALSE;
      SWP position;
      WinQueryWindowPos(modal, &position);
      inside.x = position.x;
      inside.y = position.y;
      // Keys to the disabled main window are refused meanwhile.
      QTest::keyClick(pmWidgetOf(list), Qt::Key_Return);
      end();
    });
  }

  struct Inside {
    bool active = false, focusOnButton = false, mainEnabled = true;
    LONG x = 0, y = 0;
  } inside;
  HWND mainFrame = NULLHANDLE, mainClient = NULLHANDLE, list = NULLHANDLE;
  int modalRuns = 0;
};

TEST_F(ModalTest, EnterInTheListRunsAModalWindowThatEscEnds) {
  whileModal([] { gui::press(Qt::Key_Escape); });
  gui::press(Qt::Key_Return);  // returns once the modal window has ended
  EXPECT_EQ(modalRuns, 1);
  EXPECT_TRUE(inside.active);
  EXPECT_TRUE(inside.focusOnButton);
  EXPECT_FALSE(inside.mainEnabled);
  EXPECT_EQ(inside.x, 120);  // centred over the main window
  EXPECT_EQ(inside.y, 145);
  EXPECT_TRUE(WinIsWindowEnabled(mainFrame));
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), mainFrame);
  EXPECT_EQ(gui::focusWindow(), list);
}

TEST_F(ModalTest, ADoubleClickRunsAModalWindowThatItsButtonEnds) {
  whileModal([] { gui::click(modalButton); });
  gui::doubleClickItem(list, 0);
  EXPECT_EQ(modalRuns, 1);
  EXPECT_TRUE(inside.focusOnButton);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), mainFrame);
  EXPECT_EQ(gui::focusWindow(), list);
  // The main window takes input again.
  messageLog().clear();
  gui::press(Qt::Key_F5);
  EXPECT_EQ(messageLog().count(WM_CHAR), 1);
}

// However the main window gets activated meanwhile (a click, an activation the platform
// delivers late), the modal window comes forward again.
TEST_F(ModalTest, ActivatingTheDisabledMainWindowBringsTheModalWindowForward) {
  bool cameBack = false;
  gui::afterIdle([&] {
    const HWND modal = WinQueryActiveWindow(HWND_DESKTOP);
    QApplication::setActiveWindow(pmWidgetOf(mainFrame));
    cameBack = QTest::qWaitFor([modal] { return WinQueryActiveWindow(HWND_DESKTOP) == modal; });
    modalDone = true;
    WinPostMsg(NULLHANDLE, WM_NULL, MPVOID, MPVOID);
  });
  gui::press(Qt::Key_Return);
  EXPECT_TRUE(cameBack);
  EXPECT_EQ(gui::focusWindow(), list);
}

// What the window manager sees of the modal window: a dialog transient for the main window,
// without minimise or maximise, modal to it, so that the main window is blocked for the
// window manager too (clicking it offers the modal window; it cannot be left stranded
// behind a minimised one).
TEST_F(ModalTest, TheModalWindowIsADialogThatBlocksTheMainWindow) {
  struct Seen {
    QWidget *modal = nullptr;  // compared only: it is gone by the time of the checks
    QWindow *window = nullptr;
    Qt::WindowType type = Qt::Widget;
    Qt::WindowFlags flags;
    QWidget *parent = nullptr;
    QWindow *transientParent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *activeModal = nullptr;
    QWindow *modalWindow = nullptr;
  } seen;
  gui::afterIdle([&] {
    seen.modal = pmWidgetOf(WinQueryActiveWindow(HWND_DESKTOP));
    if (seen.modal != nullptr && seen.modal->windowHandle() != nullptr) {
      seen.window = seen.modal->windowHandle();
      seen.type = seen.modal->windowType();
      seen.flags = seen.modal->windowFlags();
      seen.parent = seen.modal->parentWidget();
      seen.transientParent = seen.modal->windowHandle()->transientParent();
      seen.modality = seen.modal->windowHandle()->modality();
      seen.activeModal = QApplication::activeModalWidget();
      seen.modalWindow = QGuiApplication::modalWindow();
    }
    gui::press(Qt::Key_Escape);
  });
  gui::press(Qt::Key_Return);
  ASSERT_NE(seen.modal, nullptr);
  ASSERT_NE(seen.modal, pmWidgetOf(mainFrame));
  EXPECT_EQ(seen.type, Qt::Dialog);
  EXPECT_FALSE(seen.flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(seen.flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(seen.flags & Qt::WindowTitleHint);
  EXPECT_EQ(seen.parent, pmWidgetOf(mainFrame));
  EXPECT_EQ(seen.transientParent, pmWidgetOf(mainFrame)->windowHandle());
  EXPECT_EQ(seen.modality, Qt::WindowModal);
  EXPECT_EQ(seen.activeModal, seen.modal);
  EXPECT_EQ(seen.modalWindow, seen.window);
  // Once it has gone the main window is free again.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  messageLog().clear();
  gui::press(Qt::Key_F5);
  EXPECT_EQ(messageLog().count(WM_CHAR), 1);
}

TEST_F(ModalTest, AQuitDuringTheModalWindowEndsItAndTheMainLoop) {
  whileModal([this] { WinPostMsg(mainClient, WM_QUIT, MPVOID, MPVOID); });
  gui::press(Qt::Key_Return);
  QMSG message;
  EXPECT_EQ(WinGetMsg(1, &message, NULLHANDLE, 0, 0), FALSE);
  EXPECT_EQ(WinQueryActiveWindow(HWND_DESKTOP), mainFrame);
}

}  // namespace
