#!/usr/bin/env python3
"""Writes 2FAS backups (.2fas), plain and sealed, and their faults, into OUTDIR.

Sealed: servicesEncrypted = base64(cipher text + tag) ":" base64(salt) ":" base64(nonce),
key = PBKDF2-HMAC-SHA256(password, salt, 10000, 32), AES-256-GCM; reference is the fixed text
sealed with the same key and salt under its own nonce.
"""
import base64
import json
import os

from backup_accounts import ACCOUNTS, SHA256, arguments, flip, pbkdf2, seal, write

REFERENCE = ("tRViSsLKzd86Hprh4ceC2OP7xazn4rrt4xhfEUbOjxLX8Rc3mkISXE0lWbmnWfggogbBJhtYgpK6fMl1D6m"
             "tsy92R3HkdGfwuXbzLebqVFJsR7IZ2w58t938iymwG4824igYy1wi6n2WDpO1Q1P69zwJGs2F5a1qP4MyIiDSD7NCV2OvidX"
             "QCBnDlGfmz0f1BQySRkkt4ryiJeCjD2o4QsveJ9uDBUn8ELyOrESv5R5DMDkD4iAF8TXU7KyoJujd")


def service(kind, issuer, account, secret, algorithm, digits, period, position):
    otp = {"label": (issuer + ":" + account) if issuer else account, "account": account,
           "digits": digits, "period": period, "algorithm": algorithm, "tokenType": kind,
           "source": "Link"}
    if issuer:
        otp["issuer"] = issuer
    if kind == "HOTP":
        otp["counter"] = 3
    # The service's name is what the app shows; the issuer wins over it when given.
    return {"name": issuer or "Service", "secret": secret, "updatedAt": 1700000000000 + position,
            "otp": otp, "order": {"position": position},
            "icon": {"selected": "Label", "label": {"text": "AB", "backgroundColor": "Orange"}}}


SERVICES = [service(*a, i) for i, a in enumerate(ACCOUNTS)]


def backup(schema=4, services=None, **more):
    document = {"services": SERVICES if services is None else services, "groups": [],
                "updatedAt": 1700000000000, "schemaVersion": schema, "appVersionCode": 5000017,
                "appVersionName": "5.3.5", "appOrigin": "android"}
    document.update(more)
    return json.dumps(document, ensure_ascii=False)


def b64(data):
    return base64.b64encode(data).decode()


def sealed_field(sealed, salt, nonce):
    return b64(sealed) + ":" + b64(salt) + ":" + b64(nonce)


def sealed(password, plain=None, body_fault=None, reference_fault=None, reference=True):
    salt, nonce, reference_nonce = os.urandom(256), os.urandom(12), os.urandom(12)
    key = pbkdf2(SHA256, password, salt, 10000)
    plain = json.dumps(SERVICES, ensure_ascii=False).encode() if plain is None else plain
    body = seal(key, nonce, plain)
    if body_fault is not None:
        body = flip(body, body_fault)
    more = {"servicesEncrypted": sealed_field(body, salt, nonce)}
    if reference:
        check = seal(key, reference_nonce, REFERENCE.encode())
        if reference_fault is not None:
            check = flip(check, reference_fault)
        more["reference"] = sealed_field(check, salt, reference_nonce)
    return backup(services=[], **more)


def main():
    out, password, seeds_only = arguments()
    write(out, "twofas-plain.2fas", backup())
    write(out, "twofas-sealed.2fas", sealed(password))
    if seeds_only:
        return
    write(out, "twofas-plain-v1.2fas", backup(schema=1))
    write(out, "twofas-version5.2fas", backup(schema=5))
    write(out, "twofas-sealed-noref.2fas", sealed(password, reference=False))
    write(out, "twofas-flip-body.2fas", sealed(password, body_fault=5))
    write(out, "twofas-flip-tag.2fas", sealed(password, body_fault=-3))
    write(out, "twofas-flip-reference.2fas", sealed(password, reference_fault=7))
    write(out, "twofas-noref-flip-body.2fas", sealed(password, body_fault=5, reference=False))
    write(out, "twofas-sealed-not-json.2fas", sealed(password, plain=b"[{\"name\": "))
    write(out, "twofas-truncated.2fas", backup()[:200])
    write(out, "twofas-wrong-types.2fas", backup(services=["Example"]))
    bad = [dict(SERVICES[0], secret=12345),
           dict(SERVICES[0], otp=dict(SERVICES[0]["otp"], digits="8")),
           dict(SERVICES[0], otp=dict(SERVICES[0]["otp"], algorithm="MD5")),
           dict(SERVICES[0], otp=dict(SERVICES[0]["otp"], period=0)),
           dict(SERVICES[0], otp=dict(SERVICES[0]["otp"], tokenType="MOTP")),
           dict(SERVICES[0], otp="TOTP")]
    write(out, "twofas-bad-rows.2fas", backup(services=bad))


main()
