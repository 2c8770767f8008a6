// Reading otpauth:// links and writing an entry's link: the hard cases of the key URI format,
// every refusal, and the round trip entry -> link -> account.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "otp/base32.h"
#include "otp/code.h"
#include "otp/hash.h"
#include "transfer/account.h"
#include "transfer/otpauth_read.h"
#include "transfer/otpauth_write.h"
#include "transfer/uri_refusal.h"

using enum UriRefusal;

namespace {

// Checks two directions of one format: a link parsed into an ImportedAccount or a refusal reason,
// and an Entry turned into a link. The reading tests walk tables of links beside the expected
// fields or reason; the writing tests compare exact text first and then feed the written link back
// to the reader, so the two sides are held to the same rules. Expected secrets are given as base32
// and decoded here, so comparisons are made on bytes. Each case uses its own account or entry; the
// only shared state is the constant tables and strings, which are built in the order they stand.
std::vector<uint8_t> bytesOf(const char *base32) {
  uint8_t bytes[64];
  int n = base32Decode(base32, bytes, sizeof bytes);
  return std::vector<uint8_t>(bytes, bytes + (n > 0 ? n : 0));
}

// Only the first secretLength bytes are taken, so whatever a test put in the rest of the array
// beforehand does not enter the comparison. A wrong length still shows, as a vector of another
// size.
std::vector<uint8_t> secretOf(const ImportedAccount &account) {
  return std::vector<uint8_t>(account.secret, account.secret + account.secretLength);
}

// The rows fill this struct by position, so a field added or moved here has to be added or moved
// in each row. The link and name are std::string because several rows build them from repeated
// characters.
struct Taken {
  const char *what;
  std::string uri;
  std::string name;
  // Written in plain upper case without padding even where the link's own spelling differs: the
  // link's jbsw%20y3dp+ehpk-3pxp%3D%3d must give the same bytes as JBSWY3DPEHPK3PXP.
  const char *secret;  // base32
  int algorithm, digits, interval;
};

// These strings are used while takenCases is being built. Objects of one source file are
// initialised in the order of their definitions, so they have to stay above the table.
const std::string a47(47, 'a');
// A name is kept whole as far as the buffer of an imported account holds it.
constexpr size_t nameRoom = importedNameSize - 1;
// Fills the name buffer exactly, leaving one byte for the terminator. The cutting cases are
// measured from this length: nameRoom - 1 letters and a two-byte character need nameRoom + 1
// bytes, so the character goes entirely, while nameRoom - 2 letters and the same character fit to
// the last byte.
const std::string aRoom(nameRoom, 'a');

// Rows that name no options expect SHA1, 6 digits and 30 seconds. A literal colon in the label
// takes precedence over an encoded one: A%3AB:carol has the issuer A:B. The joined name A:B:carol
// would look the same if it were split at the first colon, so the row with issuer=X settles it:
// the result is X:carol, not X:B:carol. Secret lengths are tried at the limit: 103 characters
// carry 515 bits, which is 64 whole bytes and 3 bits over.
const Taken takenCases[] = {
    {"issuer in label and parameter",
     "otpauth://totp/ACME%20Co:john%40example.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME%20Co&"
     "algorithm=SHA1&digits=6&period=30",
     "ACME Co:john@example.com", "JBFHX9CSUMMI2IFV", SHA1, 6, 30},
    {"encoded colon inside the issuer stays in it", "otpauth://totp/A%3AB:carol?secret=JBSWY3DP",
     "A:B:carol", "JBSWY3DP", SHA1, 6, 30},
    {"encoded colon and blank inside the issuer stay in it",
     "otpauth://totp/A%3A%20B:carol?secret=JBSWY3DP", "A: B:carol", "JBSWY3DP", SHA1, 6, 30},
    {"encoded colon inside the issuer goes with it when the parameter wins",
     "otpauth://totp/A%3AB:carol?secret=JBSWY3DP&issuer=X", "X:carol", "JBSWY3DP", SHA1, 6, 30},
    {"encoded colon splits when there is no literal one",
     "otpauth://totp/Bank%3adave?secret=JBSWY3DP", "Bank:dave", "JBSWY3DP", SHA1, 6, 30},
    {"encoded colon in the account after the literal split",
     "otpauth://totp/Bank:a%3Ab?secret=JBSWY3DP", "Bank:a:b", "JBSWY3DP", SHA1, 6, 30},
    {"plus is a blank in a query value, %20 too",
     "otpauth://totp/x?secret=JBSWY3DP&issuer=Big+Corp%20Ltd", "Big Corp Ltd:x", "JBSWY3DP", SHA1,
     6, 30},
    {"plus stays a plus in the label", "otpauth://totp/a+b?secret=JBSWY3DP", "a+b", "JBSWY3DP",
     SHA1, 6, 30},
    {"lower-case padded secret", "otpauth://totp/x?secret=jbswy3dpehpk3pxp====", "x",
     "JBFHX9CSUMMI2IFV", SHA1, 6, 30},
    {"secret with blanks, plus, dashes and encoded padding",
     "otpauth://totp/x?secret=jbsw%20y3dp+ehpk-3pxp%3D%3d", "x", "JBFHX9CSUMMI2IFV", SHA1, 6, 30},
    {"SHA512, 8 digits, 60 seconds",
     "otpauth://totp/x?secret=JBSWY3DP&algorithm=sha512&digits=8&period=60", "x", "JBSWY3DP",
     SHA512, 8, 60},
    {"SHA256, 7 digits, the period's limits and leading zeros",
     "otpauth://totp/x?secret=JBSWY3DP&algorithm=Sha256&digits=07&period=86400", "x", "JBSWY3DP",
     SHA256, 7, 86400},
    {"period of one second", "otpauth://totp/x?secret=JBSWY3DP&period=0001", "x", "JBSWY3DP", SHA1,
     6, 1},
    {"issuer parameter wins over the label's prefix",
     "otpauth://totp/Old:eve?secret=JBSWY3DP&issuer=New", "New:eve", "JBSWY3DP", SHA1, 6, 30},
    {"issuer parameter alone", "otpauth://totp/eve?issuer=New&secret=JBSWY3DP", "New:eve",
     "JBSWY3DP", SHA1, 6, 30},
    {"parameters without = count as empty",
     "otpauth://totp/Old:x?secret=JBSWY3DP&issuer&digits&period&algorithm", "Old:x", "JBSWY3DP",
     SHA1, 6, 30},
    {"unknown parameters ignored",
     "otpauth://totp/x?image=http%3A%2F%2Fa&secret=JBSWY3DP&counter=7&foo", "x", "JBSWY3DP", SHA1,
     6, 30},
    {"scheme and type in any case", "OTPAUTH://ToTp/x?SECRET=JBSWY3DP", "x", "JBSWY3DP", SHA1, 6,
     30},
    {"blanks around the label parts", "otpauth://totp/%20Acme%20:%20%20bob%20?secret=JBSWY3DP",
     "Acme:bob", "JBSWY3DP", SHA1, 6, 30},
    {"empty label", "otpauth://totp/?secret=JBSWY3DP", "", "JBSWY3DP", SHA1, 6, 30},
    {"empty issuer part", "otpauth://totp/:acct?secret=JBSWY3DP", "acct", "JBSWY3DP", SHA1, 6, 30},
    {"empty account part", "otpauth://totp/Iss:?secret=JBSWY3DP", "Iss", "JBSWY3DP", SHA1, 6, 30},
    {"control characters dropped", "otpauth://totp/a%07b%7F%0D%0A%00c?secret=JBSWY3DP", "abc",
     "JBSWY3DP", SHA1, 6, 30},
    {"C1 controls dropped", "otpauth://totp/a%C2%80b%C2%9Bc%C2%9F?secret=JBSWY3DP", "abc",
     "JBSWY3DP", SHA1, 6, 30},
    {"bidirectional controls dropped",
     "otpauth://totp/evil%E2%80%AEgpj.exe%E2%80%AA%E2%80%AC%E2%81%A6x%E2%81%A9?secret=JBSWY3DP",
     "evilgpj.exex", "JBSWY3DP", SHA1, 6, 30},
    {"bytes that are not UTF-8 dropped",
     "otpauth://totp/caf%E9%FF%C0%AF%80x%ED%A0%80y%F4%90%80%80%E2%82z?secret=JBSWY3DP", "cafxyz",
     "JBSWY3DP", SHA1, 6, 30},
    {"UTF-8 and the marks beside the controls kept",
     "otpauth://totp/Z%C3%BCrich%20%E2%82%AC%C2%A0%E2%80%8E%F0%9F%98%80?secret=JBSWY3DP",
     "Z\xC3\xBCrich \xE2\x82\xAC\xC2\xA0\xE2\x80\x8E\xF0\x9F\x98\x80", "JBSWY3DP", SHA1, 6, 30},
    {"blanks behind dropped characters trimmed",
     "otpauth://totp/%E2%80%AE%20Acme%20%C2%85:%20%FFbob%20%1B?secret=JBSWY3DP", "Acme:bob",
     "JBSWY3DP", SHA1, 6, 30},
    {"an issuer of hidden characters alone gives way to the label's",
     "otpauth://totp/Old:x?secret=JBSWY3DP&issuer=%E2%80%AE%C2%85", "Old:x", "JBSWY3DP", SHA1, 6,
     30},
    {"leading # and blanks dropped", "otpauth://totp/%23%20%23hash%23?secret=JBSWY3DP", "hash#",
     "JBSWY3DP", SHA1, 6, 30},
    {"longer than the table's 47 characters: kept whole",
     "otpauth://totp/Example:" + a47 + "bbbb?secret=JBSWY3DP", "Example:" + a47 + "bbbb",
     "JBSWY3DP", SHA1, 6, 30},
    {"cut before a two-byte character that would be split",
     "otpauth://totp/" + std::string(nameRoom - 1, 'a') + "%C3%A9z?secret=JBSWY3DP",
     std::string(nameRoom - 1, 'a'), "JBSWY3DP", SHA1, 6, 30},
    {"cut before a four-byte character that would be split",
     "otpauth://totp/" + std::string(nameRoom - 3, 'a') + "%F0%9F%98%80?secret=JBSWY3DP",
     std::string(nameRoom - 3, 'a'), "JBSWY3DP", SHA1, 6, 30},
    {"a character that ends at the cut is kept",
     "otpauth://totp/" + std::string(nameRoom - 2, 'a') + "%C3%A9z?secret=JBSWY3DP",
     std::string(nameRoom - 2, 'a') + "\xC3\xA9", "JBSWY3DP", SHA1, 6, 30},
    {"cut where the buffer ends, then trailing blanks removed",
     "otpauth://totp/" + std::string(nameRoom - 3, 'a') + "%20%20%20%20bbb?secret=JBSWY3DP",
     std::string(nameRoom - 3, 'a'), "JBSWY3DP", SHA1, 6, 30},
    {"long name cut", "otpauth://totp/" + aRoom + "bbbb?secret=JBSWY3DP", aRoom, "JBSWY3DP", SHA1,
     6, 30},
    {"an empty pin or encoder changes nothing",
     "otpauth://totp/x?secret=JBSWY3DP&pin=&encoder", "x", "JBSWY3DP", SHA1, 6, 30},
    {"an issuer that only begins with Steam",
     "otpauth://totp/Steamworks:dev?secret=JBSWY3DP", "Steamworks:dev", "JBSWY3DP", SHA1, 6, 30},
    {"the issuer parameter wins over a Steam label",
     "otpauth://totp/Steam:me?secret=JBSWY3DP&issuer=Valve", "Valve:me", "JBSWY3DP", SHA1, 6, 30},
    {"64-byte secret", "otpauth://totp/x?secret=" + std::string(103, 'A'), "x",
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
     "AAAAAAAAAA",
     SHA1, 6, 30},
};

TEST(ReadOtpauthUri, HardCasesAreTaken) {
  for (const Taken &c : takenCases) {
    // The trace lasts for one pass of the loop and puts the row's description into any failure
    // message; without it a failed comparison would not tell which row it came from.
    SCOPED_TRACE(c.what);
    ImportedAccount account;
    // Fills the account with a byte pattern first, so that a field the reader forgets to set shows
    // up as 0x5A5A5A5A rather than passing by luck on memory that happened to be zero.
    memset(&account, 0x5A, sizeof account);
    // An ASSERT leaves the whole test at the first link that is refused, since the fields compared
    // below mean nothing then; the EXPECT lines let the remaining fields and rows run.
    ASSERT_EQ(none, readOtpauthUri(c.uri.data(), c.uri.size(), &account));
    EXPECT_EQ(c.name, account.name);
    EXPECT_EQ(bytesOf(c.secret), secretOf(account));
    EXPECT_EQ(c.algorithm, account.algorithm);
    EXPECT_EQ(c.digits, account.digits);
    EXPECT_EQ(c.interval, account.interval);
  }
}

// Steam's and HOTP's accounts as the peers write their links.
struct Kind {
  std::string uri;
  std::string name;
  int algorithm, digits, interval;
  // Tells the two kinds of code apart: when true, counter holds the number from the link; when
  // false, the reader must still set counter to 0, even if a totp link carried counter=5.
  bool counterBased;
  uint64_t counter;
};

// Steam's codes are chosen in three ways here: by the type steam, by encoder=steam, and by an
// issuer that reads Steam in any case once blanks are trimmed. Each gives 5 digits and 30 seconds
// without the link having to say so. For hotp the interval stays 30 whatever the period says, so
// period=0 is taken there although a totp link with it is refused. The largest counter taken is
// 9223372036854775807, the top of a signed 64-bit number.
const Kind kindCases[] = {
    {"otpauth://hotp/Bank:ann?secret=JBSWY3DP&counter=17", "Bank:ann", SHA1, 6, 30, true, 17},
    {"otpauth://HOTP/x?secret=JBSWY3DP&counter=0", "x", SHA1, 6, 30, true, 0},
    // An HOTP link's period says nothing; its hash and digits are as TOTP's.
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=5&algorithm=SHA256&digits=8&period=60", "x",
     SHA256, 8, 30, true, 5},
    {"otpauth://hotp/x?secret=JBSWY3DP&period=0&counter=9223372036854775807", "x", SHA1, 6, 30,
     true, 9223372036854775807u},
    // The issuer Steam makes no HOTP account Steam's.
    {"otpauth://hotp/Steam:me?secret=JBSWY3DP&counter=2", "Steam:me", SHA1, 6, 30, true, 2},
    // A totp link's counter is passed over, as before.
    {"otpauth://totp/x?secret=JBSWY3DP&counter=5", "x", SHA1, 6, 30, false, 0},
    // Aegis writes otpauth://steam/ with Steam's values repeated.
    {"otpauth://steam/Steam%3Ame?period=30&digits=5&algorithm=SHA1&secret=JBSWY3DP&issuer=Steam",
     "Steam:me", STEAM, 5, 30, false, 0},
    {"otpauth://STEAM/me?secret=JBSWY3DP", "me", STEAM, 5, 30, false, 0},
    // encoder=steam, as the libraries read it.
    {"otpauth://totp/me?secret=JBSWY3DP&encoder=steam", "me", STEAM, 5, 30, false, 0},
    {"otpauth://totp/me?secret=JBSWY3DP&issuer=Steam&digits=5&encoder=STEAM", "Steam:me", STEAM,
     5, 30, false, 0},
    // The issuer Steam, as Steam's own link and the apps that go by it write it.
    {"otpauth://totp/Steam:me?secret=JBSWY3DP&issuer=Steam", "Steam:me", STEAM, 5, 30, false, 0},
    {"otpauth://totp/Steam:me?secret=JBSWY3DP", "Steam:me", STEAM, 5, 30, false, 0},
    {"otpauth://totp/Steam:me?secret=JBSWY3DP&issuer=Steam&digits=5", "Steam:me", STEAM, 5, 30,
     false, 0},
    {"otpauth://totp/Steam%3Ame?secret=JBSWY3DP", "Steam:me", STEAM, 5, 30, false, 0},
    {"otpauth://totp/me?secret=JBSWY3DP&issuer=%20steam%20", "steam:me", STEAM, 5, 30, false, 0},
    // No issuer before the literal colon: a TOTP account named so, as the writer gives it.
    {"otpauth://totp/:Steam%3Ame?secret=JBSWY3DP", "Steam:me", SHA1, 6, 30, false, 0},
    {"otpauth://totp/:Steam:me?secret=JBSWY3DP", "Steam:me", SHA1, 6, 30, false, 0},
    // An issuer that only begins with Steam is another.
    {"otpauth://totp/Steamy:me?secret=JBSWY3DP", "Steamy:me", SHA1, 6, 30, false, 0},
};

TEST(ReadOtpauthUri, SteamAndHotpFormsAreTaken) {
  for (const Kind &c : kindCases) {
    SCOPED_TRACE(c.uri);
    ImportedAccount account;
    memset(&account, 0x5A, sizeof account);
    ASSERT_EQ(none, readOtpauthUri(c.uri.data(), c.uri.size(), &account));
    EXPECT_EQ(c.name, account.name);
    // The table has no secret column because its links all carry this one; a new row with another
    // secret would need a field of its own.
    EXPECT_EQ(bytesOf("JBSWY3DP"), secretOf(account));
    EXPECT_EQ(c.algorithm, account.algorithm);
    EXPECT_EQ(c.digits, account.digits);
    EXPECT_EQ(c.interval, account.interval);
    EXPECT_EQ(c.counterBased, account.counterBased);
    EXPECT_EQ(c.counter, account.counter);
  }
}

// A backup's type alone says how its codes are made: its totp account with the issuer Steam is
// a TOTP account.
TEST(ReadOtpauthUri, WhenTheTypeDecidesTheIssuerSteamIsOnlyAName) {
  const std::string uri = "otpauth://totp/Steam:me?secret=JBSWY3DP&issuer=Steam";
  ImportedAccount account;
  // The last argument stops the issuer from choosing Steam's codes. The same link without it, in
  // kindCases, gives STEAM and 5 digits; here the name is unchanged but the values are TOTP's
  // defaults.
  ASSERT_EQ(none, readOtpauthUri(uri.data(), uri.size(), &account, true));
  EXPECT_STREQ("Steam:me", account.name);
  EXPECT_EQ(SHA1, account.algorithm);
  EXPECT_EQ(6, account.digits);
  const std::string steam = "otpauth://totp/me?secret=JBSWY3DP&encoder=steam";
  // An explicit encoder=steam still counts with the argument set. The account is the one filled by
  // the first read, so the second read also has to replace the SHA1 left in it.
  ASSERT_EQ(none, readOtpauthUri(steam.data(), steam.size(), &account, true));
  EXPECT_EQ(STEAM, account.algorithm);
}

struct Refused {
  // A std::string and not a C string, because one row holds a zero byte in its label. That row
  // states its length, 34, since a literal without it would end at the zero byte.
  std::string uri;
  UriRefusal why;
};

// Some rows have two faults and so fix which reason is given: a pin beside digits=9 reports
// codeParameter, and so does an encoder in a link with no secret, while a repeated pin reports
// malformed. Names of parameters are compared without case, so Digits and digits are a repeat.
// Numbers must be digits to their end: 1%000 decodes to 1, a zero byte and 0, which a parser that
// stops at the zero byte would take as 1. The value 99999999999999999999 is beyond 64 bits and
// must be refused, not wrapped.
const Refused refusedCases[] = {
    // An HOTP link must say which code is next; a Steam account's codes are fixed and come
    // from the clock.
    {"otpauth://HOTP/x?secret=JBSWY3DP", noCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=", noCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=9223372036854775808", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=99999999999999999999", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=-1", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=%2B1", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=1+", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=1%000", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=0x10", badCounter},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=1&digits=5", badDigits},
    {"otpauth://hotp/x?secret=JBSWY3DP&counter=1&encoder=steam", steamCounter},
    {"otpauth://steam/x?secret=JBSWY3DP&counter=3", steamCounter},
    {"otpauth://totp/x?secret=JBSWY3DP&encoder=steam&counter=0", steamCounter},
    {"otpauth://steam/x?secret=JBSWY3DP&digits=6", steamOptions},
    {"otpauth://steam/x?secret=JBSWY3DP&period=60", steamOptions},
    {"otpauth://totp/me?secret=JBSWY3DP&encoder=steam&algorithm=SHA256", steamOptions},
    {"otpauth://totp/Steam:me?secret=JBSWY3DP&digits=8", steamOptions},
    {"otpauth://totp/me?secret=JBSWY3DP&issuer=Steam&period=15", steamOptions},
    {"otpauth://totp/x?secret=JBSWY3DP&algorithm=STEAM", badAlgorithm},
    {"otpauth://steam/x?secret=JBSWY3DP&algorithm=STEAM", badAlgorithm},
    {"otpauth://totp/x?secret=JBSWY3DP&pin=1234", codeParameter},
    {"otpauth://totp/x?secret=JBSWY3DP&PIN=1234&digits=9", codeParameter},
    {"otpauth://totp/x?secret=JBSWY3DP&encoder=yandex", codeParameter},
    {"otpauth://totp/x?encoder=base32", codeParameter},
    {"otpauth://totp/x?secret=JBSWY3DP&pin=1&pin=2", malformed},
    {"otpauth://motp/x?secret=JBSWY3DP", unknownType},
    {"otpauth:///x?secret=JBSWY3DP", unknownType},
    {"otpauth://totp/x", noSecret},
    {"otpauth://totp/x?issuer=a", noSecret},
    {"otpauth://totp/x?secret=", noSecret},
    {"otpauth://totp/x?secret", noSecret},
    {"otpauth://totp/x?secret=%3D%3D+-", noSecret},
    {"otpauth://totp/x?secret=JBSWY3D1", secretNotBase32},
    {"otpauth://totp/x?secret=JBSW%00Y3DP", secretNotBase32},
    {"otpauth://totp/x?secret=JBSWY3DP%0A", secretNotBase32},
    {"otpauth://totp/x?secret=A", secretTooShort},
    {"otpauth://totp/x?secret=" + std::string(104, 'A'), secretTooLong},
    {"otpauth://totp/x?secret=" + std::string(5000, 'A'), secretTooLong},
    {"otpauth://totp/x?secret=JBSWY3DP&algorithm=MD5", badAlgorithm},
    {"otpauth://totp/x?secret=JBSWY3DP&algorithm=SHA-1", badAlgorithm},
    {"otpauth://totp/x?secret=JBSWY3DP&algorithm=SHA1%00", badAlgorithm},
    {"otpauth://totp/x?secret=JBSWY3DP&digits=5", badDigits},
    {"otpauth://totp/x?secret=JBSWY3DP&digits=9", badDigits},
    {"otpauth://totp/x?secret=JBSWY3DP&digits=%2B6", badDigits},
    {"otpauth://totp/x?secret=JBSWY3DP&digits=6a", badDigits},
    {"otpauth://totp/x?secret=JBSWY3DP&digits=6%00", badDigits},
    {"otpauth://totp/x?secret=JBSWY3DP&period=30%009", badInterval},
    {"otpauth://totp/x?secret=JBSWY3DP&digits=99999999999999999999", badDigits},
    {"otpauth://totp/x?secret=JBSWY3DP&period=0", badInterval},
    {"otpauth://totp/x?secret=JBSWY3DP&period=86401", badInterval},
    {"otpauth://totp/x?secret=JBSWY3DP&period=-30", badInterval},
    {"otpauth://totp/x?secret=JBSWY3DP&period=3+0", badInterval},
    {"otpauth://totp/x?secret=JBSWY3DP&period=30s", badInterval},
    {"http://totp/x?secret=JBSWY3DP", notALink},
    {"otpauth:/totp/x?secret=JBSWY3DP", notALink},
    {"", notALink},
    {"otpauth://totp?secret=JBSWY3DP", malformed},
    {"otpauth://totp", malformed},
    {"otpauth://totp?x=/y&secret=JBSWY3DP", malformed},
    {std::string("otpauth://totp/a\0b?secret=JBSWY3DP", 34), malformed},
    {"otpauth://totp/x?secret=JBSWY3DP&secret=KRUGS4ZA", malformed},
    {"otpauth://totp/x?secret=JBSWY3DP&Digits=6&digits=8", malformed},
    {"otpauth://totp/x%2?secret=JBSWY3DP", badEscape},
    {"otpauth://totp/x?secret=JBSWY3DP&issuer=%G0", badEscape},
    {"otpauth://totp/x?secret=JBSWY3DP&issuer=a%", badEscape},
    {"otpauth://totp/x?secret=JBSWY3DP&foo=%zz", badEscape},
};

TEST(ReadOtpauthUri, EveryRefusal) {
  for (const Refused &c : refusedCases) {
    // Cut to 80 characters because one row's secret alone is 5000 characters long and would flood
    // the failure message.
    SCOPED_TRACE(c.uri.substr(0, 80));
    ImportedAccount account;
    EXPECT_EQ(c.why, readOtpauthUri(c.uri.data(), c.uri.size(), &account));
    EXPECT_EQ(0, account.secretLength);  // nothing of a refused secret is kept
    // Compares the whole array and not just secretLength bytes. In JBSWY3D1 the bad character
    // comes last, so bytes decoded from the characters before it could otherwise stay behind a
    // length of 0.
    EXPECT_EQ(std::string(sizeof account.secret, '\0'),
              std::string(reinterpret_cast<const char *>(account.secret), sizeof account.secret));
  }
}

// A refused account whose link gives a label keeps its name, so the import window can say
// which account it was.
TEST(ReadOtpauthUri, ARefusedAccountKeepsItsName) {
  // The name is expected as a finished import would show it, with the issuer parameter applied:
  // Shop:bo%20b with issuer=Store gives Store:bo b, although digits=9 stands before the issuer in
  // the link. A label with a broken escape yields no name at all, hence the empty string in the
  // last row.
  const struct {
    std::string uri;
    UriRefusal why;
    const char *name;
  } cases[] = {
      {"otpauth://hotp/Bank:ann?secret=JBSWY3DP", noCounter, "Bank:ann"},
      {"otpauth://totp/Shop:bo%20b?secret=JBSWY3DP&digits=9&issuer=Store", badDigits, "Store:bo b"},
      {"otpauth://totp/Mail?secret=JBSWY3D1", secretNotBase32, "Mail"},
      {"otpauth://totp/Steam:me?secret=JBSWY3DP&issuer=Steam&digits=6", steamOptions,
       "Steam:me"},
      {"otpauth://totp/Bank:ann?secret=JBSWY3DP&pin=0000", codeParameter, "Bank:ann"},
      {"otpauth://totp/x%2?secret=JBSWY3DP", badEscape, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.uri);
    ImportedAccount account;
    EXPECT_EQ(c.why, readOtpauthUri(c.uri.data(), c.uri.size(), &account));
    // EXPECT_STREQ compares the characters. Both sides are C strings here, and EXPECT_EQ would
    // compare their addresses.
    EXPECT_STREQ(c.name, account.name);
  }
}

TEST(UriRefusalText, EveryReasonHasItsOwnText) {
  std::vector<std::string> seen;
  // Walks the reasons by number, which relies on the enumeration running without gaps from
  // notALink to migrationTooLarge. A reason added after migrationTooLarge is not reached until
  // this bound is moved.
  for (int why = int(notALink); why <= int(migrationTooLarge); why++) {
    std::string text = uriRefusalText(UriRefusal(why));
    SCOPED_TRACE(text);
    // Must stop the test, not just record a failure: the checks below read the first and last
    // character, and back() on an empty string is undefined.
    ASSERT_FALSE(text.empty());
    // Shown after "refused: ": a lower-case start, save for an abbreviation.
    EXPECT_TRUE(islower(text[0]) || text.compare(0, 4, "HOTP") == 0);
    EXPECT_NE('.', text.back());
    // Each text is compared with those before it, so two reasons that share a wording fail here
    // and the message names the shared text.
    for (const std::string &other : seen) EXPECT_NE(other, text);
    seen.push_back(text);
  }
  // The value for success is outside the loop's range and has an empty text, the opposite of what
  // the loop demands of a reason.
  EXPECT_STREQ("", uriRefusalText(none));
}

// --- the link of an entry

Entry entryOf(const std::string &name, const std::vector<uint8_t> &secret, int algorithm = SHA1,
              int digits = 6, int interval = 30, bool counterBased = false,
              uint64_t counter = 0) {
  // Zeroes the entry first, so the bytes behind the name and the secret are the same in each run.
  Entry entry{};
  entry.counterBased = counterBased;
  entry.counter = counter;
  // Cuts a name that is too long for the field and always ends it with a zero byte. The longest
  // names used below have 47 bytes, the table's limit, and arrive whole.
  snprintf(entry.name, sizeof entry.name, "%s", name.c_str());
  // Copies without a check of its own, so the caller must not pass more than the entry's secret
  // array holds; the tests here go up to 64 bytes.
  memcpy(entry.secret, secret.data(), secret.size());
  entry.secretLength = int32_t(secret.size());
  entry.algorithm = algorithm;
  entry.digits = digits;
  entry.interval = interval;
  return entry;
}

std::string uriOf(const Entry &entry) {
  char uri[otpauthUriSize];
  // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in a
  // function that returns a string.
  EXPECT_TRUE(writeOtpauthUri(entry, uri, sizeof uri));
  return uri;
}

TEST(WriteOtpauthUri, IssuerParameterAndOnlyOptionsThatDiffer) {
  EXPECT_EQ("otpauth://totp/plain?secret=JBSWY3DP", uriOf(entryOf("plain", bytesOf("JBSWY3DP"))));
  // The colon between issuer and account stays literal, while the blank and the @ are encoded. The
  // blank is written as %20 and not as a plus, since the reader keeps a plus in a label as a plus.
  EXPECT_EQ("otpauth://totp/ACME%20Co:john%40example.com?secret=JBSWY3DP&issuer=ACME%20Co",
            uriOf(entryOf("ACME Co:john@example.com", bytesOf("JBSWY3DP"))));
  EXPECT_EQ("otpauth://totp/x?secret=JBSWY3DP&algorithm=SHA512&digits=8&period=60",
            uriOf(entryOf("x", bytesOf("JBSWY3DP"), SHA512, 8, 60)));
  // Options are left out one by one: only the period differs from SHA1, 6 and 30, so only the
  // period is written.
  EXPECT_EQ("otpauth://totp/x?secret=JBSWY3DP&period=45",
            uriOf(entryOf("x", bytesOf("JBSWY3DP"), SHA1, 6, 45)));
  // A colon that cannot split (a blank beside it would be trimmed away) is encoded, after a
  // literal one that leaves the issuer empty.
  EXPECT_EQ("otpauth://totp/:a%20%3A%20b?secret=JBSWY3DP",
            uriOf(entryOf("a : b", bytesOf("JBSWY3DP"))));
}

TEST(WriteOtpauthUri, HotpWithItsCounterSteamWithItsEncoder) {
  const std::vector<uint8_t> secret = bytesOf("JBSWY3DP");
  EXPECT_EQ("otpauth://hotp/Bank:ann?secret=JBSWY3DP&issuer=Bank&counter=17",
            uriOf(entryOf("Bank:ann", secret, SHA1, 6, 30, true, 17)));
  // The counter is written even when it is 0, unlike options at their defaults, because the reader
  // refuses an hotp link without one as noCounter.
  EXPECT_EQ("otpauth://hotp/x?secret=JBSWY3DP&algorithm=SHA256&digits=8&counter=0",
            uriOf(entryOf("x", secret, SHA256, 8, 30, true, 0)));
  EXPECT_EQ("otpauth://totp/Steam:me?secret=JBSWY3DP&issuer=Steam&digits=5&encoder=steam",
            uriOf(entryOf("Steam:me", secret, STEAM, 5, 30)));
  // With no issuer in the name, encoder=steam is what tells the reader whose codes these are.
  // Without it, digits=5 on a totp link would be refused as badDigits.
  EXPECT_EQ("otpauth://totp/gamer?secret=JBSWY3DP&digits=5&encoder=steam",
            uriOf(entryOf("gamer", secret, STEAM, 5, 30)));
  // A TOTP account whose issuer reads Steam: no issuer, so that no reader takes Steam's codes.
  EXPECT_EQ("otpauth://totp/:steam%3Ame?secret=JBSWY3DP",
            uriOf(entryOf("steam:me", secret)));
}

TEST(WriteOtpauthUri, RoundTripGivesTheEntryBack) {
  std::vector<uint8_t> secret64(64);
  // 37 is odd, so the 64 values are all different modulo 256 (1, 38, 75 and so on; the eighth is
  // 260 - 256 = 4). A byte lost, repeated or moved on the way therefore changes the result.
  for (size_t i = 0; i < secret64.size(); i++) secret64[i] = uint8_t(i * 37 + 1);
  // A name that is not UTF-8 comes back without the bytes that are not: a link's name is
  // UTF-8, and the reader keeps only characters that a name shows.
  struct Name {
    // What goes into the entry and what must come back from the link. The two differ only where
    // bytes that are not UTF-8 or hidden characters are dropped.
    std::string name, back;
    // Needed beside the std::string constructor: a literal in the list below would otherwise take
    // two user-defined conversions, to std::string and then to Name, and C++ allows only one.
    Name(const char *same) : name(same), back(same) {}
    Name(const std::string &same) : name(same), back(same) {}
    Name(const std::string &sent, const std::string &received) : name(sent), back(received) {}
  };
  // Names that could be misread on the way back. Blanks beside a colon would be trimmed if the
  // colon split the label. In a%3Ab the percent sign itself has to be encoded, or the reader would
  // turn the text into a:b. The Steam names are run with TOTP and HOTP values too, so their issuer
  // must not make the reader choose Steam's codes.
  const Name names[] = {
      "",
      "plain",
      "Acme:bob",
      "x:y:z",
      "a : b",
      "a :b",
      "a: b",
      ":lead",
      "trail:",
      ":",
      "::",
      "a%3Ab",
      "Bank%3Adave",
      "50% off & more?#=+/;,",
      "caf\xC3\xA9:\xE2\x82\xAC",
      {"\xFF\xFE latin-1 \xE9", "latin-1"},
      "a#b",
      "Steam:me",
      "STEAM:me",
      ":Steam",
      "Steam :me",
      std::string(47, 'n'),
      {std::string(23, '\xE9') + ":" + std::string(23, '\xE9'), ""},
      {"a\xE2\x80\xAE" "b:c\xC2\x85", "ab:c"},
      // A name the table cut inside its last character, just after a ":".
      {"ab:\xC3", "ab:"},
      {"caf\xC3\xA9:\xE2\x82", "caf\xC3\xA9:"},
  };
  // Secrets of 1, 10 and 64 bytes, the shortest and longest period, and the lowest and highest
  // counter. The counter-based rows keep the interval at 30, as the reader gives 30 for any hotp
  // link and another value could not come back.
  const struct {
    std::vector<uint8_t> secret;
    int algorithm, digits, interval;
    bool counterBased;
    uint64_t counter;
  } values[] = {{{0x42}, SHA1, 6, 30, false, 0},
                {bytesOf("JBFHX9CSUMMI2IFV"), SHA256, 7, 1, false, 0},
                {secret64, SHA512, 8, 86400, false, 0},
                {{0x42}, STEAM, 5, 30, false, 0},
                {secret64, SHA1, 6, 30, true, 0},
                {bytesOf("JBFHX9CSUMMI2IFV"), SHA512, 8, 30, true, 9223372036854775807u}};
  for (const Name &name : names) {
    for (const auto &v : values) {
      const Entry entry = entryOf(name.name, v.secret, v.algorithm, v.digits, v.interval,
                                  v.counterBased, v.counter);
      const std::string uri = uriOf(entry);
      // Traces the link rather than the name, as it shows both what the writer made of the entry
      // and what the reader was given.
      SCOPED_TRACE(uri);
      ImportedAccount account;
      ASSERT_EQ(none, readOtpauthUri(uri.data(), uri.size(), &account));
      EXPECT_EQ(name.back, account.name);
      EXPECT_EQ(v.secret, secretOf(account));
      EXPECT_EQ(v.algorithm, account.algorithm);
      EXPECT_EQ(v.digits, account.digits);
      EXPECT_EQ(v.interval, account.interval);
      EXPECT_EQ(v.counterBased, account.counterBased);
      EXPECT_EQ(v.counter, account.counter);
    }
  }
}

TEST(WriteOtpauthUri, TheLongestLinkFitsAndATooSmallBufferIsRefused) {
  // 64 bytes are 512 bits, which take 103 base32 characters, the longest secret the reader
  // accepts.
  std::vector<uint8_t> secret64(64, 0xA5);
  // Every byte of the name encoded, a colon that splits, and every option written.
  const Entry worst =
      entryOf(std::string(23, '\xE9') + ":" + std::string(23, '\xE9'), secret64, SHA512, 8, 86400);
  char uri[otpauthUriSize];
  ASSERT_TRUE(writeOtpauthUri(worst, uri, sizeof uri));
  // strlen leaves out the terminator, so length + 1 is the smallest buffer that can hold the link
  // and length is one byte short.
  const size_t length = strlen(uri);
  EXPECT_TRUE(writeOtpauthUri(worst, uri, length + 1));
  EXPECT_FALSE(writeOtpauthUri(worst, uri, length));
  // The refused call was told of length bytes, and exactly those must be zero. The successful call
  // before it left the whole link there, so this also shows that the old text was wiped.
  EXPECT_EQ(std::string(length, '\0'), std::string(uri, length));  // no part of a secret left
  // With a size of 0 there is no room even for a terminator, and the writer must still report
  // failure.
  EXPECT_FALSE(writeOtpauthUri(worst, uri, 0));
  // An HOTP account's largest counter in place of the period.
  const Entry counted = entryOf(std::string(23, '\xE9') + ":" + std::string(23, '\xE9'),
                                secret64, SHA512, 8, 30, true, 9223372036854775807u);
  // The option &counter= with its 19 digits takes 28 characters where &period=86400 takes 13, so
  // this link needs more room than the one above and has to fit otpauthUriSize as well.
  EXPECT_TRUE(writeOtpauthUri(counted, uri, sizeof uri));
}

}  // namespace
