#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, from the generated test fixtures.

The JSON answers come from the reference server serving the test seed; the requests are the raw
bytes this script sent it; settings files and Discord frames are built around the same data.
  make_seeds.py REFERENCE_SERVER FIXTURES_DIR OUT_DIR
"""
import http.client
import json
import os
import struct
import subprocess
import sys

USER = "tester"
PASSWORD = "fuzz-seed-pass"


def main():
    server_bin, fixtures, out = sys.argv[1:4]
    seeds = {}

    def add(target, data):
        if isinstance(data, str):
            data = data.encode()
        seeds.setdefault(target, []).append(data)

    server = subprocess.Popen(
        [server_bin, "--port", "0", "--seed", os.path.join(fixtures, "seed_test.json"),
         "--password-from-stdin", USER],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        server.stdin.write(PASSWORD + "\n")
        server.stdin.close()
        line = server.stdout.readline()
        if "127.0.0.1:" not in line:
            sys.exit("make_seeds: the reference server did not start")
        port = int(line.rsplit(":", 1)[1])

        def ask(method, path, body=None, token=None):
            headers = {"Host": "127.0.0.1:%d" % port, "Accept": "application/json",
                       "Connection": "keep-alive"}
            if body is not None:
                body = json.dumps(body).encode()
                headers["Content-Type"] = "application/json"
                headers["Content-Length"] = str(len(body))
            if token:
                headers["Authorization"] = "Bearer " + token
            raw = "%s %s HTTP/1.1\r\n" % (method, path)
            raw += "".join("%s: %s\r\n" % kv for kv in headers.items()) + "\r\n"
            # The stream readers take their first byte as the size of the pieces they are fed.
            add("request_parser", b"\x07" + raw.encode() + (body or b""))
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            conn.request(method, path, body=body, headers=headers)
            answer = conn.getresponse()
            data = answer.read()
            conn.close()
            if answer.status != 200:
                sys.exit("make_seeds: %s %s answered %d" % (method, path, answer.status))
            return data

        login = ask("POST", "/api/users/login", {"username": USER, "password": PASSWORD})
        add("login_answer", login)
        login = json.loads(login)
        token, user = login["token"], login["id"]
        tree = ask("GET", "/api/users/%s/folders" % user, token=token)
        add("library_tree", tree)

        def playlists(folder):
            for p in folder.get("Playlists") or []:
                yield p["ID"]
            for f in folder.get("Folders") or []:
                yield from playlists(f)

        for pid in playlists(json.loads(tree)):
            add("playlist", ask("GET", "/api/users/%s/playlists/%s" % (user, pid), token=token))
        for q in ("a", "wave", "caf%C3%A9", "zzz-nothing"):
            add("search_results", ask("GET", "/api/songs/search?q=" + q, token=token))
        add("server_info", ask("GET", "/api/info", token=token))
    finally:
        server.kill()
        server.wait()

    # Requests pipelined on one connection, and one cut short.
    pipelined = b"".join(s[1:] for s in seeds["request_parser"][:3])
    add("request_parser", b"\x03" + pipelined)
    add("request_parser", seeds["request_parser"][0][: len(seeds["request_parser"][0]) // 2])

    info = json.loads(seeds["server_info"][0])
    stored = json.dumps({"id": login["id"], "username": login["username"]})
    add("settings_file", json.dumps({"server_url": "http://127.0.0.1:%d" % port, "has_accepted_eula": True,
                                     "discord_rpc_enabled": False, "dummy_sound_enabled": True,
                                     "logged_in_user": stored}, indent=2))
    add("settings_file", json.dumps({"server_url": "https://music.example", "version": info.get("version")}))
    add("settings_file", "{}")

    def frame(opcode, payload):
        payload = json.dumps(payload).encode() if not isinstance(payload, bytes) else payload
        return struct.pack("<II", opcode, len(payload)) + payload

    ready = frame(1, {"cmd": "DISPATCH", "evt": "READY",
                      "data": {"v": 1, "user": {"id": user, "username": login["username"]}}})
    add("discord_frames", b"\x05" + ready)
    add("discord_frames", b"\x3f" + ready + frame(3, b"ping") + frame(1, {"evt": "ERROR"}) + frame(2, b"{}"))
    add("discord_frames", b"\x00" + frame(1, {"cmd": "SET_ACTIVITY", "evt": None, "nonce": "1"}))

    for target, items in seeds.items():
        folder = os.path.join(out, target)
        os.makedirs(folder, exist_ok=True)
        for i, data in enumerate(items):
            with open(os.path.join(folder, "seed-%02d" % i), "wb") as f:
                f.write(data)
    print("make_seeds: %s" % ", ".join("%s %d" % (t, len(s)) for t, s in sorted(seeds.items())))


if __name__ == "__main__":
    main()
