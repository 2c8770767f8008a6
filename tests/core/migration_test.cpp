// Migration links (otpauth-migration://offline?data=...) built here with a small protobuf
// writer, and pasted texts of several links: each account taken or refused on its own, a
// broken message refused as one item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "otp/hash.h"
#include "transfer/account.h"
#include "transfer/base64.h"
#include "transfer/import_list.h"
#include "transfer/import_text.h"
#include "transfer/migration.h"

using enum UriRefusal;

namespace {

using Bytes = std::string;

// Writes seven bits to a byte, lowest group first, with the top bit set while more bytes follow:
// 300 becomes 0xAC 0x02. The loop tests at its end so that 0 still gives one byte; a field without
// a value byte would make the reader take the next tag for the value.
Bytes varint(uint64_t v) {
  Bytes out;
  do {
    out += char((v & 0x7F) | (v >= 0x80 ? 0x80 : 0));
    v >>= 7;
  } while (v != 0);
  return out;
}
// A field's number and wire type share one varint. Field 1 with wire type 2 gives 0x0A and field 2
// with wire type 0 gives 0x10, the raw bytes that the broken messages below spell out by hand.
Bytes tag(int field, int wire) { return varint(uint64_t(field) << 3 | uint64_t(wire)); }
// The length goes in front as a varint, so nesting works from the inside out: an account must be
// complete before its size can be written.
Bytes lengthField(int field, const Bytes &bytes) {
  return tag(field, 2) + varint(bytes.size()) + bytes;
}
Bytes numberField(int field, uint64_t value) { return tag(field, 0) + varint(value); }

// The numbers are the message's own enum values, not the app's. As the tests expect them,
// algorithm 2 is SHA256 and 3 is SHA512, digits 2 means eight, type 1 is HOTP, and 0 in any of the
// three falls back to SHA1, six digits or TOTP.
struct Account {
  Bytes secret;
  Bytes name;
  Bytes issuer;
  int algorithm = 1;  // SHA1
  int digits = 1;     // six
  int type = 2;       // TOTP
  uint64_t counter = 0;
  bool counterField = true;  // the message holds field 7
};

// Empty strings and zeros are written out as fields too. Only the counter can be left out, which
// lets a test tell an absent field 7 from one that holds 0.
Bytes parametersOf(const Account &a) {
  return lengthField(1, a.secret) + lengthField(2, a.name) + lengthField(3, a.issuer) +
         numberField(4, uint64_t(a.algorithm)) + numberField(5, uint64_t(a.digits)) +
         numberField(6, uint64_t(a.type)) + (a.counterField ? numberField(7, a.counter) : "");
}

// Each account is its own field 1; fields 2 to 5 belong to the message as a whole. The last value
// takes four varint bytes, so dropping the message's final byte leaves a varint that never ends.
Bytes messageOf(const std::vector<Account> &accounts) {
  Bytes message;
  for (const Account &a : accounts) message += lengthField(1, parametersOf(a));
  return message + numberField(2, 1) + numberField(3, 1) + numberField(4, 0) +
         numberField(5, 123456789);
}

// Each group of three bytes gives four characters. A short group is filled with zero bits, and its
// n bytes yield n + 1 characters before the "=" signs: the single byte 0x41 gives "QQ==".
Bytes base64Of(const Bytes &bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 3; k++) group = group << 8 | (k < n ? uint8_t(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; k++) out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// The link as an exporter writes it: "+", "/" and "=" percent-encoded.
std::string linkOf(const Bytes &message) {
  std::string link = "otpauth-migration://offline?data=";
  for (char c : base64Of(message)) {
    if (c == '+')
      link += "%2B";
    else if (c == '/')
      link += "%2F";
    else if (c == '=')
      link += "%3D";
    else
      link += c;
  }
  return link;
}

ImportList list;  // too large for the stack

// The list is shared by the tests, so it is emptied first; otherwise what an earlier link left
// could pass for the result of this one.
void readLink(const std::string &link) {
  list = {};
  list.count = 0;
  readMigrationUri(link.data(), link.size(), &list);
}

// A secret is raw bytes, so its stored length bounds it and not a terminator.
std::string secretOf(const ImportedAccount &account) {
  return std::string(reinterpret_cast<const char *>(account.secret), size_t(account.secretLength));
}

// Two characters left after the last full group give one byte, three give two, and a single one is
// refused. Padding may be missing, but where it is present it must fill the group, so "QQ" passes
// and "QQ=" does not. The "-" and "_" of the URL alphabet are refused.
TEST(Base64Decode, PaddingOptionalAndBlankReadsAsPlus) {
  uint8_t out[16];
  const struct {
    const char *text;
    long bytes;
  } cases[] = {{"", 0},      {"QQ==", 1},  {"QQ", 1},   {"QUI=", 2},  {"QUI", 2},
               {"QUJD", 3},  {"Q", -1},    {"QQ=", -1}, {"Q===", -1}, {"QU=I", -1},
               {"QU*I", -1}, {"QU-_", -1}, {"+/+/", 3}, {" /+/", 3},  {"QUJDRA", 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.bytes, base64Decode(c.text, strlen(c.text), out, sizeof out));
  }
  EXPECT_EQ(0, memcmp("\xfb\xff\xbf", out, 0));
  // The blank stands for "+", value 62, so the four values are 62, 63, 62, 63, whose 24 bits are
  // FB FF BF.
  ASSERT_EQ(3, base64Decode(" /+/", 4, out, sizeof out));
  EXPECT_EQ(0, memcmp("\xfb\xff\xbf", out, 3));
  EXPECT_EQ(-1, base64Decode("QUJD", 4, out, 2));  // more than the room given
}

// Accounts and expectations are matched by index, so a row added to one table needs its partner at
// the same place in the other. A refused account keeps its place in the list as an item of its
// own.
TEST(ReadMigrationUri, EachAccountTakenOrRefusedOnItsOwn) {
  const Bytes s1 = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
  // Sixty-four bytes is the longest secret taken; the 65-byte one further down is refused.
  const Bytes s64(64, '\xA7');
  std::vector<Account> accounts = {
      {s1, "john@example.com", "ACME Co", 1, 1, 2},
      {"\xff\xfe", "Bank:dave", "", 2, 2, 2},      // the name holds the issuer already
      {"\x10\x20", "Bank:erin", "Bank", 3, 0, 0},  // it starts with "issuer:"; enums left at zero
      {"\x11", "", "OnlyIssuer", 0, 1, 2},         // no name: the issuer alone
      {s64, " #frank ", "", 1, 1, 2},              // cleaned like any name
      {"\x12", "hotp", "x", 1, 1, 1, 17},          // HOTP, with its counter
      {"\x17", "max", "x", 2, 2, 1, 9223372036854775807u},
      {"\x18", "beyond", "x", 1, 1, 1, 9223372036854775808u},  // an int64 below 0
      {"\x19", "zero", "x", 1, 1, 1, 0, false},    // no counter field: the message's 0
      {"\x1a", "totp", "x", 1, 1, 2, 5},           // a TOTP account's counter is passed over
      {"\x13", "md5", "x", 4, 1, 2},               // MD5
      {"\x14", "seven", "x", 1, 3, 2},             // digits other than six or eight
      {"\x15", "type", "x", 1, 1, 3},              // a type that does not exist
      {"", "empty", "x", 1, 1, 2},                 // no secret
      {Bytes(65, 'x'), "long", "x", 1, 1, 2},      // more than 64 bytes
      {"\x16", "algorithm", "x", 5, 1, 2},         // an algorithm that does not exist
  };
  readLink(linkOf(messageOf(accounts)));
  ASSERT_EQ(int(accounts.size()), list.count);
  EXPECT_EQ(0, list.more);
  // An issuer is put before the name with a colon, unless the name already starts with it:
  // "Bank:erin" from "Bank" is not doubled. The greatest counter taken is 9223372036854775807; one
  // more is badCounter. For refused rows only the reason is compared, so their empty names and
  // zeros are fillers.
  const struct {
    const char *name;
    UriRefusal why;
    int algorithm = 0, digits = 0;
    bool counterBased = false;
    uint64_t counter = 0;
  } expected[] = {{"ACME Co:john@example.com", none, SHA1, 6},
                  {"Bank:dave", none, SHA256, 8},
                  {"Bank:erin", none, SHA512, 6},
                  {"OnlyIssuer", none, SHA1, 6},
                  {"frank", none, SHA1, 6},
                  {"x:hotp", none, SHA1, 6, true, 17},
                  {"x:max", none, SHA256, 8, true, 9223372036854775807u},
                  {"", badCounter},
                  {"x:zero", none, SHA1, 6, true, 0},
                  {"x:totp", none, SHA1, 6, false, 0},
                  {"", badAlgorithm},
                  {"", badDigits},
                  {"", unknownType},
                  {"", noSecret},
                  {"", secretTooLong},
                  {"", badAlgorithm}};
  for (size_t i = 0; i < accounts.size(); i++) {
    SCOPED_TRACE(i);
    const ImportItem &item = list.items[i];
    EXPECT_EQ(expected[i].why, item.refusal);
    // A refused item must not carry a secret, and the fields after that are not checked for it.
    if (expected[i].why != none) {
      EXPECT_EQ(0, item.account.secretLength);
      continue;
    }
    EXPECT_STREQ(expected[i].name, item.account.name);
    EXPECT_EQ(accounts[i].secret, secretOf(item.account));
    EXPECT_EQ(expected[i].algorithm, item.account.algorithm);
    EXPECT_EQ(expected[i].digits, item.account.digits);
    // The messages built here hold no period, so 30 is expected for each account taken, the HOTP
    // ones included.
    EXPECT_EQ(30, item.account.interval);
    EXPECT_EQ(expected[i].counterBased, item.account.counterBased);
    EXPECT_EQ(expected[i].counter, item.account.counter);
  }
}

TEST(ReadMigrationUri, WaysTheDataArrives) {
  // Bytes whose base64 holds "+", "/" and padding.
  const Account a{Bytes(9, '\xff') + Bytes(9, '\xfb'), "n", "", 1, 1, 2};
  const Bytes message = messageOf({a});
  const std::string b64 = base64Of(message);
  // Were either character missing from the base64, several of the variants below would be the same
  // link and would test nothing.
  ASSERT_NE(std::string::npos, b64.find('+'));
  ASSERT_NE(std::string::npos, b64.find('/'));
  // Besides the spellings of "+" and "/", these links have the scheme in capitals and another
  // parameter before data. The message is 46 bytes, one more than a multiple of three, so its
  // base64 ends in "==" and leaving the padding out does change the text.
  auto replaced = [&](const std::string &plus, const std::string &slash, bool padding) {
    std::string out = "OTPAUTH-MIGRATION://offline?foo=1&data=";
    for (char c : b64) {
      if (c == '+')
        out += plus;
      else if (c == '/')
        out += slash;
      else if (c != '=' || padding)
        out += c;
    }
    return out;
  };
  const std::string links[] = {linkOf(message), replaced("+", "/", true),
                               replaced(" ", "%2f", false), replaced("%2b", "/", false),
                               replaced("+", "%2F", true)};
  for (const std::string &link : links) {
    SCOPED_TRACE(link);
    readLink(link);
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(none, list.items[0].refusal);
    EXPECT_EQ(a.secret, secretOf(list.items[0].account));
  }
}

// Fields the reader has no use for are skipped by their wire type.
TEST(ReadMigrationUri, UnknownFieldsAreSkipped) {
  const Account a{"\x01\x02", "n", "i", 1, 1, 2};
  // One field for each wire type a reader must step over: a varint, eight fixed bytes, four fixed
  // bytes and a counted run. A skip that is off by one byte would read the next tag from the wrong
  // place.
  const Bytes unknown = numberField(9, 300) + tag(10, 1) + Bytes(8, 'x') + tag(11, 5) +
                        Bytes(4, 'y') + lengthField(12, "zz");
  // The unknown fields stand before and after the known ones inside the account, and again at the
  // level of the message, so both loops over fields have to skip them.
  const Bytes message = lengthField(1, unknown + parametersOf(a) + unknown) + unknown;
  readLink(linkOf(message));
  ASSERT_EQ(1, list.count);
  EXPECT_EQ(none, list.items[0].refusal);
  EXPECT_STREQ("i:n", list.items[0].account.name);
}

// A backup's names are raw bytes: they keep only the characters a name shows, and their whole
// length, which the table alone cuts to 47.
TEST(ReadMigrationUri, NamesKeepOnlyWhatTheyShowAndStayWhole) {
  // This is 93 bytes, and 100 once "Issuer:" is in front, well beyond the 47 that the table keeps.
  const std::string longName = "user-with-a-long-address@" + std::string(60, 'x') + ".example";
  // Only the escape byte itself goes, so the "[2J" after it stays as ordinary text. An issuer made
  // up of hidden characters alone counts as none, and no colon is put before "Zürich". A null
  // expected name stands for the long one, which is put together in the loop.
  const struct {
    Bytes name, issuer;
    const char *expected;
  } cases[] = {
      {"a\xC2\x85" "b\xE2\x80\xAE" "c\xFF" "d\x1B[2J", "Ba\xE2\x81\xA6nk\xC2\x9B", "Bank:abcd[2J"},
      {"\xE9t\xE9", "", "t"},  // Latin-1 bytes are no UTF-8
      {"Z\xC3\xBCrich", "\xE2\x80\xAA\xE2\x80\xAC", "Z\xC3\xBCrich"},
      {longName, "Issuer", nullptr},
  };
  std::vector<Account> accounts;
  for (const auto &c : cases) accounts.push_back({"\x01\x02", c.name, c.issuer, 1, 1, 2});
  readLink(linkOf(messageOf(accounts)));
  ASSERT_EQ(int(accounts.size()), list.count);
  for (size_t i = 0; i < accounts.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(none, list.items[i].refusal);
    EXPECT_EQ(cases[i].expected != nullptr ? cases[i].expected : "Issuer:" + longName,
              list.items[i].account.name);
  }
}

TEST(ReadMigrationUri, BrokenLinksAreOneRefusedItem) {
  const Account a{"\x01\x02", "n", "i", 1, 1, 2};
  const Bytes good = messageOf({a, a});
  const Bytes inner = parametersOf(a);
  // One tag byte, three length bytes and the filler come to one byte over the limit. The declared
  // length also runs past the end, so the expected migrationTooLarge shows that size is judged
  // before content.
  const Bytes tooLong = Bytes(1, '\x0a') + varint(migrationMessageMax) +
                        Bytes(migrationMessageMax - 3, 'x');  // 65,537 bytes
  // A tenth varint byte has room for bit 63 alone, so 2 in that place is refused, as is an
  // eleventh byte. The link with a NUL gives its length, 38, because the string would otherwise
  // end at "off". Base64 of 65,536 and of 65,537 bytes is 87,384 characters in both cases, so the
  // first size case can be told only by the decoded bytes, while 87,388 characters are too many as
  // text.
  const struct {
    const char *what;
    std::string link;
    UriRefusal why;
  } cases[] = {
      {"truncated message", linkOf(good.substr(0, good.size() - 1)), badMigrationData},
      {"truncated account", linkOf(good.substr(0, 5)), badMigrationData},
      {"length past the end", linkOf(lengthField(1, inner) + "\x0a\x7f"), badMigrationData},
      {"over-long varint", linkOf(lengthField(1, inner) + "\x10" + Bytes(10, '\x80') + "\x01"),
       badMigrationData},
      {"tenth varint byte too large", linkOf("\x10" + Bytes(9, '\xff') + "\x02"), badMigrationData},
      {"start group", linkOf(lengthField(1, inner) + tag(9, 3)), badMigrationData},
      {"end group", linkOf(tag(9, 4)), badMigrationData},
      {"wire type 6", linkOf(tag(9, 6)), badMigrationData},
      {"field number 0", linkOf(tag(0, 0) + "\x01"), badMigrationData},
      {"account as a number", linkOf(numberField(1, 5)), badMigrationData},
      {"secret as a number", linkOf(lengthField(1, numberField(1, 5))), badMigrationData},
      {"digits as bytes", linkOf(lengthField(1, lengthField(5, "x"))), badMigrationData},
      {"fixed64 cut short", linkOf(tag(9, 1) + "1234567"), badMigrationData},
      {"not base64", "otpauth-migration://offline?data=AB*D", badMigrationData},
      {"base64 of impossible length", "otpauth-migration://offline?data=ABCDE", badMigrationData},
      {"bad escape", "otpauth-migration://offline?data=AB%2", badEscape},
      {"no data", "otpauth-migration://offline?foo=bar", noMigrationData},
      {"no query", "otpauth-migration://offline", noMigrationData},
      {"empty data", "otpauth-migration://offline?data=", noMigrationData},
      {"data without =", "otpauth-migration://offline?data", noMigrationData},
      {"no account in the message", linkOf(numberField(2, 1)), noMigrationData},
      {"data twice", linkOf(good) + "&data=AAAA", malformed},
      {"NUL byte", std::string("otpauth-migration://off\0line?data=AAAA", 38), malformed},
      {"message over 64 KiB", linkOf(tooLong), migrationTooLarge},
      {"base64 text over its limit", "otpauth-migration://offline?data=" + std::string(87388, 'A'),
       migrationTooLarge},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    readLink(c.link);
    // Several of these messages hold whole accounts before the fault; the truncated one has two. A
    // count of one shows that they were taken back and that the refusal alone is left.
    ASSERT_EQ(1, list.count);
    EXPECT_EQ(c.why, list.items[0].refusal);
    EXPECT_EQ(0, list.items[0].account.secretLength);
  }
}

TEST(ReadMigrationUri, MessageOf64KiBIsRead) {
  const Account a{"\x01\x02", "n", "i", 1, 1, 2};
  Bytes message = lengthField(1, parametersOf(a));
  // The 4 is the filler's own tag byte and its three-byte length. The account takes 20 bytes, so
  // 65,512 bytes of filler bring the message to exactly 65,536.
  message += lengthField(9, Bytes(migrationMessageMax - message.size() - 4, 'p'));
  ASSERT_EQ(migrationMessageMax, message.size());
  readLink(linkOf(message));
  ASSERT_EQ(1, list.count);
  EXPECT_EQ(none, list.items[0].refusal);
}

TEST(ReadMigrationUri, AccountsBeyondTheListAreCounted) {
  // Once the list is full, reading goes on so that the rest can be counted: the seven extra
  // accounts appear in more and not as items.
  std::vector<Account> accounts(maxImportCount + 7, Account{"\x01", "n", "", 1, 1, 2});
  readLink(linkOf(messageOf(accounts)));
  EXPECT_EQ(maxImportCount, list.count);
  EXPECT_EQ(7, list.more);
}

// A broken message after a full list leaves the list as it was, and its one refused item is
// counted beyond it.
TEST(ReadMigrationUri, BrokenMessageTakesBackWhatItAdded) {
  list = {};
  std::vector<Account> accounts(3, Account{"\x01", "n", "", 1, 1, 2});
  // The tail is an account tag that promises 127 bytes with none behind it, so the fault shows
  // only after three good accounts have been read.
  Bytes message = messageOf(accounts) + "\x0a\x7f";
  // The message reader reports the fault by its result and adds no item, hence a count of 0 here.
  // The same tail sent through readMigrationUri ends as one refused item.
  ASSERT_FALSE(readMigrationMessage(reinterpret_cast<const uint8_t *>(message.data()),
                                    message.size(), &list));
  EXPECT_EQ(0, list.count);
  EXPECT_EQ(0, list.more);
}

TEST(ReadImportText, LinesInOrderBlanksSkipped) {
  const Account a{"\x01\x02", "mig", "", 1, 1, 2};
  const std::string text =
      "  \r\n otpauth://totp/one?secret=JBSWY3DP \r\n\n\t" + linkOf(messageOf({a, a})) +
      "\t\nnot a link\notpauth://hotp/x?secret=A"
      "\r\n" +
      "otpauth-migration://offline?data=***\r\n  \n" + "otpauth://totp/last?secret=KRUGS4ZA";
  // Stale values that readImportText has to clear itself, since its callers here do not empty the
  // list before the call.
  list.count = -5;
  list.more = 9;
  readImportText(text.data(), text.size(), &list);
  // Six lines that are not blank give seven items, because the migration link brings two, placed
  // where its line stands. The HOTP line is refused for its secret but still shows its name, and
  // the last line counts without a line break.
  const struct {
    const char *name;
    UriRefusal why;
  } expected[] = {{"one", none},       {"mig", none},          {"mig", none}, {"", notALink},
                  {"x", secretTooShort}, {"", badMigrationData}, {"last", none}};
  ASSERT_EQ(7, list.count);
  EXPECT_EQ(0, list.more);
  for (int i = 0; i < list.count; i++) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(expected[i].name, list.items[i].account.name);
    EXPECT_EQ(expected[i].why, list.items[i].refusal);
  }
}

TEST(ReadImportText, NothingButBlanksGivesNoItem) {
  const std::string text = " \r\n\t\n\r\n";
  readImportText(text.data(), text.size(), &list);
  EXPECT_EQ(0, list.count);
  // A null pointer is allowed together with a size of 0.
  readImportText(nullptr, 0, &list);
  EXPECT_EQ(0, list.count);
}

TEST(ReadImportText, LinesBeyondTheListAreCounted) {
  std::string text;
  for (int i = 0; i < maxImportCount + 3; i++) text += "otpauth://totp/x?secret=JBSWY3DP\n";
  readImportText(text.data(), text.size(), &list);
  EXPECT_EQ(maxImportCount, list.count);
  EXPECT_EQ(3, list.more);
}

}  // namespace
