#!/usr/bin/env python3
"""One call to a Syncthing instance's REST API on loopback, for syncthing_check.sh.

    syncthing_rest.py PORT APIKEY GET|POST PATH [FIELD...]

Prints the answer, or with FIELDs the value found by following them into the JSON answer
(a missing one prints nothing). Exits 1 when the instance does not answer or answers with
an error, so that the caller's bounded waits simply try again.
"""
import json
import sys
import urllib.error
import urllib.request


def main():
    port, key, method, path, fields = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    request = urllib.request.Request("http://127.0.0.1:%s%s" % (port, path), method=method,
                                     headers={"X-API-Key": key})
    try:
        # A scan answers once it is over; a folder of a few files takes well under this.
        with urllib.request.urlopen(request, timeout=20) as answer:
            body = answer.read().decode()
    except (urllib.error.URLError, OSError) as error:
        print("syncthing_rest: %s %s: %s" % (method, path, error), file=sys.stderr)
        return 1
    if not fields:
        print(body)
        return 0
    value = json.loads(body)
    for field in fields:
        if not isinstance(value, dict) or field not in value:
            return 0
        value = value[field]
    print(json.dumps(value) if isinstance(value, (dict, list, bool)) else value)
    return 0


sys.exit(main())
