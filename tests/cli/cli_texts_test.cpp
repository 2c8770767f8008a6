// kavrin-cli's own words for the core's results, code by code: a terminal has no F5 and no
// title, so no message sends the user to either, and a path is shown whole.
#include "cli/cli_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "store/data_file.h"

namespace {

TEST(CliTexts, EveryLoadResult) {
  const std::string path = "/home/someone/" + std::string(100, 'p') + "/totp.txt";
  const std::string texts[loadResultCount] = {
      "",
      "",
      "Cannot open " + path,
      "Cannot open " + path,
      "Cannot open " + path,
      "Cannot open " + path + ": the path is longer than 259 characters.",
      "Cannot open " + path + ": another user's link",
      "The file's password was changed by another program. Run the command again to give it.",
  };
  for (int code = 0; code < loadResultCount; code++) {
    char text[512];
    cliLoadText(LoadResult(code), path.c_str(), text, sizeof text);
    EXPECT_EQ(texts[code], text) << "code " << code;
  }
}

// The window's words serve but where they name F5; fileChanged says to run the command again.
TEST(CliTexts, EveryRewriteResult) {
  snprintf(dataFilePath, sizeof dataFilePath, "%s", "totp.txt");
  for (int code = int(RewriteResult::counterAtEnd); code <= int(RewriteResult::ok); code++) {
    const RewriteResult result = RewriteResult(code);
    char cli[400], window[400];
    cliRewriteText(result, cli, sizeof cli);
    rewriteResultText(result, window, sizeof window);
    SCOPED_TRACE(window);
    EXPECT_EQ(std::string::npos, std::string(cli).find("F5"));
    if (result == RewriteResult::fileChanged)
      EXPECT_STREQ("The file was changed by another program. Run the command again.", cli);
    else
      EXPECT_STREQ(window, cli);
  }
}

TEST(CliTexts, EveryEntryFault) {
  const char *const texts[entryFaultCount] = {
      "",
      "Please enter a name.",
      "A name may contain only letters, digits, underscore (_), hyphen (-) and dot (.).",
      "A name may hold at most 47 characters.",
      "The secret is not valid base32 (letters A-Z and digits 2-7).",
      "The algorithm must be SHA1, SHA256, SHA512 or STEAM.",
      "The number of digits must be 6, 7 or 8.",
      "The interval must be 1 to 86400 seconds.",
      "A Steam account has 5 characters and a 30-second step.",
      "The counter must be a whole number from 0 to 9223372036854775807.",
      "A Steam account has no counter: its codes come from the clock.",
      "An account with a counter has no step: leave out --period.",
  };
  for (int code = 0; code < entryFaultCount; code++)
    EXPECT_STREQ(texts[code], cliFaultText(EntryFault(code))) << "code " << code;
}

}  // namespace
