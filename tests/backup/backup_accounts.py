"""The accounts every backup fixture holds, in this order, and the sealing the writers share.

tests/core/backup_formats_test.cpp lists the same accounts as it expects them read back.
"""
import base64
import os
import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

SECRET_64 = base64.b32encode(b"1234567890" * 6 + b"1234").decode().rstrip("=")

# (type, issuer, account, secret, algorithm, digits, period)
ACCOUNTS = [
    ("TOTP", "Example", "alice@example.com", "JBSWY3DPEHPK3PXP", "SHA1", 6, 30),
    ("TOTP", "Bänk: Zürich", "jörg:main", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "SHA256", 7, 15),
    ("TOTP", "", "Ωmega:7", SECRET_64, "SHA512", 8, 60),
    ("TOTP", "Ünïcode", "", "ONSWG4TFOQYTEMZUGU3DOOBZ", "SHA1", 8, 45),
    ("HOTP", "Counter", "bob", "JBSWY3DPEHPK3PXQ", "SHA1", 6, 30),
    ("STEAM", "Steam", "gamer", "JBSWY3DPEHPK3PXR", "SHA1", 5, 30),
]


def arguments():
    """OUTDIR PASSWORD [--seeds]: where to write, the password, and whether only the seeds."""
    if len(sys.argv) < 3:
        sys.exit("usage: %s OUTDIR PASSWORD [--seeds]" % sys.argv[0])
    os.makedirs(sys.argv[1], exist_ok=True)
    return sys.argv[1], sys.argv[2], "--seeds" in sys.argv[3:]


def pbkdf2(algorithm, password, salt, iterations):
    return PBKDF2HMAC(algorithm=algorithm, length=32, salt=salt,
                      iterations=iterations).derive(password.encode())


def seal(key, nonce, plain):
    """Cipher text with its 16-byte tag at the end."""
    return AESGCM(key).encrypt(nonce, plain, None)


def flip(data, index):
    data = bytearray(data)
    data[index] ^= 0x01
    return bytes(data)


def write(directory, name, data):
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


SHA1 = hashes.SHA1()
SHA256 = hashes.SHA256()
