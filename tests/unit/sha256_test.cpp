// SHA-256 against the test vectors published with FIPS 180-4 (and NIST's
// examples), whole and fed in pieces that cut the padding's block boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/sha256.h"

namespace {

std::string hashOf(const std::string& text) {
    return sha256Hex(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(Sha256Test, MatchesTheStandardVectors) {
    struct Case {
        const char* what;
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmno"
         "pqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hashOf(c.message), c.digest);
    }
}

// The padding fills the last block or spills into one more: a digest must not
// depend on how the bytes were handed over.
TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    for (const size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 128u, 200u}) {
        const std::string whole = sha256Hex(bytes.data(), length);
        for (const size_t cut : {size_t{1}, size_t{7}, length / 2, length - 1}) {
            SCOPED_TRACE(std::to_string(length) + " bytes cut at " + std::to_string(cut));
            Sha256 hash;
            hash.add(bytes.data(), cut);
            hash.add(bytes.data() + cut, length - cut);
            EXPECT_EQ(digestHex(hash.finish()), whole);
        }
    }
}

}  // namespace
