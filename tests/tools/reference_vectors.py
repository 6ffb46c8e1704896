#!/usr/bin/python3
"""Test vectors from the reference libraries (Debian's python3-mnemonic and python3-base58).

Prints one JSON document:
  phrases: [[phrase, valid], ...]  valid phrases of every BIP-39 length, the same phrases with one
                                   word changed, and a few with a word outside the list; `valid`
                                   is Mnemonic.check's answer.
  keys:    [[text, kind, prefix], ...]  WIF keys (compressed and uncompressed, main and test net)
                                   and extended keys of the eight private and two public versions;
                                   kind is null for keys that must not be reported, such as public
                                   keys and every key with one character changed (which
                                   base58.b58decode_check rejects).
Usage: reference_vectors.py SEED PHRASES_PER_LENGTH KEYS
"""
import json
import random
import sys

import base58
from mnemonic import Mnemonic

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
EXTENDED = {
    "xprv": 0x0488ADE4, "yprv": 0x049D7878, "zprv": 0x04B2430C, "tprv": 0x04358394,
    "uprv": 0x044A4E28, "vprv": 0x045F18BC, "Yprv": 0x0295B005, "Zprv": 0x02AA7A99,
    "xpub": 0x0488B21E, "tpub": 0x043587CF,
}


def main():
    seed, per_length, key_count = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    m = Mnemonic("english")
    words = m.wordlist

    def rand_bytes(n):
        return bytes(rng.getrandbits(8) for _ in range(n))

    phrases = []
    for n in (12, 15, 18, 21, 24):
        for _ in range(per_length):
            phrase = m.to_mnemonic(rand_bytes(n * 4 // 3))
            assert m.check(phrase)
            phrases.append([phrase, True])
            changed = phrase.split()
            position = rng.randrange(n)
            replacement = rng.choice(words)
            while replacement == changed[position]:
                replacement = rng.choice(words)
            changed[position] = replacement
            changed = " ".join(changed)
            phrases.append([changed, m.check(changed)])
        outside = phrase.split()
        outside[rng.randrange(n)] = "bitcoin"
        outside = " ".join(outside)
        assert not m.check(outside)
        phrases.append([outside, False])

    keys = []

    def add(text, kind, prefix=None):
        keys.append([text, kind, prefix])
        position = rng.randrange(len(text))
        replacement = rng.choice([c for c in ALPHABET if c != text[position]])
        changed = text[:position] + replacement + text[position + 1:]
        try:
            base58.b58decode_check(changed)
        except ValueError:
            keys.append([changed, None, None])

    for _ in range(key_count):
        secret = rand_bytes(32)
        for version in (b"\x80", b"\xef"):
            add(base58.b58encode_check(version + secret).decode(), "bitcoinWIF")
            add(base58.b58encode_check(version + secret + b"\x01").decode(), "bitcoinWIF")
        depth = rng.randrange(256)
        body = bytes([depth]) + rand_bytes(4) + rand_bytes(4) + rand_bytes(32)
        for prefix, version in EXTENDED.items():
            public = prefix.endswith("pub")
            key = (b"\x02" + rand_bytes(32)) if public else (b"\x00" + secret)
            text = base58.b58encode_check(version.to_bytes(4, "big") + body + key).decode()
            assert text.startswith(prefix), (prefix, text)
            add(text, None if public else "extendedPrivateKey", None if public else prefix)

    json.dump({"phrases": phrases, "keys": keys}, sys.stdout)


if __name__ == "__main__":
    main()
