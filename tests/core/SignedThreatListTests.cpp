#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <nlohmann/json.hpp>

#include "core/Crypto.hpp"
#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"
#include "tests/core/TestSigningKey.hpp"

using namespace korvane;
using VerifyError = SignedThreatList::VerifyError;

namespace {

// A throw-away Ed25519 key pair for signing test envelopes.
class Signer : public TestSigningKey {
public:
    SignedThreatList envelope(const std::string& payload) const {
        return {Crypto::base64Encode(payload), Crypto::base64Encode(sign(payload))};
    }
};

const std::string kList = R"({"version": 7, "published": "2025-03-01T12:00:00Z",
  "maliciousDomains": [{"value": "evil.example"}]})";

}  // namespace

TEST(SignedThreatList, VerifiesTheExactPayloadBytes) {
    Signer signer;
    auto result = signer.envelope(kList).verify(signer.publicKeyBase64());
    ASSERT_TRUE(result);
    EXPECT_EQ(result.list->version, 7);
    EXPECT_EQ(result.list->maliciousDomains.at(0).value, "evil.example");

    // The same document formatted differently verifies when signed over its own bytes.
    const std::string compact = json::parse(kList).dump();
    EXPECT_TRUE(signer.envelope(compact).verify(signer.publicKeyBase64()));
}

TEST(SignedThreatList, ErrorsInOrder) {
    Signer signer, other;
    const std::string key = signer.publicKeyBase64();
    SignedThreatList good = signer.envelope(kList);

    std::string flipped = kList;
    flipped[10] ^= 1;
    SignedThreatList tampered{Crypto::base64Encode(flipped), good.signature};

    struct Case {
        const char* name;
        SignedThreatList envelope;
        std::string key;
        VerifyError error;
    };
    const Case cases[] = {
        {"flipped payload byte", tampered, key, VerifyError::badSignature},
        {"other signer", good, other.publicKeyBase64(), VerifyError::badSignature},
        {"signature not Base64", {good.payload, "!!notbase64!!"}, key, VerifyError::badEnvelope},
        {"payload with white space", {good.payload.substr(0, 8) + "\n" + good.payload.substr(8), good.signature}, key,
         VerifyError::badEnvelope},
        {"payload missing padding", {good.payload.substr(0, good.payload.size() - 1), good.signature}, key,
         VerifyError::badEnvelope},
        {"short signature", {good.payload, Crypto::base64Encode("short")}, key, VerifyError::badSignature},
        {"signed payload that is not a list", signer.envelope("{\"version\": 1}"), key, VerifyError::badPayload},
        {"signed payload that is not JSON", signer.envelope("\xff\xfe"), key, VerifyError::badPayload},
        {"31-byte key", good, Crypto::base64Encode(std::string(31, 'k')), VerifyError::noPublicKey},
        {"key not Base64", good, "REPLACE_WITH_FEED_PUBLIC_KEY", VerifyError::noPublicKey},
        {"key with trailing newline", good, key + "\n", VerifyError::noPublicKey},
        // The key is checked before anything else.
        {"bad key and bad envelope", {"%%", "%%"}, "", VerifyError::noPublicKey},
        // The envelope is checked before the signature.
        {"bad signature text and tampered payload", {tampered.payload, "@@@@"}, key, VerifyError::badEnvelope},
    };
    for (const auto& c : cases) {
        auto result = c.envelope.verify(c.key);
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(result.error, c.error) << c.name << ": " << verifyErrorName(result.error);
    }
}

TEST(SignedThreatList, EnvelopeJson) {
    auto e = SignedThreatList::decode(R"({"payload":"YQ==","signature":"Yg==","comment":"x"})");
    EXPECT_EQ(e.payload, "YQ==");
    EXPECT_EQ(e.signature, "Yg==");
    for (const char* bad : {R"({"payload":"YQ=="})", R"({"signature":"YQ=="})", R"({"payload":1,"signature":"x"})",
                            R"("x")", "garbage"})
        EXPECT_THROW(SignedThreatList::decode(bad), DecodeError) << bad;
    EXPECT_EQ(SignedThreatList::fromJson(e.toJson()).payload, "YQ==");
}

TEST(Base64, StrictDecoding) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"", ""},
        {"YQ==", "a"},
        {"YWI=", "ab"},
        {"YWJj", "abc"},
        {"YQ", std::nullopt},     // padding missing
        {"YQ=", std::nullopt},    // padding short
        {"Y===", std::nullopt},   // too much padding
        {"YR==", std::nullopt},   // stray bits under the padding
        {"YW J", std::nullopt},   // white space
        {"YWJj\n", std::nullopt}, // line break
        {"YW=j", std::nullopt},   // padding inside
        {"YQ==YQ==", std::nullopt},
        {"YW-_", std::nullopt},   // URL-safe alphabet
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(Crypto::base64Decode(text), expected) << text;
    for (std::string s : {"", "a", "ab", "abc", "\x00\xff\x10 binary"})
        EXPECT_EQ(Crypto::base64Decode(Crypto::base64Encode(s)), s);
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(Crypto::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    Crypto::Sha256 h;
    h.update("ab", 2);
    h.update("c", 1);
    EXPECT_EQ(h.finalHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}
