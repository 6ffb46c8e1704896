// Digests, signatures, random bytes and strict Base64 (OpenSSL's libcrypto underneath).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::Crypto {

// Standard Base64 (RFC 4648) with "=" padding.
std::string base64Encode(std::string_view bytes);
// Strict standard Base64: only the 64 letters, correct "=" padding, no white space, and no
// stray bits in the last character. Nothing on any deviation.
std::optional<std::string> base64Decode(std::string_view text);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

// Incremental SHA-256 for streamed input.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, std::size_t size);
    std::string finalHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Incremental MD5, only to compare files with the records other tools keep in MD5 (the package
// manager's list of installed files); nothing of Korvane's own is digested with it.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    void update(const void* data, std::size_t size);
    std::string finalHex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// True when the 32 raw bytes form an Ed25519 public key OpenSSL accepts.
bool isEd25519PublicKey(std::string_view raw);
// Ed25519 (RFC 8032) verification of signature over message with a raw 32-byte public key.
bool ed25519Verify(std::string_view publicKey, std::string_view message, std::string_view signature);

// Cryptographically secure random bytes.
std::string randomBytes(std::size_t count);

std::string hex(std::string_view bytes);

}  // namespace korvane::Crypto
