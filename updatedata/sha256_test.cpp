#include "updatedata/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/wine.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The published test vectors of FIPS 180-2's appendix B and the empty message.
TEST(Sha256Test, PublishedVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexDigest(Sha256Of(BytesOf(c.message))), c.digest) << c.message.size() << " bytes";
  }
}

// sha256sum judges messages of the lengths where padding changes shape (a
// length field that still fits the last block, or needs one more), each fed
// whole and in pieces that straddle the block boundaries.
TEST(Sha256Test, AgreesWithSha256sumAcrossBlockBoundaries) {
  if (kx::testing::RunningUnderWine()) {
    GTEST_SKIP() << "the judge, sha256sum, is a Linux program that Wine cannot start";
  }
  testing::ScratchDir dir;
  Sha256 hash;
  for (std::size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 4099u}) {
    const std::vector<std::uint8_t> message = testing::PatternBytes(length, 7);
    testing::WriteFileBytes("message", message);
    int status = -1;
    const std::string judged = testing::CaptureCommand("sha256sum message", &status);
    ASSERT_EQ(status, 0);
    const std::string expected = judged.substr(0, 64);
    EXPECT_EQ(HexDigest(Sha256Of(message)), expected) << length << " bytes, whole";
    for (std::size_t piece : {1u, 7u, 63u, 65u}) {
      for (std::size_t at = 0; at < length; at += piece) {
        hash.Update(std::span(message).subspan(at, std::min(piece, length - at)));
      }
      EXPECT_EQ(HexDigest(hash.Finish()), expected) << length << " bytes in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace kx
