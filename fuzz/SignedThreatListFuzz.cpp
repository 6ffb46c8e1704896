// Arbitrary bytes as a signed envelope: decoding and verification never crash, and strict
// Base64 decoding is the exact inverse of encoding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Crypto.hpp"
#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;

namespace {
// A valid Ed25519 public key (RFC 8032, test 1).
const char* kPublicKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (auto decoded = Crypto::base64Decode(bytes))
        if (Crypto::base64Encode(*decoded) != bytes) std::abort();

    try {
        SignedThreatList envelope = SignedThreatList::decode(bytes);
        auto result = envelope.verify(kPublicKey);
        // Nothing but a signature by the matching private key verifies.
        if (result) std::abort();
        (void)envelope.verify(envelope.payload);
        (void)envelope.verify(envelope.signature);
    } catch (const DecodeError&) {
    }
    return 0;
}
