// The lock: Ctrl+L, File > Lock, input idle for the minutes set and the desktop session's lock
// wipe the key and empty the list; the right password brings the list back as it was, a
// wrong one or Cancel keeps it locked. A window open over the main one closes as if cancelled.
// Driven through real keys; the file is sealed with the reference PBKDF2 and ChaCha20.
#include <QPointer>

#include <cstdlib>

#include "app/settings_glue.h"
#include "gui/support/gui_test_main.h"
#include "gui/support/password_support.h"
#include "otp/hotp.h"

using namespace gui;

namespace {

constexpr char password[] = "lock me";
constexpr uint32_t iterations = 1000;
const Bytes salt(16, 0x5C);
const Bytes hello = {'H', 'e', 'l', 'l', 'o', '!', 0xDE, 0xAD, 0xBE, 0xEF};
const Bytes digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'};
constexpr char lockedTitle[] = "KAVRIN - Locked";
const std::vector<std::string> names = {"mail", "bank", "shop"};

std::string sealedFile(const char *under = password, const Bytes &withSalt = salt) {
  const Key key = referenceKey(under, withSalt.data(), iterations);
  return "#KDF " + std::to_string(iterations) + " " + base32(withSalt) + "\r\nmail:" +
         referenceSeal(key, hello) + "\r\nbank:" + referenceSeal(key, digits) +
         ";SHA256\r\nshop:" + referenceSeal(key, hello) + ";,8\r\n";
}

// The codes of the three accounts at a few counters, from the reference secrets.
std::vector<uint32_t> expectedCodes() {
  std::vector<uint32_t> codes;
  const struct {
    const Bytes *secret;
    int algorithm;
    int digits;
  } accounts[] = {{&hello, SHA1, 6}, {&digits, SHA256, 6}, {&hello, SHA1, 8}};
  for (const auto &a : accounts)
    for (uint32_t counter : {0u, 1u, 56789012u, 0xFFFFFFFFu})
      codes.push_back(
          hotpValue(a.algorithm, a.secret->data(), a.secret->size(), a.digits, counter));
  return codes;
}

std::string mainTitle() { return textOf(pmFrameOf(listWindow)); }

// The password window of a fresh run: up, with its field still empty.
bool freshAsk() { return windowUp(askTitle) && textOf(focusWindow()).empty(); }

class LockTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    programSettings = defaultSettings;
  }
  void TearDown() override {
    programSettings = defaultSettings;
    applyProgramSettings(client);
    idleLockUnitMilliseconds = 60000;
    stopWatchingEntryFile(client);  // an unlock watches the file, whose folder goes now
    MainWindowTest::TearDown();
  }

  // As start-up leaves it once the password was given, with the item at index selected.
  void opened(int index) {
    keyState = {};
    unlocked(sealedFile(), password, index);
    ASSERT_EQ(expectedCodes(), codesOfTable());
  }

  // What the window shows while locked: nothing of the file, and no key.
  static void expectLocked() {
    EXPECT_EQ(lockedTitle, mainTitle());
    EXPECT_TRUE(listItems().empty());
    EXPECT_EQ(0, entryTable.count);
    EXPECT_FALSE(keyState.encryptionEnabled);
    EXPECT_TRUE(allZero(keyState.masterKey, sizeof keyState.masterKey));
  }

  // The list as it was before the lock, with its selection, and the right codes.
  static void expectBack(int index) {
    EXPECT_EQ(names, listItems());
    EXPECT_EQ(index, selectedIndex());
    EXPECT_EQ(expectedCodes(), codesOfTable());
    EXPECT_EQ("KAVRIN", mainTitle());
  }
};

// Ctrl+L locks; a wrong password is refused and asked again, still locked; the right one
// brings the list back with its selection.
TEST_F(LockTest, CtrlLLocksAndOnlyTheRightPasswordUnlocks) {
  opened(2);
  int asked = 0;
  runWhile({{freshAsk,
             [&] {
               asked++;
               expectLocked();
               type("lock mE");
               press(Qt::Key_Return);
             }},
            {[] { return freshAsk(); },
             [&] {
               asked++;
               expectLocked();
               type(password);
               press(Qt::Key_Return);
             }}},
           [] { press(Qt::Key_L, Qt::ControlModifier); });
  EXPECT_EQ(2, asked);
  expectBack(2);
  EXPECT_TRUE(allZero(passwordText, sizeof passwordText));
}

// Another program gives the file a new password while locked (a sync, kavrin-cli passwd):
// the window says so, and the new password opens the file as it is now.
TEST_F(LockTest, PasswordChangedWhileLockedTakesTheNewOne) {
  opened(0);
  QPointer<QWidget> first;  // the window of the lock, gone before the next is looked for
  runWhile({{freshAsk,
             [this, &first] {
               first = visibleWindow(askTitle);
               write(sealedFile("new one", Bytes(16, 0x77)));
               press(Qt::Key_Escape);
             }},
            {[&first] { return first.isNull() && freshAsk(); },
             [] {
               type("new one");
               press(Qt::Key_Return);
             }}},
           [] {
             press(Qt::Key_L, Qt::ControlModifier);
             ASSERT_TRUE(waitFor([] { return !windowUp(askTitle); }));
             expectLocked();
             press(Qt::Key_F5);
           });
  ASSERT_TRUE(waitFor([] { return !windowUp(askTitle); }));
  expectBack(0);
  EXPECT_EQ(0x77, keyState.kdfSalt[0]);
}

// Every way of cancelling keeps it locked, with Quit still there; File > Lock and Enter then
// ask again.
TEST_F(LockTest, CancelKeepsItLockedAndTheMenuAsksAgain) {
  for (const CancelWay &w : cancelWays(askTitle)) {
    SCOPED_TRACE(w.way);
    opened(1);
    runWhile({{freshAsk, [&] { w.cancel(); }}},
             [] { press(Qt::Key_L, Qt::ControlModifier); });
    ASSERT_TRUE(waitFor([] { return !windowUp(askTitle); }));
    expectLocked();
    // The commands that would show or change the file are greyed out; Lock and Quit are not.
    WinSendMsg(client, WM_INITMENU, MPFROMSHORT(fileMenuId), MPVOID);
    const auto disabled = [](USHORT id) {
      return (SHORT1FROMMR(WinSendMsg(fileMenu, MM_QUERYITEMATTR, MPFROM2SHORT(id, TRUE),
                                      MPFROMSHORT(MIA_DISABLED))) &
              MIA_DISABLED) != 0;
    };
    EXPECT_TRUE(disabled(newCommand));
    EXPECT_TRUE(disabled(passwordCommand));
    EXPECT_FALSE(disabled(lockCommand));
    EXPECT_FALSE(disabled(quitCommand));
    // Enter on the empty list asks again; this time the password is given.
    runWhile({{freshAsk,
               [] {
                 type(password);
                 press(Qt::Key_Return);
               }}},
             [] { press(Qt::Key_Return); });
    expectBack(1);
  }
}

// Without a master password there is nothing to lock: Ctrl+L leaves the list as it is and
// File > Lock is greyed out.
TEST_F(LockTest, WithoutAPasswordThereIsNoLock) {
  load("mail:JBSWY3DPEHPK3PXP\r\n");
  press(Qt::Key_L, Qt::ControlModifier);
  dispatchQueued();
  EXPECT_FALSE(windowUp(askTitle));
  EXPECT_EQ(std::vector<std::string>{"mail"}, listItems());
  WinSendMsg(client, WM_INITMENU, MPFROMSHORT(fileMenuId), MPVOID);
  EXPECT_TRUE(SHORT1FROMMR(WinSendMsg(fileMenu, MM_QUERYITEMATTR, MPFROM2SHORT(lockCommand, TRUE),
                                      MPFROMSHORT(MIA_DISABLED))) &
              MIA_DISABLED);
}

// Idle for the minutes set (a minute made short here), with the code window open: the code
// window closes as if cancelled, then the password is asked; the idle count starts again
// from the unlock.
TEST_F(LockTest, IdleLockClosesTheCodeWindowFirst) {
  opened(1);
  idleLockUnitMilliseconds = 200;
  programSettings.idleLockMinutes = 2;
  applyProgramSettings(client);
  bool codeWindowSeen = false;
  runWhile({{[] { return windowUp("TOTP"); }, [&] { codeWindowSeen = true; }},
            {freshAsk,
             [] {
               EXPECT_FALSE(windowUp("TOTP")) << "closed before the lock";
               expectLocked();
               programSettings.idleLockMinutes = 0;  // no second lock while the test looks
               applyProgramSettings(client);
               type(password);
               press(Qt::Key_Return);
             }}},
           [] { press(Qt::Key_Return); });
  EXPECT_TRUE(codeWindowSeen);
  ASSERT_TRUE(waitFor([] { return !windowUp("TOTP") && !windowUp(askTitle); }));
  expectBack(1);
}

// The session's lock (its message, as the layer posts it) with Delete's question open: the
// question is answered No, nothing is deleted, and the password is asked. Without the
// setting the same message does nothing.
TEST_F(LockTest, SessionLockAnswersAnOpenQuestionNo) {
  opened(0);
  const std::string file = read();
  WinPostMsg(client, WM_SESSIONLOCKED, MPVOID, MPVOID);
  dispatchQueued();
  EXPECT_EQ(names, listItems()) << "lock-with-session is off";

  programSettings.lockWithSession = true;
  bool questionSeen = false;
  runWhile({{[] { return openMessageBox() != nullptr; },
             [&] {
               questionSeen = true;
               WinPostMsg(client, WM_SESSIONLOCKED, MPVOID, MPVOID);
             }},
            {freshAsk,
             [] {
               EXPECT_EQ(nullptr, openMessageBox());
               expectLocked();
               type(password);
               press(Qt::Key_Return);
             }}},
           [] { press(Qt::Key_Delete); });
  EXPECT_TRUE(questionSeen);
  ASSERT_TRUE(waitFor([] { return !windowUp(askTitle); }));
  expectBack(0);
  EXPECT_EQ(file, read()) << "nothing deleted";
}

// The freedesktop screen saver's ActiveChanged(true) on a real session bus locks. Runs where
// a session bus is there (ctest runs it under dbus-run-session).
TEST_F(LockTest, ScreenSaverSignalOnTheSessionBusLocks) {
  if (getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "no session bus";
  opened(2);
  programSettings.lockWithSession = true;
  applyProgramSettings(client);
  runWhile({{freshAsk,
             [] {
               expectLocked();
               type(password);
               press(Qt::Key_Return);
             }}},
           [] {
             ASSERT_EQ(0, system("dbus-send --session --type=signal /org/freedesktop/ScreenSaver "
                                 "org.freedesktop.ScreenSaver.ActiveChanged boolean:true"));
           });
  ASSERT_TRUE(waitFor([] { return !windowUp(askTitle); }));
  expectBack(2);
}

}  // namespace
