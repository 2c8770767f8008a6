// The rules of an entry in one place: the algorithm names, the numbers and their limits, the
// options text, the entry line, and the check of typed fields with its faults.
#include "store/entry_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "store/decimal.h"
#include "store/entry_line.h"

namespace {

// Letter case is ignored, but the name must be the whole text: blanks are not trimmed here, and
// neither a shorter nor a longer name such as "SHA" or "SHA5120" will do. The row with byte 0xB9
// holds a character outside ASCII, which must simply fail to match.
TEST(EntryRules, AlgorithmNames) {
  const struct {
    const char *text;
    bool valid;
    int32_t algorithm;
  } cases[] = {
      {"SHA1", true, SHA1}, {"sha256", true, SHA256}, {"Sha512", true, SHA512},
      {"sHa1", true, SHA1}, {"", false, 0},           {"SHA-1", false, 0},
      {"MD5", false, 0},    {" SHA1", false, 0},      {"SHA1 ", false, 0},
      {"SHA", false, 0},    {"SHA5120", false, 0},    {"SHA\xB9", false, 0},
  };
  for (const auto &c : cases) {
    // No expected algorithm is -1, so the check after the call shows both that a valid name stores
    // its value and that a refused one leaves the variable alone.
    int32_t algorithm = -1;
    EXPECT_EQ(c.valid, parseAlgorithmName(c.text, &algorithm)) << c.text;
    EXPECT_EQ(c.valid ? c.algorithm : -1, algorithm) << c.text;
  }
}

// Digits and interval: a decimal number with an optional sign that takes the whole text.
TEST(EntryRules, DigitsAndIntervalWithinTheirLimits) {
  // The parser is part of the row, so one table serves both fields. Leading zeros do not mean
  // octal: "060" is 60, where base 8 would give 48. "99999999999" does not fit in 32 bits and must
  // be refused, not cut down to some other number.
  const struct {
    bool (*parse)(const char *, int32_t *);
    const char *text;
    bool valid;
    int32_t value;
  } cases[] = {
      {parseDigits, "6", true, 6},        {parseDigits, "8", true, 8},
      {parseDigits, "+7", true, 7},       {parseDigits, "08", true, 8},
      {parseDigits, "5", false, 0},       {parseDigits, "9", false, 0},
      {parseDigits, "8x", false, 0},      {parseDigits, "", false, 0},
      {parseDigits, " 8", false, 0},      {parseDigits, "-6", false, 0},
      {parseInterval, "1", true, 1},      {parseInterval, "86400", true, 86400},
      {parseInterval, "060", true, 60},   {parseInterval, "0", false, 0},
      {parseInterval, "86401", false, 0}, {parseInterval, "99999999999", false, 0},
      {parseInterval, "30s", false, 0},   {parseInterval, "+", false, 0},
  };
  for (const auto &c : cases) {
    // Refused rows expect this 0 again: a number outside the limits, such as 86401, must not reach
    // the caller's variable.
    int32_t value = 0;
    EXPECT_EQ(c.valid, c.parse(c.text, &value)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
  // The rows above spell the limits out as text. If a limit is changed, the build stops here until
  // the rows are changed with it.
  static_assert(minDigits == 6 && maxDigits == 8 && minInterval == 1 && maxInterval == 86400);
}

// The range is -3 to 10, so 11 and -4 each miss it by one. A text of 23 nines is too large even
// for long long but is still a number, so it gives outOfRange and not notANumber. A trailing blank
// makes the text no number at all.
TEST(Decimal, WholeNumberResults) {
  const struct {
    const char *text;
    DecimalRead result;
    long long value;
  } cases[] = {
      {"7", DecimalRead::ok, 7},          {"+07", DecimalRead::ok, 7},
      {"-3", DecimalRead::ok, -3},        {"", DecimalRead::notANumber, 0},
      {"-", DecimalRead::notANumber, 0},  {"7 ", DecimalRead::notANumber, 0},
      {"x7", DecimalRead::notANumber, 0}, {"11", DecimalRead::outOfRange, 0},
      {"-4", DecimalRead::outOfRange, 0}, {"99999999999999999999999", DecimalRead::outOfRange, 0},
  };
  for (const auto &c : cases) {
    // Both kinds of failure leave the value as it was, so the failing rows expect 0.
    long long value = 0;
    EXPECT_EQ(c.result, readWholeDecimal(c.text, -3, 10, &value)) << c.text;
    EXPECT_EQ(c.value, value) << c.text;
  }
}

TEST(EntryRules, AnEmptyOptionKeepsItsDefault) {
  // Arrays rather than literals, so that the text may be cut in place.
  char blanks[] = " \t ";
  // nullptr is what checkEntryOptions takes as "keep the default", while an empty string is a
  // fault there, as OptionFaults shows. A blank field must therefore come back as nullptr and
  // never as "".
  EXPECT_EQ(nullptr, optionGiven(blanks));
  char empty[] = "";
  EXPECT_EQ(nullptr, optionGiven(empty));
  char padded[] = " \tsha1 \t";
  EXPECT_STREQ("sha1", optionGiven(padded));
}

TEST(EntryRules, OptionsTextIsEmptyForTheDefaultsElseHoldsAllThree) {
  // One value off its default brings out all three: {SHA1, 6, 60} gives "SHA1,6,60". An HOTP
  // account has no step, so its 30 is not written and leaves an empty place: "SHA1,6,,hotp=17".
  const struct {
    EntryOptions options;
    const char *text;
  } cases[] = {
      {defaultOptions, ""},         {{SHA1, 6, 30}, ""},
      {{SHA1, 8, 30}, "SHA1,8,30"}, {{SHA256, 6, 30}, "SHA256,6,30"},
      {{SHA1, 6, 60}, "SHA1,6,60"}, {{SHA512, 8, 86400}, "SHA512,8,86400"},
      // Steam alone; HOTP with its algorithm and digits even when they are the defaults.
      {{STEAM, 5, 30}, "STEAM"},
      {{SHA1, 6, 30, true, 17}, "SHA1,6,,hotp=17"},
      {{SHA512, 8, 30, true, 0}, "SHA512,8,,hotp=0"},
      {{SHA1, 6, 30, true, maxCounter}, "SHA1,6,,hotp=9223372036854775807"},
  };
  for (const auto &c : cases) {
    // The buffer must hold the longest text, here the HOTP row with the greatest counter: 32
    // characters and the terminator. A shorter buffer would fail that row.
    char text[optionsTextSize];
    formatOptions(c.options, text, sizeof text);
    EXPECT_STREQ(c.text, text);
  }
}

TEST(EntryRules, EntryLine) {
  const std::string longName(511 - 1 - 8, 'n');  // with ":" and 8 of secret, 511 characters
  // Two limits are tried apart. A name of 503 with ":" and 8 of secret makes 512 characters,
  // refused although the buffer has 1024. "mail:JBSWY3DP" is 13 characters, far below the loader's
  // limit, but does not fit in 10. The name comes with a length, so a caller can pass the start of
  // a longer text: "mailbox" with 4 gives "mail".
  const struct {
    const char *what;
    std::string name;
    size_t nameLength;
    const char *secretField;
    const char *options;
    size_t size;
    bool fits;
    std::string line;
  } cases[] = {
      {"name and secret", "mail", 4, "JBSWY3DP", nullptr, 512, true, "mail:JBSWY3DP"},
      {"empty options", "mail", 4, "JBSWY3DP", "", 512, true, "mail:JBSWY3DP"},
      {"options", "mail", 4, "JBSWY3DP", "SHA1,8,30", 512, true, "mail:JBSWY3DP;SHA1,8,30"},
      {"the name's first bytes", "mailbox", 4, "$SEALED", nullptr, 512, true, "mail:$SEALED"},
      {"secret field and options kept as one", "new", 3, "JBSWY3DP; sha1,,60", nullptr, 512, true,
       "new:JBSWY3DP; sha1,,60"},
      {"all the loader reads", longName, longName.size(), "JBSWY3DP", nullptr, 1024, true,
       longName + ":JBSWY3DP"},
      {"one more than the loader reads", longName + "n", longName.size() + 1, "JBSWY3DP", nullptr,
       1024, false, ""},
      {"more than the buffer holds", "mail", 4, "JBSWY3DP", nullptr, 10, false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    char line[1024];
    // Filled with x so that the zeros expected after a refusal must have been written by the call.
    memset(line, 'x', sizeof line);
    EXPECT_EQ(c.fits, formatEntryLine(c.name.c_str(), c.nameLength, c.secretField, c.options, line,
                                      c.size));
    if (c.fits) {
      EXPECT_EQ(c.line, line);
      EXPECT_LE(strlen(line), loaderLineLimit);
    } else {
      // All c.size bytes are compared, not only the first: a terminator at the start would make
      // the line empty but could leave part of the secret behind it.
      EXPECT_EQ(std::string(c.size, '\0'), std::string(line, c.size));  // nothing of it stays
    }
  }
}

// The checks of typed fields, each with the fault it answers.
TEST(EntryRules, NameFaults) {
  // The kept name is the one the entry already has. If the trimmed text equals it, the character
  // rule is passed over, so that an entry with "a:b" from the file can be edited without being
  // renamed. The test for an empty name comes before that. A new name may have 47 characters but
  // not 48.
  const struct {
    const char *name;
    const char *kept;
    EntryFault fault;
    const char *trimmed;
  } cases[] = {
      {"work.site_1-X", nullptr, EntryFault::none, "work.site_1-X"},
      {"  padded\t", nullptr, EntryFault::none, "padded"},
      {"", nullptr, EntryFault::nameMissing, ""},
      {" \t ", nullptr, EntryFault::nameMissing, ""},
      {"a b", nullptr, EntryFault::nameCharacter, "a b"},
      {"a:b", nullptr, EntryFault::nameCharacter, "a:b"},
      {"caf\xC3\xA9", nullptr, EntryFault::nameCharacter, "caf\xC3\xA9"},
      {"a:b", "a:b", EntryFault::none, "a:b"},             // kept as the file had it
      {" a:b ", "a:b", EntryFault::none, "a:b"},           // trimmed, then kept
      {"a:bc", "a:b", EntryFault::nameCharacter, "a:bc"},  // changed: checked
      {"", "", EntryFault::nameMissing, ""},               // even a kept name must hold something
      {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", nullptr, EntryFault::none,
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},  // 47
      {"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", nullptr, EntryFault::nameTooLong,
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"},  // 48
  };
  for (const auto &c : cases) {
    // checkEntryName trims the name where it stands, so it needs a writable copy. 64 bytes hold
    // the longest row of 48.
    char name[64];
    snprintf(name, sizeof name, "%s", c.name);
    EXPECT_EQ(c.fault, checkEntryName(name, c.kept)) << "\"" << c.name << "\"";
    // The trimming is done even if a fault is found: the caller gets the trimmed text back in both
    // cases.
    EXPECT_STREQ(c.trimmed, name);
  }
}

TEST(EntryRules, SecretFaults) {
  // Each base32 character carries 5 bits. 16 characters make 80 bits, or 10 bytes. 103 make 515
  // bits, or 64 bytes with 3 bits over, which are dropped although '7' sets them all. 104 make 520
  // bits, or 65 bytes, which is too long. A length of 0 means that no whole byte came out, as with
  // "A" and its 5 bits; -1 means a foreign character such as '1', or too much text.
  const struct {
    std::string text;
    EntryFault fault;
    int length;
  } cases[] = {
      {"JBSWY3DPEHPK3PXP", EntryFault::none, 10},
      {"jbsw y3dp-ehpk 3pxp==", EntryFault::none, 10},
      {std::string(103, '7'), EntryFault::none, 64},
      {"", EntryFault::secretNotBase32, 0},
      {"A", EntryFault::secretNotBase32, 0},
      {"JBRUF4RFHVWA9RB8", EntryFault::secretNotBase32, -1},
      {std::string(104, 'A'), EntryFault::secretNotBase32, -1},
  };
  for (const auto &c : cases) {
    uint8_t secret[maxSecretLength];
    // 99 is in no row, so the check shows that the length is stored in every case, faults
    // included.
    int length = 99;
    EXPECT_EQ(c.fault, readEntrySecret(c.text.c_str(), secret, &length)) << c.text;
    EXPECT_EQ(c.length, length) << c.text;
  }
}

// nullptr keeps a default; the first fault in the order algorithm, digits, interval is given.
TEST(EntryRules, OptionFaults) {
  // A field left out (nullptr) and one given empty differ: the first takes the default, the second
  // is a fault of that field.
  const struct {
    const char *algorithm, *digits, *interval;
    EntryFault fault;
    EntryOptions options;
  } cases[] = {
      {nullptr, nullptr, nullptr, EntryFault::none, {SHA1, 6, 30}},
      {"sha512", "+7", "060", EntryFault::none, {SHA512, 7, 60}},
      {nullptr, "8", nullptr, EntryFault::none, {SHA1, 8, 30}},
      {"MD5", "9", "0", EntryFault::algorithmUnknown, {}},
      {"", nullptr, nullptr, EntryFault::algorithmUnknown, {}},  // given empty: no name
      {"SHA1", "x", "0", EntryFault::digitsOutOfRange, {}},
      {"SHA1", "", nullptr, EntryFault::digitsOutOfRange, {}},
      {nullptr, nullptr, "86401", EntryFault::intervalOutOfRange, {}},
      {nullptr, nullptr, "30s", EntryFault::intervalOutOfRange, {}},
  };
  for (const auto &c : cases) {
    // "-" marks a field that was not given, which keeps it apart from an empty one in a failure's
    // message.
    SCOPED_TRACE(testing::Message()
                 << (c.algorithm ? c.algorithm : "-") << " " << (c.digits ? c.digits : "-") << " "
                 << (c.interval ? c.interval : "-"));
    EntryOptions options{};
    EXPECT_EQ(c.fault, checkEntryOptions(c.algorithm, c.digits, c.interval, nullptr, &options));
    // After a fault the options are not looked at, so callers must not rely on them either.
    if (c.fault != EntryFault::none) continue;
    EXPECT_EQ(c.options.algorithm, options.algorithm);
    EXPECT_EQ(c.options.digits, options.digits);
    EXPECT_EQ(c.options.interval, options.interval);
    // Without a counter the entry stays time-based.
    EXPECT_FALSE(options.counterBased);
  }
}

// Steam fixes its digits and step; a counter makes an HOTP account, which has no step and is
// never Steam.
TEST(EntryRules, SteamAndCounterFaults) {
  // Steam accepts its own 5 and 30 when spelled out, but no other value, and 5 digits are refused
  // to the other algorithms. The counter ends at 2^63 - 1. 18446744073709551617 is 2^64 + 1 and
  // would pass as 1 if it wrapped around in 64 bits. Unlike digits and interval, a counter takes
  // no sign, not even "+". With a counter, an interval is a fault even if it is the default of 30.
  const struct {
    const char *algorithm, *digits, *interval, *counter;
    EntryFault fault;
    EntryOptions options;
  } cases[] = {
      {"steam", nullptr, nullptr, nullptr, EntryFault::none, {STEAM, 5, 30}},
      {"STEAM", "5", "30", nullptr, EntryFault::none, {STEAM, 5, 30}},
      {"STEAM", "6", nullptr, nullptr, EntryFault::steamFixed, {}},
      {"STEAM", nullptr, "60", nullptr, EntryFault::steamFixed, {}},
      {nullptr, "5", nullptr, nullptr, EntryFault::digitsOutOfRange, {}},
      {nullptr, nullptr, nullptr, "0", EntryFault::none, {SHA1, 6, 30, true, 0}},
      {"SHA256", "8", nullptr, "17", EntryFault::none, {SHA256, 8, 30, true, 17}},
      {nullptr, nullptr, nullptr, "9223372036854775807", EntryFault::none,
       {SHA1, 6, 30, true, maxCounter}},
      {nullptr, nullptr, nullptr, "9223372036854775808", EntryFault::counterOutOfRange, {}},
      {nullptr, nullptr, nullptr, "18446744073709551617", EntryFault::counterOutOfRange, {}},
      {nullptr, nullptr, nullptr, "-1", EntryFault::counterOutOfRange, {}},
      {nullptr, nullptr, nullptr, "+1", EntryFault::counterOutOfRange, {}},
      {nullptr, nullptr, nullptr, "1e3", EntryFault::counterOutOfRange, {}},
      {nullptr, nullptr, nullptr, "", EntryFault::counterOutOfRange, {}},
      {"STEAM", nullptr, nullptr, "1", EntryFault::steamCounter, {}},
      {nullptr, nullptr, "30", "1", EntryFault::counterInterval, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.algorithm ? c.algorithm : "-") << " "
                                    << (c.digits ? c.digits : "-") << " "
                                    << (c.interval ? c.interval : "-") << " "
                                    << (c.counter ? c.counter : "-"));
    EntryOptions options{};
    EXPECT_EQ(c.fault, checkEntryOptions(c.algorithm, c.digits, c.interval, c.counter, &options));
    if (c.fault != EntryFault::none) continue;
    EXPECT_EQ(c.options.algorithm, options.algorithm);
    EXPECT_EQ(c.options.digits, options.digits);
    // The HOTP rows expect 30 here too: the interval keeps its default although such an account
    // does not use it.
    EXPECT_EQ(c.options.interval, options.interval);
    EXPECT_EQ(c.options.counterBased, options.counterBased);
    EXPECT_EQ(c.options.counter, options.counter);
  }
}

}  // namespace
