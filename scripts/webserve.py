#!/usr/bin/env python3
"""Serves the browser build's folder on 127.0.0.1, handing out a file's
brotli or gzip copy (FILE.br, FILE.gz beside it, made by the build) in its
place where the browser accepts that encoding and the copy is not older.

usage: webserve.py DIR [PORT]   (PORT 0: a free one; the port is printed)
"""
import email.utils
import http.server
import os
import sys

TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript",
    ".webmanifest": "application/manifest+json",
    ".txt": "text/plain; charset=utf-8",
    ".svg": "image/svg+xml",
}
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def accepted(self):
        offered = self.headers.get("Accept-Encoding", "")
        names = set()
        for part in offered.split(","):
            name, _, params = part.strip().partition(";")
            if params.strip().replace(" ", "") in ("q=0", "q=0.0", "q=0.00", "q=0.000"):
                continue
            names.add(name.strip().lower())
        return names

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()  # the redirect to DIR/, or a listing
            path = index
        if not os.path.isfile(path):
            return super().send_head()  # 404 as usual
        served, encoding = path, None
        accepted = self.accepted()
        for name, suffix in ENCODINGS:
            copy = path + suffix
            # (In whole seconds: brotli keeps no finer time.)
            if name in accepted and os.path.isfile(copy) and int(os.path.getmtime(copy)) >= int(os.path.getmtime(path)):
                served, encoding = copy, name
                break
        try:
            f = open(served, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        st = os.fstat(f.fileno())
        modified = int(os.path.getmtime(path))
        since = self.headers.get("If-Modified-Since")
        if since:
            try:
                if int(email.utils.parsedate_to_datetime(since).timestamp()) >= modified:
                    f.close()
                    self.send_response(304)
                    self.send_header("Vary", "Accept-Encoding")
                    self.end_headers()
                    return None
            except (TypeError, ValueError, OverflowError):
                pass
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("Last-Modified", self.date_time_string(modified))
        # Asked again each time, so that a new build shows at once.
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        return f

    def log_message(self, format, *args):
        if os.environ.get("QUORL_SERVE_LOG"):
            super().log_message(format, *args)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    root = sys.argv[1]
    try:
        port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
        if not 0 <= port <= 65535:
            raise ValueError
    except ValueError:
        print("webserve.py: the port must be a number from 0 to 65535, not " + sys.argv[2], file=sys.stderr)
        return 2
    handler = lambda *a, **k: Handler(*a, directory=root, **k)  # noqa: E731
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as e:
        print(f"webserve.py: cannot serve on port {port}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"QUORL is on http://127.0.0.1:{server.server_address[1]}/ (Ctrl+C stops it)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
