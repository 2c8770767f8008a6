#!/usr/bin/env python3
"""Aegis vaults written and read apart from the program, with Python's cryptography package,
as Aegis's docs/vault.md describes them.

  aegis_fixture.py write ACCOUNTS VAULT [--password PW] [--n N] [options]
  aegis_fixture.py read VAULT [--password PW]

ACCOUNTS and what read prints: one account a line, tab-separated:
type, issuer, name, secret (base32), algo, digits, period (an hotp entry's counter).
"""
import argparse
import base64
import json
import os
import sys
import uuid

from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt

FIELDS = ("type", "issuer", "name", "secret", "algo", "digits", "period")


def read_accounts(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f if line.strip()]
    return [dict(zip(FIELDS, line.split("\t"))) for line in lines]


def entry_of(account, args):
    info = {"secret": account["secret"], "algo": account["algo"],
            "digits": int(account["digits"]), "period": int(account["period"])}
    if account["type"] == "hotp":
        info = {"secret": account["secret"], "algo": account["algo"],
                "digits": int(account["digits"]), "counter": int(account["period"])}
    if args.digits_as_text:
        info["digits"] = str(info["digits"])
    entry = {"type": account["type"], "uuid": str(uuid.uuid4()), "name": account["name"],
             "issuer": account["issuer"], "note": "", "favorite": False, "icon": None,
             "info": info}
    if args.content_version >= 3:
        entry["groups"] = []
    return entry


def scrypt_key(password, salt, n, r, p):
    return Scrypt(salt=salt, length=32, n=n, r=r, p=p).derive(password.encode("utf-8"))


def flip(data):
    data = bytearray(data)
    data[len(data) // 2] ^= 0x01
    return bytes(data)


def write(args):
    accounts = read_accounts(args.accounts)
    content = {"version": args.content_version,
               "entries": [entry_of(a, args) for a in accounts]}
    if args.content_version >= 3:
        content["groups"] = []
    vault = {"version": args.vault_version}
    if args.password is None:
        vault["header"] = {"slots": None, "params": None}
        vault["db"] = content
    else:
        master = AESGCM.generate_key(bit_length=256)
        salt = os.urandom(32)
        key_nonce, db_nonce = os.urandom(12), os.urandom(12)
        sealed_key = AESGCM(scrypt_key(args.password, salt, args.n, 8, 1)).encrypt(
            key_nonce, master, None)
        sealed_db = AESGCM(master).encrypt(
            db_nonce, json.dumps(content, ensure_ascii=False).encode("utf-8"), None)
        key, key_tag = sealed_key[:-16], sealed_key[-16:]
        db, db_tag = sealed_db[:-16], sealed_db[-16:]
        if args.flip == "slot":
            key = flip(key)
        if args.flip == "db":
            db = flip(db)
        if args.flip == "tag":
            db_tag = flip(db_tag)
        slot = {"type": 1, "uuid": str(uuid.uuid4()), "key": key.hex(),
                "key_params": {"nonce": key_nonce.hex(), "tag": key_tag.hex()},
                "n": args.declared_n or args.n, "r": 8, "p": 1, "salt": salt.hex(),
                "repaired": True, "is_backup": False}
        # A biometric slot first, as phones write them: it must be passed over.
        other = {"type": 2, "uuid": str(uuid.uuid4()), "key": os.urandom(32).hex(),
                 "key_params": {"nonce": os.urandom(12).hex(), "tag": os.urandom(16).hex()}}
        vault["header"] = {"slots": [other, slot],
                           "params": {"nonce": db_nonce.hex(), "tag": db_tag.hex()}}
        vault["db"] = base64.b64encode(db).decode("ascii")
    with open(args.vault, "w", encoding="utf-8") as f:
        json.dump(vault, f, ensure_ascii=args.ascii, indent=4)


def read(args):
    with open(args.vault, encoding="utf-8") as f:
        vault = json.load(f)
    assert vault["version"] == 1
    header = vault["header"]
    if header["slots"] is None:
        content = vault["db"]
    else:
        master = None
        for slot in header["slots"]:
            if slot["type"] != 1:
                continue
            key = scrypt_key(args.password, bytes.fromhex(slot["salt"]), slot["n"], slot["r"],
                             slot["p"])
            params = slot["key_params"]
            master = AESGCM(key).decrypt(bytes.fromhex(params["nonce"]),
                                         bytes.fromhex(slot["key"] + params["tag"]), None)
            break
        params = header["params"]
        text = AESGCM(master).decrypt(bytes.fromhex(params["nonce"]),
                                      base64.b64decode(vault["db"]) +
                                      bytes.fromhex(params["tag"]), None)
        content = json.loads(text.decode("utf-8"))
    assert content["version"] in (1, 2, 3)
    out = []
    for e in content["entries"]:
        uuid.UUID(e["uuid"], version=4)
        i = e["info"]
        out.append("\t".join([e["type"], e["issuer"], e["name"], i["secret"], i["algo"],
                              str(i["digits"]),
                              str(i["counter"] if e["type"] == "hotp" else i.get("period", ""))]))
    sys.stdout.buffer.write(("".join(line + "\n" for line in out)).encode("utf-8"))


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    w = sub.add_parser("write")
    w.add_argument("accounts")
    w.add_argument("vault")
    w.add_argument("--password")
    w.add_argument("--n", type=int, default=1024)
    w.add_argument("--declared-n", type=int, default=0, help="the slot's n as written")
    w.add_argument("--vault-version", type=int, default=1)
    w.add_argument("--content-version", type=int, default=3)
    w.add_argument("--flip", choices=("db", "tag", "slot"))
    w.add_argument("--digits-as-text", action="store_true")
    w.add_argument("--ascii", action="store_true", help="non-ASCII letters as \\u escapes")
    r = sub.add_parser("read")
    r.add_argument("vault")
    r.add_argument("--password")
    args = parser.parse_args()
    write(args) if args.command == "write" else read(args)


if __name__ == "__main__":
    main()
