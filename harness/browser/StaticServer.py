"""Serves the folder named as its one argument on 127.0.0.1, on a port the system picks, until
it is killed: TStaticServer runs it. It says "serving PORT" once it listens, and "request TARGET"
for every request as it answers it."""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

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

    def end_headers(self):
        # Nothing goes into the browser's HTTP cache, so whatever a page shows while the server is
        # stopped came from the page's own caches.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def list_directory(self, path):
        self.send_error(404)
        return None

    def log_request(self, code="-", size="-"):
        sys.stdout.write("request %s\n" % getattr(self, "path", ""))
        sys.stdout.flush()

    def log_message(self, format, *args):
        pass


server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Handler, directory=sys.argv[1]))
sys.stdout.write("serving %d\n" % server.server_address[1])
sys.stdout.flush()
server.serve_forever()
