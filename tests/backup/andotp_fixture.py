#!/usr/bin/env python3
"""Writes andOTP backups, the plain JSON array and the sealed .json.aes, and their faults, into
OUTDIR.

Sealed (andOTP 0.6.3 on): 4-byte big-endian iteration count, 12-byte salt, 12-byte nonce,
cipher text, 16-byte tag; key = PBKDF2-HMAC-SHA1(password, salt, count, 32), AES-256-GCM.
Before: nonce, cipher text and tag under the key SHA-256(password).
"""
import hashlib
import json
import os
import struct

from backup_accounts import ACCOUNTS, SHA1, arguments, flip, pbkdf2, seal, write


def entry(kind, issuer, account, secret, algorithm, digits, period):
    e = {"secret": secret, "issuer": issuer, "label": account, "digits": digits, "type": kind,
         "algorithm": algorithm, "thumbnail": "Default", "last_used": 1700000000000,
         "used_frequency": 0, "tags": []}
    if kind == "HOTP":
        e["counter"] = 3
    else:
        e["period"] = period
    return e


ENTRIES = [entry(*a) for a in ACCOUNTS]
PLAIN = json.dumps(ENTRIES, ensure_ascii=False)


def sealed_new(password, iterations, plain=None, count=None):
    salt, nonce = os.urandom(12), os.urandom(12)
    key = pbkdf2(SHA1, password, salt, iterations)
    body = seal(key, nonce, (PLAIN if plain is None else plain).encode())
    return struct.pack(">I", iterations if count is None else count) + salt + nonce + body


def sealed_old(password):
    key = hashlib.sha256(password.encode()).digest()
    # Its first four bytes read as a count of the new layout beyond the limit, as they do in
    # all but one old file in 400; the test's results then hold for every run.
    nonce = b"\xf0" + os.urandom(11)
    return nonce + seal(key, nonce, PLAIN.encode())


def main():
    out, password, seeds_only = arguments()
    write(out, "andotp-plain.json", PLAIN)
    # The app draws 140,000 to 160,000 iterations; the seeds take few, so that fuzzing is quick.
    write(out, "andotp-sealed.json.aes", sealed_new(password, 1000 if seeds_only else 140001))
    if seeds_only:
        return
    write(out, "andotp-sealed-old.json.aes", sealed_old(password))
    good = sealed_new(password, 1000)
    write(out, "andotp-flip-body.json.aes", flip(good, 30))
    write(out, "andotp-flip-tag.json.aes", flip(good, len(good) - 2))
    write(out, "andotp-flip-count.json.aes", flip(good, 3))
    write(out, "andotp-count-20m.json.aes", sealed_new(password, 1000, count=20000000))
    write(out, "andotp-count-0.json.aes", sealed_new(password, 1000, count=0))
    write(out, "andotp-sealed-not-json.json.aes", sealed_new(password, 1000, plain="[{\"secret\""))
    write(out, "andotp-sealed-not-andotp.json.aes", sealed_new(password, 1000, plain="{\"a\": 1}"))
    write(out, "andotp-short.json.aes", good[:20])
    write(out, "andotp-truncated.json", PLAIN[:150])
    write(out, "andotp-wrong-types.json", json.dumps([ENTRIES[0], 7]))
    bad = [dict(ENTRIES[0], secret=None), dict(ENTRIES[0], digits=9),
           dict(ENTRIES[0], period="30"), dict(ENTRIES[0], type="YANDEX"),
           dict(ENTRIES[0], algorithm="SHA224")]
    write(out, "andotp-bad-rows.json", json.dumps(bad))
    write(out, "andotp-empty.json", "[]")


main()
