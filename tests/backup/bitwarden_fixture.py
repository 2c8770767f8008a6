#!/usr/bin/env python3
"""Writes Bitwarden JSON exports into OUTDIR: the unencrypted one, whose logins' TOTP fields
hold otpauth:// links, steam:// secrets and bare base32 secrets, and the sealed kinds, which
are refused."""
import base64
import json
import os
import urllib.parse
import uuid

from backup_accounts import ACCOUNTS, arguments, write


def quote(text):
    return urllib.parse.quote(text, safe="")


def totp_field(kind, issuer, account, secret, algorithm, digits, period):
    if kind == "STEAM":
        return "steam://" + secret
    if kind == "TOTP" and (algorithm, digits, period) == ("SHA1", 6, 30):
        # What a person pastes: lower case, in groups.
        lower = secret.lower()
        return " ".join(lower[i:i + 4] for i in range(0, len(lower), 4))
    label = (quote(issuer) + ":" if issuer else "") + quote(account)
    link = "otpauth://%s/%s?secret=%s&algorithm=%s&digits=%d&period=%d" % (
        kind.lower(), label, secret, algorithm, digits, period)
    if kind == "HOTP":
        link += "&counter=3"
    return link + ("&issuer=" + quote(issuer) if issuer else "")


def item(kind, issuer, account, secret, algorithm, digits, period, index):
    totp = totp_field(kind, issuer, account, secret, algorithm, digits, period)
    return {"id": str(uuid.UUID(int=index + 1)), "organizationId": None, "folderId": None,
            "type": 1, "reprompt": 0, "name": issuer, "notes": None, "favorite": False,
            "login": {"uris": [{"match": None, "uri": "https://example.com"}],
                      "username": account, "password": "hunter2", "totp": totp},
            "collectionIds": None}


def main():
    out, _, seeds_only = arguments()
    items = [item(*a, i) for i, a in enumerate(ACCOUNTS)]
    # Items that hold no TOTP are passed over.
    items.insert(1, dict(items[0], name="No code", login=dict(items[0]["login"], totp=None)))
    items.insert(3, {"id": str(uuid.UUID(int=99)), "type": 2, "name": "A note", "login": None,
                     "secureNote": {"type": 0}})
    export = {"encrypted": False, "folders": [], "items": items}
    write(out, "bitwarden.json", json.dumps(export, ensure_ascii=False, indent=2))
    if seeds_only:
        return
    write(out, "bitwarden-password.json", json.dumps({
        "encrypted": True, "passwordProtected": True, "salt": base64.b64encode(os.urandom(16)).decode(),
        "kdfType": 0, "kdfIterations": 600000,
        "encKeyValidation_DO_NOT_EDIT": "2.AAAA|BBBB|CCCC", "data": "2.DDDD|EEEE|FFFF"}))
    write(out, "bitwarden-account.json", json.dumps({
        "encrypted": True, "encKeyValidation_DO_NOT_EDIT": "2.AAAA|BBBB|CCCC", "folders": [],
        "items": [{"id": str(uuid.UUID(int=1)), "type": 1, "name": "2.GGGG|HHHH|IIII",
                   "login": {"totp": "2.JJJJ|KKKK|LLLL"}}]}))
    write(out, "bitwarden-truncated.json", json.dumps(export)[:300])
    write(out, "bitwarden-wrong-types.json", json.dumps({"encrypted": False, "items": ["x"]}))


main()
