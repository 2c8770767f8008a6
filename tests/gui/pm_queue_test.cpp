// The message queue and the loops: sending, posting, nested loops, Qt's own loops,
// creation and destruction, sizes, closing and timers.
#include "gui/support/gui_test_main.h"
#include "gui/support/recording_fixture.h"

#include <QPointer>
#include <vector>

namespace {

using gui::messageLog;

// The four values are consecutive, because NestedLoopRunsInsideTheMainLoop picks them out of the
// traffic with one range test from first to fourth. A new value placed between them would be
// caught by that test too.
constexpr ULONG first = WM_USER + 1;
constexpr ULONG second = WM_USER + 2;
constexpr ULONG third = WM_USER + 3;
constexpr ULONG fourth = WM_USER + 4;

class QueueTest : public gui::RecordingTest {};

TEST_F(QueueTest, SendCallsAtOncePostWaitsForTheLoop) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  messageLog().clear();

  // The post comes before the send, yet the log then holds second alone. If posting called the
  // procedure directly, first would stand ahead of it.
  EXPECT_EQ(WinPostMsg(client, first, MPFROMSHORT(7), MPFROMLONG(8)), TRUE);
  WinSendMsg(client, second, MPVOID, MPVOID);
  EXPECT_EQ(messageLog().only({first, second}), (std::vector<ULONG>{second}));

  QMSG message;
  // WinGetMsg just takes the message off the queue. The client's procedure runs in WinDispatchMsg,
  // so first enters the log after that call, behind second.
  ASSERT_EQ(WinGetMsg(1, &message, NULLHANDLE, 0, 0), TRUE);
  EXPECT_EQ(message.hwnd, client);
  EXPECT_EQ(message.msg, first);
  EXPECT_EQ(SHORT1FROMMP(message.mp1), 7);
  EXPECT_EQ(LONGFROMMP(message.mp2), 8u);
  WinDispatchMsg(1, &message);
  EXPECT_EQ(messageLog().only({first, second}), (std::vector<ULONG>{second, first}));
}

TEST_F(QueueTest, WinGetMsgAnswersPostedMessagesInOrderThenFalseForQuit) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  // third stands behind WM_QUIT to show that quitting is a message in the line and not a lasting
  // state: one call answers FALSE, and the next goes on with TRUE and third.
  const ULONG posted[] = {first, second, WM_QUIT, third};
  for (const ULONG msg : posted) WinPostMsg(client, msg, MPVOID, MPVOID);

  struct Expected {
    BOOL result;
    ULONG msg;
  };
  const Expected expected[] = {{TRUE, first}, {TRUE, second}, {FALSE, WM_QUIT}, {TRUE, third}};
  for (const Expected &e : expected) {
    QMSG message;
    EXPECT_EQ(WinGetMsg(1, &message, NULLHANDLE, 0, 0), e.result);
    // The message is filled in for the FALSE answer as well, so a loop that has ended can still
    // look at what ended it.
    EXPECT_EQ(message.msg, e.msg);
  }
}

TEST_F(QueueTest, WinGetMsgWaitsOnQtEventsForTheNextMessage) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  // The test has queued nothing when WinGetMsg is called. The post comes from a Qt timer 30 ms
  // later, so a wait that did not run Qt's events would not see it.
  QTimer::singleShot(30, [client] { WinPostMsg(client, first, MPVOID, MPVOID); });
  QMSG message;
  ASSERT_EQ(WinGetMsg(1, &message, NULLHANDLE, 0, 0), TRUE);
  EXPECT_EQ(message.msg, first);
}

// The modal runner's shape: a loop inside a handler of the main loop, ending on a flag.
TEST_F(QueueTest, NestedLoopRunsInsideTheMainLoop) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  int depth = 0;
  bool done = false;
  std::vector<std::pair<ULONG, int>> seen;  // message and loop depth
  // Trace: first is seen at depth 0 and raises depth to 1. The inner loop then dispatches second
  // and third at depth 1, third sets done, and the loop ends. fourth is handled by the outer loop,
  // back at depth 0.
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg >= first && msg <= fourth) seen.emplace_back(msg, depth);
    if (msg == first) {
      ++depth;
      WinPostMsg(hwnd, second, MPVOID, MPVOID);
      WinPostMsg(hwnd, third, MPVOID, MPVOID);
      // The loop tests done before it calls WinGetMsg, so once third is dispatched it leaves
      // without asking for another message. Asked in the other order, it could wait for one that
      // this test does not post.
      QMSG message;
      while (!done && WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
      --depth;
      // fourth and WM_QUIT are posted after the inner loop has ended. Posted earlier, they could
      // be taken by that loop, and the outer one would be left without its WM_QUIT.
      WinPostMsg(hwnd, fourth, MPVOID, MPVOID);
      WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
    }
    if (msg == third) done = true;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  WinPostMsg(client, first, MPVOID, MPVOID);
  QMSG message;
  while (WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);

  const std::vector<std::pair<ULONG, int>> expected = {
      {first, 0}, {second, 1}, {third, 1}, {fourth, 0}};
  EXPECT_EQ(seen, expected);
}

// Input reaches the procedures while WinGetMsg waits inside Qt; a loop testing a flag
// that such a handler set must still come round to test it.
TEST_F(QueueTest, NestedLoopSeesAFlagSetWhileItWaits) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  bool done = false;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == first) done = true;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  // WinSendMsg calls the procedure directly and puts no first on the queue, so WinGetMsg cannot
  // come back because of a posted first. It must return for another reason after the handler has
  // run, or the loop would not reach its test of done.
  gui::afterIdle([client] { WinSendMsg(client, first, MPVOID, MPVOID); });
  QMSG message;
  while (!done && WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
  EXPECT_TRUE(done);
}

TEST_F(QueueTest, QuitTakenByANestedLoopEndsTheOuterLoopWhenPostedAgain) {
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  bool nestedEnded = false;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == first) {
      // One WM_QUIT ends one loop. The nested loop takes this one, so the handler must post
      // another before it returns, or the outer loop would go on waiting.
      WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID);
      QMSG message;
      while (WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
      nestedEnded = true;
      WinPostMsg(frame, WM_QUIT, MPVOID, MPVOID);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  WinPostMsg(client, first, MPVOID, MPVOID);
  QMSG message;
  while (WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
  EXPECT_TRUE(nestedEnded);
  // This is the outer loop's own message, as the handler's loop fills a separate one. It shows
  // that the second WM_QUIT, posted to the frame and not to the client, came through here.
  EXPECT_EQ(message.msg, WM_QUIT);
}

// A message box runs Qt's own loop: posted messages still arrive meanwhile, but WM_QUIT
// waits for the program's next WinGetMsg.
TEST_F(QueueTest, MessagesArriveWhileAMessageBoxIsOpen) {
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  showFrame(frame);
  bool boxWasOpen = false;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == first) {
      // Finding the active modal widget to be a QMessageBox proves that first was dispatched by
      // the loop of the box, not before it opened. The handler then has the box answered, which
      // lets WinMessageBox return.
      boxWasOpen = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()) != nullptr;
      gui::answerNextMessageBox(MBID_OK);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  // The order matters: first goes through while the box is open, WM_QUIT stops the delivery, and
  // second has to stay behind it. After the box, the two WinGetMsg calls find WM_QUIT and then
  // second.
  WinPostMsg(client, first, MPVOID, MPVOID);
  WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
  WinPostMsg(client, second, MPVOID, MPVOID);

  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "text", "title", 0, MB_OK), MBID_OK);
  EXPECT_TRUE(boxWasOpen);
  EXPECT_EQ(messageLog().only({first, second}), (std::vector<ULONG>{first}));
  QMSG message;
  EXPECT_EQ(WinGetMsg(1, &message, NULLHANDLE, 0, 0), FALSE);
  EXPECT_EQ(WinGetMsg(1, &message, NULLHANDLE, 0, 0), TRUE);
  EXPECT_EQ(message.msg, second);
}

TEST_F(QueueTest, MessagesForADestroyedWindowAreDropped) {
  HWND gone, kept;
  const HWND goneFrame = createFrame(&gone);
  ASSERT_NE(createFrame(&kept), NULLHANDLE);
  // Both messages are queued before the frame is destroyed. The client goes with its frame, so
  // first has lost its window by the time the loop runs, while second still has one.
  WinPostMsg(gone, first, MPVOID, MPVOID);
  WinPostMsg(kept, second, MPVOID, MPVOID);
  WinDestroyWindow(goneFrame);
  // The creation and destruction messages must go from the log, because the check at the end
  // counts entries of every kind and expects exactly one.
  messageLog().clear();

  EXPECT_EQ(WinSendMsg(gone, third, MPVOID, MPVOID), nullptr);
  EXPECT_EQ(WinPostMsg(gone, third, MPVOID, MPVOID), FALSE);
  WinPostMsg(kept, WM_QUIT, MPVOID, MPVOID);
  QMSG message;
  while (WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
  ASSERT_EQ(messageLog().entries.size(), 1u);
  EXPECT_EQ(messageLog().entries[0].hwnd, kept);
  EXPECT_EQ(messageLog().entries[0].msg, second);
}

TEST_F(QueueTest, CreationSendsWmCreateBeforeReturningAndDestructionWmDestroyParentFirst) {
  HWND child = NULLHANDLE;
  bool childExistedAtItsDestroy = false;
  int creations = 0;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    // The child has the same recording class, so its own WM_CREATE runs this handler too. The
    // count lets just the first creation make a child; without it each new window would make
    // another, without end.
    if (msg == WM_CREATE && ++creations == 1) {
      child = WinCreateWindow(hwnd, gui::recorderClass, "", WS_VISIBLE, 0, 0, 10, 10, hwnd,
                              HWND_TOP, 7, nullptr, nullptr);
    }
    // The question is asked from inside the child's WM_DESTROY, so it shows that the handle is
    // still valid while the procedure cleans up. After WinDestroyWindow has returned it would be
    // too late to tell.
    if (msg == WM_DESTROY && hwnd == child)
      childExistedAtItsDestroy = WinIsWindow(1, child) != FALSE;
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  ASSERT_NE(child, NULLHANDLE);
  // Both creations happened inside WinCreateStdWindow: the client's, then the child's.
  const std::vector<gui::LoggedMessage> created = messageLog().of(WM_CREATE);
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0].hwnd, client);
  EXPECT_EQ(created[1].hwnd, child);
  EXPECT_EQ(WinQueryWindow(child, QW_PARENT), client);
  EXPECT_EQ(WinWindowFromID(client, 7), child);
  EXPECT_EQ(WinWindowFromID(frame, FID_CLIENT), client);

  // A QPointer turns null when Qt deletes its object. The two checks at the end therefore show
  // that the widgets are gone when WinDestroyWindow returns, not at some later turn of the event
  // loop.
  QPointer<QWidget> frameWidget = pmWidgetOf(frame);
  QPointer<QWidget> childWidget = pmWidgetOf(child);
  EXPECT_EQ(WinDestroyWindow(frame), TRUE);
  const std::vector<gui::LoggedMessage> destroyed = messageLog().of(WM_DESTROY);
  ASSERT_EQ(destroyed.size(), 2u);
  EXPECT_EQ(destroyed[0].hwnd, client);
  EXPECT_EQ(destroyed[1].hwnd, child);
  EXPECT_TRUE(childExistedAtItsDestroy);
  EXPECT_FALSE(WinIsWindow(1, frame));
  EXPECT_FALSE(WinIsWindow(1, client));
  EXPECT_FALSE(WinIsWindow(1, child));
  EXPECT_TRUE(frameWidget.isNull());
  EXPECT_TRUE(childWidget.isNull());
}

TEST_F(QueueTest, WmCreateAnsweringTrueRefusesTheWindow) {
  messageLog().behaviour = [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    // A nonzero answer to WM_CREATE refuses the window, while zero lets it be made. MRESULT is a
    // pointer type, hence the way through uintptr_t.
    if (msg == WM_CREATE) return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(TRUE));
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  HWND client = NULLHANDLE;
  EXPECT_EQ(createFrame(&client), NULLHANDLE);
  EXPECT_EQ(client, NULLHANDLE);
}

TEST_F(QueueTest, WmSizeCarriesTheNewClientSize) {
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  showFrame(frame, 100, 100, 320, 250);
  // With SWP_SIZE alone the two zeros are not used as a position. The size is that of the outer
  // frame, so the client gets 400 by 300 less the margins: margins of 4 left and right would leave
  // it 392 wide.
  WinSetWindowPos(frame, HWND_TOP, 0, 0, 400, 300, SWP_SIZE);
  const std::vector<gui::LoggedMessage> sizes = messageLog().of(WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  const QWidget *clientWidget = pmWidgetOf(client);
  // More than one WM_SIZE may have been logged by now, so the last one is compared. mp2 holds the
  // width in its low half and the height in its high half.
  EXPECT_EQ(SHORT1FROMMP(sizes.back().mp2), clientWidget->width());
  EXPECT_EQ(SHORT2FROMMP(sizes.back().mp2), clientWidget->height());
  RECTL r;
  WinQueryWindowRect(client, &r);
  EXPECT_EQ(r.xRight, clientWidget->width());
  EXPECT_EQ(r.yTop, clientWidget->height());
  // The client fills the outer frame, less the decoration.
  const QMargins margins = pmWidgetOf(frame)->windowHandle()->frameMargins();
  EXPECT_EQ(clientWidget->width(), 400 - margins.left() - margins.right());
  EXPECT_EQ(clientWidget->height(), 300 - margins.top() - margins.bottom());
}

TEST_F(QueueTest, ClosingTheFrameSendsWmCloseWhoseDefaultEndsTheLoop) {
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  showFrame(frame);
  // This closes the Qt widget, not the PM window. The test posts no WM_QUIT itself: the loop below
  // ends because the default handling of WM_CLOSE posts one.
  pmWidgetOf(frame)->close();
  QMSG message;
  while (WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
  const std::vector<gui::LoggedMessage> closes = messageLog().of(WM_CLOSE);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].hwnd, client);
  // The window stays until the program destroys it.
  EXPECT_TRUE(WinIsWindow(1, frame));
  EXPECT_TRUE(pmWidgetOf(frame)->isVisible());
}

TEST_F(QueueTest, TimerTicksArriveOnTheQueueAndStopWithTheTimer) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  EXPECT_EQ(WinStartTimer(1, client, 1, 10), 1u);
  QMSG message{};
  int ticks = 0;
  // The ticks are counted as they leave the queue and are not dispatched. Since ticks is tested
  // first, the loop stops after the third without waiting for a fourth.
  while (ticks < 3 && WinGetMsg(1, &message, NULLHANDLE, 0, 0)) {
    if (message.msg == WM_TIMER) {
      ++ticks;
      EXPECT_EQ(message.hwnd, client);
      EXPECT_EQ(SHORT1FROMMP(message.mp1), 1);
    }
  }
  EXPECT_EQ(WinStopTimer(1, client, 1), TRUE);
  EXPECT_EQ(WinStopTimer(1, client, 1), FALSE);
  // A tick may have been queued before the timer was stopped. It is dispatched and cleared from
  // the log here, so the wait of 60 ms, six periods of the timer, counts just what comes
  // afterwards.
  gui::dispatchQueued();
  messageLog().clear();
  QTest::qWait(60);
  gui::dispatchQueued();
  EXPECT_EQ(messageLog().count(WM_TIMER), 0);
}

TEST_F(QueueTest, AtMostOneTickOfATimerIsPending) {
  HWND client;
  ASSERT_NE(createFrame(&client), NULLHANDLE);
  // The ticks are posted by hand, so no clock is involved. The second one for timer 1 finds the
  // first still pending and adds nothing, while timer 2 has a tick of its own: three posts, two
  // messages.
  pmPostTimer(client, 1);
  pmPostTimer(client, 1);
  pmPostTimer(client, 2);
  WinPostMsg(client, WM_QUIT, MPVOID, MPVOID);
  QMSG message;
  while (WinGetMsg(1, &message, NULLHANDLE, 0, 0)) WinDispatchMsg(1, &message);
  const std::vector<gui::LoggedMessage> ticks = messageLog().of(WM_TIMER);
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(SHORT1FROMMP(ticks[0].mp1), 1);
  EXPECT_EQ(SHORT1FROMMP(ticks[1].mp1), 2);
}

TEST_F(QueueTest, DestroyingAWindowStopsItsTimers) {
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  WinStartTimer(1, client, 1, 5);
  WinDestroyWindow(frame);
  EXPECT_EQ(WinStopTimer(1, client, 1), FALSE);
}

TEST_F(QueueTest, TimerTicksArriveWhileAMessageBoxIsOpen) {
  HWND client;
  const HWND frame = createFrame(&client);
  ASSERT_NE(frame, NULLHANDLE);
  showFrame(frame);
  int ticksDuringBox = 0;
  messageLog().behaviour = [&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    // The comparison with 2 has the box answered once, however many ticks follow. Without ticks
    // during the box nothing would answer it, and WinMessageBox would not return.
    if (msg == WM_TIMER && ++ticksDuringBox == 2) gui::answerNextMessageBox(MBID_OK);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
  };
  WinStartTimer(1, client, 1, 10);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, frame, "text", "title", 0, MB_OK), MBID_OK);
  EXPECT_GE(ticksDuringBox, 2);
}

}  // namespace
