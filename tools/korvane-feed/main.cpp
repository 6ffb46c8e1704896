// korvane-feed: the publisher's side of the threat list.
//   keygen --out KEYFILE                     new private key (mode 0600); prints the public key
//   sign --key KEYFILE LIST.json             prints the signed envelope of the file's exact bytes
//   verify --public-key B64 ENVELOPE.json    prints the list's version, or the verify error
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "KorvaneBuildInfo.hpp"
#include "core/Crypto.hpp"
#include "core/Json.hpp"
#include "core/ThreatIntel.hpp"

using namespace korvane;

namespace {

struct Failure {
    int status;
    std::string message;
};

struct PKeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyDeleter>;

const char* kUsage =
    "usage: korvane-feed keygen --out KEYFILE\n"
    "       korvane-feed sign --key KEYFILE LIST.json\n"
    "       korvane-feed verify --public-key BASE64 ENVELOPE.json\n"
    "       korvane-feed --help | --version\n";

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Failure{1, "cannot read " + path};
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw Failure{1, "cannot read " + path};
    return bytes;
}

// Parses "--name VALUE" options and positional arguments.
struct Args {
    std::vector<std::string> positional;
    std::optional<std::string> option(std::vector<std::string>& args, const std::string& name) {
        for (std::size_t i = 0; i < args.size(); ++i)
            if (args[i] == name) {
                if (i + 1 >= args.size()) throw Failure{2, name + " needs a value\n" + kUsage};
                std::string v = args[i + 1];
                args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
                return v;
            }
        return std::nullopt;
    }
};

std::string rawPublicKey(EVP_PKEY* key) {
    std::size_t length = 32;
    std::string raw(length, '\0');
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 || length != 32)
        throw Failure{1, "cannot read the public key"};
    return raw;
}

int keygen(std::vector<std::string> args) {
    Args parser;
    auto out = parser.option(args, "--out");
    if (!out || !args.empty()) throw Failure{2, kUsage};

    EVP_PKEY* generated = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                      EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &generated) != 1)
        throw Failure{1, "key generation failed"};
    PKey key(generated);

    // Created with mode 0600 from the start, never replacing an existing key.
    int fd = ::open(out->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw Failure{1, "cannot create " + *out + ": " + std::strerror(errno)};
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        ::unlink(out->c_str());
        throw Failure{1, "cannot write " + *out};
    }
    const bool written = PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    const bool flushed = std::fflush(file) == 0 && ::fsync(fd) == 0;
    std::fclose(file);
    if (!written || !flushed) {
        ::unlink(out->c_str());
        throw Failure{1, "cannot write " + *out};
    }
    std::cout << Crypto::base64Encode(rawPublicKey(key.get())) << '\n';
    return 0;
}

int sign(std::vector<std::string> args) {
    Args parser;
    auto keyPath = parser.option(args, "--key");
    if (!keyPath || args.size() != 1) throw Failure{2, kUsage};
    const std::string listBytes = readFile(args[0]);
    try {
        (void)ThreatList::decode(listBytes);
    } catch (const DecodeError& e) {
        throw Failure{1, args[0] + " is not a readable threat list: " + e.what()};
    }

    FILE* file = std::fopen(keyPath->c_str(), "r");
    if (!file) throw Failure{1, "cannot read " + *keyPath};
    PKey key(PEM_read_PrivateKey(file, nullptr, nullptr, nullptr));
    std::fclose(file);
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        throw Failure{1, *keyPath + " is not an Ed25519 private key"};

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t length = 64;
    std::string signature(length, '\0');
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(listBytes.data()), listBytes.size()) != 1 ||
        length != 64)
        throw Failure{1, "signing failed"};

    SignedThreatList envelope{Crypto::base64Encode(listBytes), Crypto::base64Encode(signature)};
    std::cout << Json::pretty(envelope.toJson()) << '\n';
    return 0;
}

int verify(std::vector<std::string> args) {
    Args parser;
    auto publicKey = parser.option(args, "--public-key");
    if (!publicKey || args.size() != 1) throw Failure{2, kUsage};
    const std::string bytes = readFile(args[0]);
    SignedThreatList envelope;
    try {
        envelope = SignedThreatList::decode(bytes);
    } catch (const DecodeError& e) {
        throw Failure{1, args[0] + " is not a signed threat list envelope: " + e.what()};
    }
    auto result = envelope.verify(*publicKey);
    if (!result) {
        std::cout << verifyErrorName(result.error) << '\n';
        return 1;
    }
    std::cout << result.list->version << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.empty()) throw Failure{2, kUsage};
        const std::string command = args.front();
        args.erase(args.begin());
        if (command == "keygen") return keygen(args);
        if (command == "sign") return sign(args);
        if (command == "verify") return verify(args);
        if (command == "--help" || command == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (command == "--version") {
            std::cout << "korvane-feed " << BuildInfo::version << '\n';
            return 0;
        }
        throw Failure{2, "unknown command " + command + "\n" + kUsage};
    } catch (const Failure& f) {
        std::cerr << "korvane-feed: " << f.message << (f.message.empty() || f.message.back() == '\n' ? "" : "\n");
        return f.status;
    }
}
