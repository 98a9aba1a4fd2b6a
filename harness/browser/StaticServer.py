"""Serves the folder named as its first argument on 127.0.0.1, on a port the system picks, until
it is killed: TStaticServer runs it. It says "serving PORT" once it listens, and for every
request one line: "request TARGET" as it answers it, "cut TARGET" as it answers it cut short,
"held TARGET" as it begins to hold it unanswered, "dropped TARGET" as it drops it unanswered.

How it serves is read for every request from the JSON file named as its second argument, which
TStaticServer replaces whole (a missing file is the plain way):
- "policy": sent as the Content-Security-Policy of every answer;
- "cut": names of files whose every request is answered with the first half of the file, with
  no length given, and the connection then closed, as a download cut short looks to a browser;
- "hold": every request is read and held unanswered while this holds, as a network that has
  gone dead under an open connection holds it, or a slow one; once it no longer holds, the
  request is answered as the file "serving" then says;
- "down": every request is read and its connection closed at once, unanswered, as where the
  network is down, and a browser fails the request at once."""

import functools
import http.server
import json
import os
import sys
import time


def serving():
    try:
        with open(sys.argv[2], encoding="utf-8") as file:
            return json.load(file)
    except (OSError, ValueError):
        return {}


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # An answer's head and its body go out as they are written: left to wait for the browser's
    # delayed acknowledgement of the head, the body of a small file came 40 ms late.
    disable_nagle_algorithm = True

    # The site's types as the browsers need them, whatever this machine's own table says: a
    # script or a module must come as JavaScript, a WebAssembly module as application/wasm for
    # streaming compilation, the manifest as a manifest.
    extensions_map = {
        ".html": "text/html; charset=utf-8",
        ".js": "text/javascript; charset=utf-8",
        ".mjs": "text/javascript; charset=utf-8",
        ".css": "text/css; charset=utf-8",
        ".wasm": "application/wasm",
        ".json": "application/json",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
        ".png": "image/png",
        ".ico": "image/x-icon",
    }

    said = "request"

    def do_GET(self):
        self.serving = serving()
        if self.serving.get("down"):
            self.say("dropped")
            self.close_connection = True
            return
        if self.serving.get("hold"):
            self.say("held")
            while self.serving.get("hold"):
                time.sleep(0.02)
                self.serving = serving()
            self.do_GET()
            return
        path = self.translate_path(self.path)
        if os.path.basename(path) in self.serving.get("cut", []) and os.path.isfile(path):
            self.cut(path)
            return
        super().do_GET()

    def cut(self, path):
        with open(path, "rb") as file:
            content = file.read()
        self.said = "cut"
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(content[: len(content) // 2])
        self.wfile.flush()
        self.close_connection = True

    def end_headers(self):
        # Nothing goes into the browser's HTTP cache, so whatever a page shows while the server is
        # stopped came from the page's own caches.
        self.send_header("Cache-Control", "no-store")
        policy = getattr(self, "serving", {}).get("policy")
        if policy:
            self.send_header("Content-Security-Policy", policy)
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404)
        return None

    def say(self, what):
        sys.stdout.write("%s %s\n" % (what, getattr(self, "path", "")))
        sys.stdout.flush()

    def log_request(self, code="-", size="-"):
        self.say(self.said)

    def log_message(self, format, *args):
        pass


# Each request in a thread of its own, which does not keep the server from ending: a held one
# waits in it.
server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
sys.stdout.write("serving %d\n" % server.server_address[1])
sys.stdout.flush()
server.serve_forever()
