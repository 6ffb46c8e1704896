// The publisher's tool against the verifier, and against keys and signatures made by the
// OpenSSL command-line tool.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ToolRunner.hpp"
#include "core/Crypto.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;
using korvane::testing::runTool;
using korvane::testing::TempDir;

namespace {

const std::string kList =
    "{\"version\": 42,\n  \"published\": \"2026-11-30T08:00:00Z\",\n"
    "  \"maliciousDomains\": [{\"value\": \"evil.example\", \"brand\": \"Ledger\"}]}\n";

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(KorvaneFeed, KeygenSignVerify) {
    TempDir dir;
    const std::string key = dir.file("feed.key");
    auto gen = runTool(KORVANE_FEED, {"keygen", "--out", key});
    ASSERT_EQ(gen.status, 0) << gen.err;
    const std::string publicKey = trim(gen.out);
    EXPECT_EQ(publicKey.size(), 44u);
    EXPECT_EQ(Crypto::base64Decode(publicKey)->size(), 32u);
    struct stat st {};
    ASSERT_EQ(stat(key.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // The private key is never printed.
    EXPECT_EQ(gen.out.find("PRIVATE"), std::string::npos);
    // An existing key file is never replaced.
    EXPECT_NE(runTool(KORVANE_FEED, {"keygen", "--out", key}).status, 0);

    const std::string list = dir.write("list.json", kList);
    auto sign = runTool(KORVANE_FEED, {"sign", "--key", key, list});
    ASSERT_EQ(sign.status, 0) << sign.err;
    SignedThreatList envelope = SignedThreatList::decode(sign.out);
    EXPECT_EQ(Crypto::base64Decode(envelope.payload), kList);  // exact bytes
    const std::string envelopePath = dir.write("envelope.json", sign.out);

    auto verify = runTool(KORVANE_FEED, {"verify", "--public-key", publicKey, envelopePath});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_EQ(trim(verify.out), "42");
    auto wrongKey = runTool(KORVANE_FEED, {"verify", "--public-key", std::string(43, 'A') + "=", envelopePath});
    EXPECT_NE(wrongKey.status, 0);
    EXPECT_EQ(trim(wrongKey.out), "badSignature");
}

TEST(KorvaneFeed, RefusesToSignWhatIsNotAThreatList) {
    TempDir dir;
    const std::string key = dir.file("k");
    ASSERT_EQ(runTool(KORVANE_FEED, {"keygen", "--out", key}).status, 0);
    for (const char* bad : {"{\"version\": 1}", "not json", "{\"version\":1,\"published\":\"2026-01-01\"}"}) {
        auto run = runTool(KORVANE_FEED, {"sign", "--key", key, dir.write("bad.json", bad)});
        EXPECT_NE(run.status, 0) << bad;
        EXPECT_TRUE(run.out.empty());
        EXPECT_NE(run.err.find("not a readable threat list"), std::string::npos) << run.err;
    }
    EXPECT_EQ(runTool(KORVANE_FEED, {"sign", "--key", key}).status, 2);
    EXPECT_EQ(runTool(KORVANE_FEED, {"frobnicate"}).status, 2);
    EXPECT_NE(runTool(KORVANE_FEED, {"sign", "--key", dir.file("missing"), dir.write("l.json", kList)}).status, 0);
}

// A key and a signature made by the OpenSSL command-line tool verify with our verifier.
TEST(KorvaneFeed, CrossCheckWithOpenSSLTool) {
    TempDir dir;
    const std::string key = dir.file("openssl.pem");
    ASSERT_EQ(runTool("/usr/bin/openssl", {"genpkey", "-algorithm", "ed25519", "-out", key}).status, 0);
    auto der = runTool("/usr/bin/openssl", {"pkey", "-in", key, "-pubout", "-outform", "DER", "-out", dir.file("pub.der")});
    ASSERT_EQ(der.status, 0) << der.err;
    const std::string pubDer = readFile(dir.file("pub.der"));
    ASSERT_EQ(pubDer.size(), 44u);  // 12-byte SubjectPublicKeyInfo header + 32 raw bytes
    const std::string publicKey = Crypto::base64Encode(pubDer.substr(12));

    const std::string list = dir.write("list.json", kList);
    auto sig = runTool("/usr/bin/openssl",
                       {"pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", list, "-out", dir.file("sig.bin")});
    ASSERT_EQ(sig.status, 0) << sig.err;
    const std::string signature = readFile(dir.file("sig.bin"));
    ASSERT_EQ(signature.size(), 64u);

    SignedThreatList envelope{Crypto::base64Encode(kList), Crypto::base64Encode(signature)};
    auto ok = envelope.verify(publicKey);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok.list->version, 42);

    std::string flipped = kList;
    flipped[3] ^= 0x01;
    EXPECT_EQ(SignedThreatList({Crypto::base64Encode(flipped), envelope.signature}).verify(publicKey).error,
              SignedThreatList::VerifyError::badSignature);
    EXPECT_EQ(SignedThreatList({envelope.payload, "not*base64"}).verify(publicKey).error,
              SignedThreatList::VerifyError::badEnvelope);
    EXPECT_EQ(envelope.verify(Crypto::base64Encode(pubDer.substr(13))).error,
              SignedThreatList::VerifyError::noPublicKey);

    // Our signing tool reads OpenSSL's key file too, and the OpenSSL tool verifies our signature.
    auto sign = runTool(KORVANE_FEED, {"sign", "--key", key, list});
    ASSERT_EQ(sign.status, 0) << sign.err;
    SignedThreatList ours = SignedThreatList::decode(sign.out);
    {
        std::ofstream(dir.file("ours.sig"), std::ios::binary) << *Crypto::base64Decode(ours.signature);
    }
    ASSERT_EQ(runTool("/usr/bin/openssl", {"pkey", "-in", key, "-pubout", "-out", dir.file("pub.pem")}).status, 0);
    auto check = runTool("/usr/bin/openssl", {"pkeyutl", "-verify", "-rawin", "-pubin", "-inkey", dir.file("pub.pem"),
                                              "-in", list, "-sigfile", dir.file("ours.sig")});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}
