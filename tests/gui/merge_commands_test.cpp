// Sync conflict copies in the window, through real input: the question once for a new copy,
// File > Merge sync conflicts... greyed out without copies, the merge window's rows, OK and
// Cancel, a copy kept with the reason, a copy under another password, and a failed rewrite;
// the entry file checked byte for byte and a merged account's codes against oathtool's.
#include <sys/stat.h>

#include <QMenu>

#include "gui/support/gui_test_main.h"
#include "gui/support/main_window_fixture.h"
#include "gui/support/password_support.h"
#include "otp/hotp.h"
#include "store/data_file.h"
#include "tool_output.h"
#include "ui/merge_window.h"

using namespace gui;

namespace {
constexpr char mergeTitle[] = "Merge sync conflicts";
constexpr char copyPasswordTitle[] = "Password of the conflict copy";
constexpr char copyName[] = "totp.sync-conflict-20240102-030405-ABCDEF7.txt";
constexpr char otherCopyName[] = "totp (conflicted copy 2024-01-02 030405).txt";
constexpr char noticeText[] =
    "A sync conflict copy of this file was found: "
    "totp.sync-conflict-20240102-030405-ABCDEF7.txt. Merge it now?";

const std::string existing = "# mine\r\nold:ONSWG4TFOQ\r\nbank:JBSWY3DPEHPK3PXP\r\n";
// The other machine's version: one account as here, one changed, one added.
const std::string copyText = "old:ONSWG4TFOQ\nbank:MZXW6YTBOI\nnew:GEZDGNBVGY3TQOJQ;,8\n";
const std::string merged = existing + "bank (2):MZXW6YTBOI\r\nnew:GEZDGNBVGY3TQOJQ;SHA1,8,30\r\n";
const std::vector<std::string> copyRows = {"old: already present", "bank: add as bank (2)",
                                           "new: add"};

QAction *mergeAction(QMenu *menu) {
  for (QAction *action : menu->actions())
    if (action->text().startsWith("Mer&ge sync conflicts")) return action;
  return nullptr;
}

// File > Merge sync conflicts..., by its mnemonics as a user picks it.
void pickMerge() {
  ASSERT_NE(nullptr, openMenu(Qt::Key_F));
  press(Qt::Key_G);
}

std::vector<std::string> rowsOf(HWND window) {
  return itemsOf(WinWindowFromID(window, mergeListId));
}

class MergeTest : public MainWindowTest {
 public:
  // The merge picked from the menu; steps run in the merge window once it is up.
  void mergeWith(std::function<void(HWND window)> steps) {
    whileWindowOpen(mergeTitle, steps, [] { pickMerge(); });
  }

  // The list loaded as every load of the window ends (listLoaded), and the queue served
  // until done() holds: the question, if any, comes from it.
  void reloadAndServe(const std::function<bool()> &done) {
    reloadList(client, 0);
    EXPECT_TRUE(dispatchUntil(done, waitLimit));
  }
};

}  // namespace

// The item is greyed out without a copy and enabled as soon as one lies beside the file, looked
// for as the menu opens; with several copies the window names each before its rows.
TEST_F(MergeTest, TheMenuItemFollowsTheCopiesAndTheWindowNamesEach) {
  load(existing);
  for (bool withCopy : {false, true}) {
    SCOPED_TRACE(withCopy);
    if (withCopy) write(copyName, copyText);
    QMenu *menu = openMenu(Qt::Key_F);
    ASSERT_NE(nullptr, menu);
    ASSERT_NE(nullptr, mergeAction(menu));
    EXPECT_EQ(withCopy, mergeAction(menu)->isEnabled());
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([] { return QApplication::activePopupWidget() == nullptr; }));
  }
  write(otherCopyName, "extra:MFRGGZDFMZTWQ2LK\n");
  mergeWith([](HWND window) {
    std::vector<std::string> rows = {std::string("Copy ") + otherCopyName + ":", "extra: add",
                                     std::string("Copy ") + copyName + ":"};
    rows.insert(rows.end(), copyRows.begin(), copyRows.end());
    EXPECT_EQ(rows, rowsOf(window));
    press(Qt::Key_Escape);
  });
  EXPECT_EQ(existing, read());
}

// OK writes every account in one rewrite, the changed one beside the file's own under a free
// name, and removes the copy; Cancel writes nothing and keeps it.
TEST_F(MergeTest, OkAddsEveryAccountAndRemovesTheCopyCancelKeepsIt) {
  for (bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    load(existing);
    write(copyName, copyText);
    mergeWith([ok](HWND window) {
      EXPECT_EQ(copyRows, rowsOf(window));
      if (ok)
        click(WinWindowFromID(window, DID_OK));
      else
        click(WinWindowFromID(window, DID_CANCEL));
    });
    EXPECT_EQ(ok ? merged : existing, read());
    EXPECT_EQ(!ok, exists(copyName));
    EXPECT_EQ((ok ? std::vector<std::string>{"old", "bank", "bank (2)", "new"}
                  : std::vector<std::string>{"old", "bank"}),
              listItems());
  }
}

// A new copy is told of once, after the load that finds it: Yes merges as the menu item does,
// No leaves it; either way that copy is not asked about again, and a new one is.
TEST_F(MergeTest, ANewCopyIsToldOfOnceAndYesMergesIt) {
  load(existing);
  reloadList(client, 0);  // copies told of before, now gone, are forgotten
  write(copyName, copyText);
  {
    BoxSeen boxes;
    answerBoxes(QMessageBox::No, &boxes);
    reloadAndServe([&] { return boxes.count == 1; });
    EXPECT_EQ(noticeText, boxes.text);
    EXPECT_EQ(existing, read());
    EXPECT_TRUE(exists(copyName));
    reloadList(client, 0);
    dispatchQueued();  // the question, had the load posted one
    EXPECT_EQ(1, boxes.count) << "asked twice about the same copy";
  }

  // The copy taken away, then a new one under the same name: another conflict, told of anew.
  ASSERT_EQ(0, unlink(path(copyName).c_str()));
  reloadList(client, 0);
  write(copyName, copyText);
  bool done = false;
  runWhile({{[] { return openMessageBox() != nullptr; },
             [] {
               EXPECT_EQ(noticeText, openMessageBox()->text().toStdString());
               QTest::mouseClick(openMessageBox()->button(QMessageBox::Yes), Qt::LeftButton);
             }},
            {whenUp(mergeTitle),
             [&done] {
               EXPECT_EQ(copyRows, rowsOf(modalClient()));
               press(Qt::Key_Return);
               done = true;
             }}},
           [&] { reloadAndServe([&] { return done && !exists(copyName); }); });
  EXPECT_EQ(merged, read());
}

// A copy that a sync puts beside the file, the file itself unchanged, is seen by the watch; the
// question waits while a window of the main one's is up, and comes once that closes.
TEST_F(MergeTest, ACopyFromASyncIsToldOfOnceNoWindowIsOver) {
  load(existing);
  ASSERT_EQ(TRUE, watchEntryFile(client));
  reloadList(client, 0);
  bool finished = false;
  runWhile({{whenUp("New entry"),
             [this] {
               write(".sync-tmp", copyText);  // as a sync writes it: a new file renamed
               ASSERT_EQ(0, rename(path(".sync-tmp").c_str(), path(copyName).c_str()));
             }},
            {fileReloadOwed,
             [] {
               EXPECT_EQ(nullptr, openMessageBox()) << "asked over the entry editor";
               press(Qt::Key_Escape);
             }},
            {[] { return openMessageBox() != nullptr; },
             [&finished] {
               EXPECT_EQ(noticeText, openMessageBox()->text().toStdString());
               QTest::mouseClick(openMessageBox()->button(QMessageBox::No), Qt::LeftButton);
               finished = true;
             }}},
           [&finished] {
             press(Qt::Key_Insert);
             dispatchUntil([&finished] { return finished && openMessageBox() == nullptr; },
                           waitLimit);
           });
  stopWatchingEntryFile(client);
  EXPECT_EQ(existing, read());
  EXPECT_TRUE(exists(copyName));
}

// A refused line is listed with its reason and not written; the copy, which still holds it, is
// kept, and the message says so. A rewrite that fails writes nothing and removes no copy.
TEST_F(MergeTest, ACopyIsKeptWhenALineIsRefusedOrTheRewriteFails) {
  load(existing);
  {
    write(copyName, "good:GEZDGNBVGY3TQOJQ\nbad:not base32 at all!\n");
    BoxSeen boxes;
    mergeWith([&boxes](HWND window) {
      const std::vector<std::string> rows = rowsOf(window);
      ASSERT_EQ(2u, rows.size());
      EXPECT_EQ("good: add", rows[0]);
      EXPECT_EQ("bad: refused: ", rows[1].substr(0, 14)) << rows[1];
      answerBoxes(QMessageBox::Ok, &boxes);
      press(Qt::Key_Return);
    });
    ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
    EXPECT_EQ(std::string("The accounts were merged.\n\n") + copyName +
                  ": kept: it holds lines that were refused.",
              boxes.text);
    EXPECT_EQ(existing + "good:GEZDGNBVGY3TQOJQ\r\n", read());
    EXPECT_TRUE(exists(copyName));
  }

  // A folder where the rewrite puts its temporary file: the change stops with a message.
  load(existing);
  write(copyName, copyText);
  ASSERT_EQ(0, mkdir(path("totp.$$$").c_str(), 0700));
  BoxSeen failed;
  mergeWith([&failed](HWND) {
    answerBoxes(QMessageBox::Ok, &failed);
    press(Qt::Key_Return);
  });
  ASSERT_TRUE(waitFor([&] { return failed.count == 1; }));
  EXPECT_EQ("Another file is in the way at ", failed.text.substr(0, 30)) << failed.text;
  EXPECT_EQ(existing, read());
  EXPECT_EQ(copyText, read(copyName));
}

// A copy sealed under another password asks for that one; its secrets are sealed anew under
// the file's key, and the merged account's codes are oathtool's. The account both hold shows
// the password right, so the copy is removed.
TEST_F(MergeTest, ACopyUnderAnotherPasswordAsksForItAndIsSealedAnew) {
  const std::string fileSalt = "GEZDGNBVGY3TQOJQGEZDGNBVGY",
                    copySalt = "MFRGGZDFMZTWQ2LKNNWG23TPOA";
  const Key fileKey = referenceKey("secret words", unbase32(fileSalt).data(), 1000);
  const Key copyKey = referenceKey("old words", unbase32(copySalt).data(), 1000);
  const Bytes shared = unbase32("ONSWG4TFOQ"), added = unbase32("JBSWY3DPEHPK3PXP");
  const std::string file =
      "#KDF 1000 " + fileSalt + "\r\nold:" + referenceSeal(fileKey, shared) + "\r\n";
  unlocked(file, "secret words");
  write(copyName, "#KDF 1000 " + copySalt + "\nold:" + referenceSeal(copyKey, shared) +
                      "\nmail:" + referenceSeal(copyKey, added) + ";SHA256,8,60\n");
  runWhile({{whenUp(copyPasswordTitle), [] { enterPassword("old words"); }},
            {whenUp(mergeTitle),
             [] {
               EXPECT_EQ((std::vector<std::string>{"old: already present", "mail: add"}),
                         rowsOf(modalClient()));
               press(Qt::Key_Return);
             }}},
           [] { pickMerge(); });
  ASSERT_TRUE(waitFor([this] { return !exists(copyName); }));
  const std::vector<std::string> lines = crlfLines(read());
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(file, lines[0] + "\r\n" + lines[1] + "\r\n");
  ASSERT_EQ("mail:$", lines[2].substr(0, 6));
  const size_t options = lines[2].find(';');
  EXPECT_EQ(";SHA256,8,60", lines[2].substr(options));
  EXPECT_EQ(added, referenceOpen(fileKey, lines[2].substr(5, options - 5)));
  ASSERT_EQ(2, entryTable.count);
  const Entry &mail = entryTable.entries[1];
  for (uint32_t time : {59u, 1111111109u, 2000000000u}) {
    char code[16];
    snprintf(code, sizeof code, "%08lu",
             static_cast<unsigned long>(
                 hotpValue(mail.algorithm, mail.secret, size_t(mail.secretLength), 8, time / 60)));
    EXPECT_EQ(tooltest::oathtoolCode("JBSWY3DPEHPK3PXP", "SHA256", 8, 60, time), code)
        << "at " << time;
  }
}

// A copy under the file's own header asks for nothing and gives its sealed field byte for byte.
// A copy under another password whose password is not given lists its sealed lines as refused,
// writes none of them and is kept.
TEST_F(MergeTest, ASealedFieldUnderTheSameKeyIsCopiedAndAPasswordNotGivenRefusesTheLines) {
  const std::string salt = "GEZDGNBVGY3TQOJQGEZDGNBVGY";
  const Key key = referenceKey("secret words", unbase32(salt).data(), 1000);
  const std::string file = "#KDF 1000 " + salt + "\r\n";
  const std::string field = referenceSeal(key, unbase32("JBSWY3DPEHPK3PXP"));
  unlocked(file, "secret words");
  write(copyName, "#KDF 1000 " + salt + "\nmail:" + field + ";SHA256,8,60\n");
  mergeWith([](HWND window) {
    EXPECT_EQ(std::vector<std::string>{"mail: add"}, rowsOf(window));
    press(Qt::Key_Return);
  });
  EXPECT_EQ(file + "mail:" + field + ";SHA256,8,60\r\n", read());
  EXPECT_FALSE(exists(copyName));

  const std::string copySalt = "MFRGGZDFMZTWQ2LKNNWG23TPOA";
  const Key copyKey = referenceKey("old words", unbase32(copySalt).data(), 1000);
  const std::string copy =
      "#KDF 1000 " + copySalt + "\nbank:" + referenceSeal(copyKey, unbase32("MZXW6YTBOI")) + "\n";
  write(copyName, copy);
  BoxSeen boxes;
  runWhile({{whenUp(copyPasswordTitle), [] { press(Qt::Key_Escape); }},
            {whenUp(mergeTitle),
             [&boxes] {
               const std::vector<std::string> rows = rowsOf(modalClient());
               ASSERT_EQ(1u, rows.size());
               EXPECT_EQ("bank: refused: ", rows[0].substr(0, 15)) << rows[0];
               answerBoxes(QMessageBox::Ok, &boxes);
               press(Qt::Key_Return);
             }}},
           [] { pickMerge(); });
  ASSERT_TRUE(waitFor([&] { return boxes.count == 1; }));
  EXPECT_EQ(std::string("The accounts were merged.\n\n") + copyName +
                ": kept: it holds lines that were refused.",
            boxes.text);
  EXPECT_EQ(file + "mail:" + field + ";SHA256,8,60\r\n", read());
  EXPECT_EQ(copy, read(copyName));
}
