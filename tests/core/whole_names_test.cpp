// The whole names of the entries the table holds cut, read back from the entry file: what an
// export gives for them; and a file changed since the load refused, not read as another's.
#include "store/whole_names.h"

#include <string>
#include <vector>

#include "store/load.h"
#include "store_test_support.h"

namespace {

using storetest::StoreTest;
using WholeNamesTest = StoreTest;

std::vector<std::string> namesOf(const char *const names[maxEntries]) {
  return std::vector<std::string>(names, names + entryTable.count);
}

// Names short and long, a comment and a skipped line between them, CR LF and a sealed-looking
// line: each name as the file holds it, the short ones the table's own.
TEST_F(WholeNamesTest, CutNamesComeBackWholeAndShortOnesAsTheTableHasThem) {
  const std::string longName = "Long Issuer:" + std::string(40, 'x') + "@example.org";
  const std::string longer = "Another:" + std::string(90, 'y');
  load("# mine\r\n" + longName + ":JBSWY3DPEHPK3PXP;SHA256,8,60\r\nshort:MZXW6YTBOI\r\n" +
       "no colon\r\n" + longer + ":GEZDGNBVGY3TQOJQ\r\n");
  ASSERT_EQ(3, entryTable.count);
  ASSERT_TRUE(entryTable.entries[0].nameCut);
  const char *names[maxEntries];
  ASSERT_EQ(RewriteResult::ok, readWholeNames(names));
  EXPECT_EQ((std::vector<std::string>{longName, "short", longer}), namesOf(names));
  EXPECT_EQ(names[1], entryTable.entries[1].name);
}

// A cut entry's line changed, or gone, since the load: no name is taken from another line, and
// the table's names stand.
TEST_F(WholeNamesTest, AFileChangedSinceTheLoadIsRefused) {
  const std::string longName = "Long:" + std::string(60, 'z');
  const std::string file = "a:MZXW6YTBOI\n" + longName + ":JBSWY3DPEHPK3PXP\n";
  for (const std::string &changed : {"a:MZXW6YTBOI\n" + longName + "q:JBSWY3DPEHPK3PXP\n",
                                     longName + ":JBSWY3DPEHPK3PXP\n", std::string("a:MZXW6YTBOI\n")}) {
    SCOPED_TRACE(changed);
    load(file);
    write("totp.txt", changed);
    const char *names[maxEntries];
    EXPECT_EQ(RewriteResult::fileChanged, readWholeNames(names));
    EXPECT_EQ((std::vector<std::string>{"a", entryTable.entries[1].name}), namesOf(names));
  }
}

}  // namespace
