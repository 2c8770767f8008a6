// The base32 codec.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/otp_test_support.h"
#include "otp/base32.h"

using namespace otptest;

namespace {

// Encodes into a buffer of exactly base32TextSize characters, filled with 0x7f so that a missing
// terminator is seen. One byte needs 3 places, "MY" and the NUL; the NUL is then dropped so that
// callers compare plain text.
std::string encode(const Bytes &bytes) {
  std::string text(size_t(base32TextSize(int(bytes.size()))), '\x7f');
  base32Encode(bytes.data(), int(bytes.size()), text.data());
  EXPECT_EQ(text.back(), '\0');
  text.pop_back();
  return text;
}

// Keeps the raw return value beside the bytes, because 0 (nothing decoded) and -1 (refused) both
// leave the bytes empty.
struct Decoded {
  int result;
  Bytes bytes;
};

// Gives the decoder one byte less than the buffer holds. The last byte keeps its 0xA5 unless the
// decoder writes past the capacity, so every call through here checks the bound as well.
Decoded decode(const char *text, int capacity = 64) {
  Bytes out(size_t(capacity) + 1, 0xA5);
  const int result = base32Decode(text, out.data(), capacity);
  EXPECT_EQ(out[size_t(capacity)], 0xA5) << "byte written past the capacity for \"" << text << "\"";
  Decoded d{result, {}};
  // Skipped for -1, which would otherwise form a range that ends before it begins.
  if (result > 0) d.bytes.assign(out.begin(), out.begin() + result);
  return d;
}

}  // namespace

// The 20 bytes whose 32 five-bit groups count from 0 to 31: their text is the alphabet in
// order, and it decodes back to them in either case.
TEST(Base32Test, EveryDigitValueInOrder) {
  const uint8_t counting[20] = {0x00, 0x44, 0x32, 0x14, 0xc7, 0x42, 0x54, 0xb6, 0x35, 0xcf,
                                0x84, 0x65, 0x3a, 0x56, 0xd7, 0xc6, 0x75, 0xbe, 0x77, 0xdf};
  // 32 characters for 160 bits, and the terminator.
  char text[33];
  base32Encode(counting, 20, text);
  EXPECT_STREQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
  for (const char *form :
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", "abcdefghijklmnopqrstuvwxyz234567"}) {
    uint8_t bytes[20] = {};
    EXPECT_EQ(base32Decode(form, bytes, 20), 20) << form;
    EXPECT_EQ(0, std::memcmp(bytes, counting, 20)) << form;
  }
}

TEST(Base32Test, Rfc4648VectorsWithoutPadding) {
  EXPECT_EQ(encode(Bytes{}), "");
  // 0x66 is 01100110: the first five bits are 12, "M", and the other three, filled up with zeros,
  // are 11000 = 24, "Y".
  EXPECT_EQ(encode(fromText("f")), "MY");
  EXPECT_EQ(encode(fromText("fo")), "MZXQ");
  EXPECT_EQ(encode(fromText("foo")), "MZXW6");
  EXPECT_EQ(encode(fromText("foob")), "MZXW6YQ");
  EXPECT_EQ(encode(fromText("fooba")), "MZXW6YTB");
  EXPECT_EQ(encode(fromText("foobar")), "MZXW6YTBOI");
  EXPECT_EQ(encode(fromText("abc")), "MFRGG");
  // 56 one-bits make eleven full groups of 31, "7", and one bit left, which becomes 10000 = 16,
  // "Q".
  EXPECT_EQ(encode(Bytes(7, 0xFF)), "77777777777Q");
}

TEST(Base32Test, EncodeOfNothingOrNegativeLengthIsTheEmptyText) {
  char text[4] = {'x', 'x', 'x', 'x'};
  base32Encode(nullptr, 0, text);
  EXPECT_EQ(text[0], '\0');
  // The untouched x shows that the terminator is the single byte written.
  EXPECT_EQ(text[1], 'x');
  // Put back so that the second call has to write its own terminator; the one left by the first
  // call would hide a missing one.
  text[0] = 'x';
  const uint8_t byte = 1;
  base32Encode(&byte, -3, text);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[1], 'x');
  EXPECT_EQ(base32TextSize(0), 1);
  EXPECT_EQ(base32TextSize(-3), 1);
}

TEST(Base32Test, TextLengths) {
  struct Size {
    int bytes;
    size_t characters;
  };
  // The sizes are written out as numbers, so the formula tested below them is not its own judge.
  for (const Size size :
       {Size{16, 26}, Size{64, 103}, Size{76, 122}, Size{1, 2}, Size{5, 8}, Size{12, 20}}) {
    const Bytes bytes(size_t(size.bytes), 0x5A);
    EXPECT_EQ(encode(bytes).size(), size.characters) << size.bytes << " bytes";
    EXPECT_EQ(base32TextSize(size.bytes), int(size.characters) + 1) << size.bytes << " bytes";
  }
  // (8n + 4) / 5 is 8n / 5 rounded up: 16 bytes are 128 bits, and 132 / 5 gives 26 characters.
  for (int length = 0; length <= 80; ++length)
    EXPECT_EQ(encode(Bytes(size_t(length), 0xC3)).size(), size_t((8 * length + 4) / 5)) << length;
}

TEST(Base32Test, DecodingTable) {
  EXPECT_EQ(decode("").result, 0);
  EXPECT_EQ(decode("====").result, 0);
  // One character carries five bits, too few for a byte. That is an empty result and not an error.
  EXPECT_EQ(decode("M").result, 0);
  // Padding, case and left-over bits make no difference: "MZ" differs from "MY" just in the two
  // bits after the first byte, and "MZX" adds five more, still short of a second byte.
  for (const char *text : {"MY", "MY======", "my", "MZ", "MZX"}) {
    const Decoded d = decode(text);
    EXPECT_EQ(d.result, 1) << text;
    EXPECT_EQ(d.bytes, Bytes{0x66}) << text;
  }
  EXPECT_EQ(encode(decode("MZ").bytes), "MY");

  // The "=" in the middle is skipped and does not end the text. A, B, C, D are 0, 1, 2, 3,
  // together 20 bits: 0x00, 0x44 and four bits that are dropped.
  const Decoded inner = decode("AB=CD");
  EXPECT_EQ(inner.result, 2);
  EXPECT_EQ(inner.bytes, (Bytes{0x00, 0x44}));

  const Decoded lenient = decode("mzxw-6ytb oi\t==");
  EXPECT_EQ(lenient.result, 6);
  EXPECT_EQ(lenient.bytes, fromText("foobar"));

  EXPECT_EQ(decode("MZXW6YTBOI", 6).result, 6);
  EXPECT_EQ(decode("MZXW6YTBOI", 6).bytes, fromText("foobar"));
  // Ten characters hold 50 bits and so six bytes, one too many for five. The nine characters in
  // the next check hold 45 bits: five bytes and left-over bits that need no room.
  EXPECT_EQ(decode("MZXW6YTBOI", 5).result, -1);
  EXPECT_EQ(decode("MZXW6YTBO", 5).result, 5);
  EXPECT_EQ(decode("MZXW6YTBO", 5).bytes, fromText("fooba"));
  EXPECT_EQ(decode("MY", 0).result, -1);
  for (const char *text : {"A1", "A8", "A0", "."}) EXPECT_EQ(decode(text).result, -1) << text;
}

TEST(Base32Test, AcceptedCharacters) {
  // Every byte value after a valid first character: letters, '2' to '7' and the skipped
  // characters are accepted, everything else ends the decoding with -1.
  for (int c = 1; c < 256; ++c) {
    // The leading "A" gives five bits. A second digit completes a byte (result 1), while a skipped
    // character leaves it incomplete (result 0), so the result alone tells the three classes
    // apart. The loop starts at 1 because NUL would end the text.
    const char text[3] = {'A', static_cast<char>(c), '\0'};
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '2' && c <= '7';
    const bool skipped = c == ' ' || c == '\t' || c == '-' || c == '=';
    const int expected = letter || digit ? 1 : skipped ? 0 : -1;
    EXPECT_EQ(decode(text).result, expected) << "byte " << c;
  }
  // Each character stands for its position in the alphabet, in either case.
  for (int v = 0; v < 32; ++v) {
    for (bool lower : {false, true}) {
      char c = base32Alphabet[v];
      if (lower && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      const char text[3] = {c, 'A', '\0'};  // v in the top 5 bits of the byte
      const Decoded d = decode(text);
      ASSERT_EQ(d.result, 1) << c;
      // The five bits are the top of the byte and the "A" after them adds zeros: v = 31 gives
      // 0xF8.
      EXPECT_EQ(d.bytes[0], uint8_t(v << 3)) << c;
    }
  }
}

TEST(Base32Test, DecodeGivesTheCompactFormBack) {
  const Decoded d = decode(" gezd-gnbv gy3t-qojq =\tgezd gnbv gy3t qojq== ");
  EXPECT_EQ(d.bytes, fromText("12345678901234567890"));
  EXPECT_EQ(encode(d.bytes), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
  // Left-over bits are dropped whatever their value, and cleared on the way back.
  EXPECT_EQ(encode(decode("77777777777Z").bytes), "77777777777Q");
}

TEST(Base32Test, RandomRoundTrip) {
  ByteSource source(4648);
  // Covers lengths through every remainder modulo 5, the block in which base32 repeats, zero
  // included.
  for (int length = 0; length <= 80; ++length) {
    for (int round = 0; round < 8; ++round) {
      const Bytes bytes = source.bytes(size_t(length));
      const std::string text = encode(bytes);
      ASSERT_EQ(text.size(), size_t((8 * length + 4) / 5));
      const Decoded d = decode(text.c_str(), 80);
      ASSERT_EQ(d.result, length) << text;
      ASSERT_EQ(d.bytes, bytes) << text;
    }
  }
}

TEST(Base32Test, DecodeNeverWritesPastTheCapacity) {
  ByteSource source(1023);
  // Wide enough to catch an overrun of several bytes, where decode() above watches a single one.
  const size_t guard = 16;
  for (int length = 0; length <= 80; ++length) {
    const Bytes bytes = source.bytes(size_t(length));
    std::string text = encode(bytes);
    // Extra characters that add only left-over bits, or one more byte, after the text.
    for (const char *tail : {"", "A", "AB", "ABCD"}) {
      const std::string full = text + tail;
      // Full bytes in the text, rounded down. Five bytes encode to 8 characters; with "AB" added
      // there are 10, 50 bits, so 6 bytes are expected.
      const int decodedLength = (int(full.size()) * 5) / 8;
      // Runs from no room at all to a little more than the bytes need, so that refusals and
      // successes are both met at each length.
      for (int capacity = 0; capacity <= length + 2; ++capacity) {
        Bytes out(size_t(capacity) + guard, 0xA5);
        const int result = base32Decode(full.c_str(), out.data(), capacity);
        ASSERT_EQ(result, decodedLength <= capacity ? decodedLength : -1)
            << full << ", capacity " << capacity;
        // Checked after a refusal too: returning -1 does not excuse a write beyond the capacity.
        for (size_t i = size_t(capacity); i < out.size(); ++i)
          ASSERT_EQ(out[i], 0xA5) << full << ", capacity " << capacity << ", byte " << i;
        if (result >= 0) {
          // Whatever the tail adds comes after the original bytes, so these must still be at the
          // front.
          ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin())) << full;
        }
      }
    }
  }
}

TEST(Base32Test, CallerCapacities) {
  // The callers' sizes: a 64-byte secret, 76 bytes of nonce and sealed secret into
  // 80, a 16-byte salt.
  ByteSource source(80);
  // Each size has to fit exactly and fail with one byte less, which catches a decoder that wants
  // spare room as well as one that overruns.
  for (int length : {64, 76, 16}) {
    const Bytes bytes = source.bytes(size_t(length));
    const std::string text = encode(bytes);
    EXPECT_EQ(decode(text.c_str(), length).result, length);
    EXPECT_EQ(decode(text.c_str(), length - 1).result, -1);
  }
  // One byte more than the largest secret must be refused, not cut to 64 bytes.
  const std::string tooLong = encode(Bytes(65, 1));
  EXPECT_EQ(decode(tooLong.c_str(), 64).result, -1);
}
