#!/usr/bin/env python3
"""Serves the browser site (make web) on this machine, as a static file server that sends
precompressed files does: a file's brotli copy (NAME.br) or gzip copy (NAME.gz) where the browser
takes that encoding, `.wasm` as application/wasm, revalidation by modification time.

Usage: tools/serve_site.py [--dir build/web/site] [--bind 127.0.0.1] [--port 8000]"""

import argparse
import datetime
import email.utils
import functools
import http.server
import os
import pathlib
import sys
import urllib.parse

# The encodings of the copies beside each file, the smaller first.
ENCODINGS = (('br', '.br'), ('gzip', '.gz'))
TYPES = {'.wasm': 'application/wasm', '.js': 'text/javascript', '.mjs': 'text/javascript',
         '.webmanifest': 'application/manifest+json', '.map': 'application/json'}


def accepted(header):
    """The content codings an Accept-Encoding header takes (q=0, or a quality that is no number,
    refuses one)."""
    taken = set()
    for item in header.split(','):
        coding, _, params = item.partition(';')
        quality = params.strip()
        if quality.startswith('q='):
            try:
                if float(quality[2:]) <= 0:
                    continue
            except ValueError:
                continue
        taken.add(coding.strip().lower())
    return taken


class Handler(http.server.SimpleHTTPRequestHandler):
    """The standard library's file handler, which keeps requests inside its folder, with each
    file sent from its compressed copy where the browser takes one."""

    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}
    # Connections kept open between requests, as browsers expect of a server; each answer sent at
    # once (a header and a body in two writes would wait for the browser's delayed ACK).
    protocol_version = 'HTTP/1.1'
    disable_nagle_algorithm = True

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            # A folder is its index.html once the address has its slash (else: a redirect).
            if not urllib.parse.urlsplit(self.path).path.endswith('/'):
                return super().send_head()
            path = os.path.join(path, 'index.html')
        if os.path.isfile(path):
            taken = accepted(self.headers.get('Accept-Encoding', ''))
            for coding, suffix in ENCODINGS:
                if coding in taken and os.path.isfile(path + suffix):
                    return self.send_copy(path, path + suffix, coding)
        return super().send_head()

    def send_copy(self, path, copy, coding):
        """Sends `copy`, the `coding` copy of `path`, as that file; 304 when the browser's copy
        is as new (as the handler answers for a plain file)."""
        modified = datetime.datetime.fromtimestamp(os.stat(path).st_mtime, datetime.timezone.utc)
        modified = modified.replace(microsecond=0)
        since = self.headers.get('If-Modified-Since')
        if since and 'If-None-Match' not in self.headers:
            try:
                if modified <= email.utils.parsedate_to_datetime(since):
                    self.send_response(304)
                    self.end_headers()
                    return None
            except (TypeError, ValueError, IndexError, OverflowError):
                pass
        file = open(copy, 'rb')
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', coding)
        self.send_header('Content-Length', str(os.fstat(file.fileno()).st_size))
        self.send_header('Last-Modified', self.date_time_string(modified.timestamp()))
        self.end_headers()
        return file

    def end_headers(self):
        # Every answer may differ with the request's encodings, the plain ones too.
        self.send_header('Vary', 'Accept-Encoding')
        super().end_headers()


def serve(folder, bind='127.0.0.1', port=8000):
    """A server of `folder` (not yet serving)."""
    return http.server.ThreadingHTTPServer((bind, port),
                                           functools.partial(Handler, directory=folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument('--dir', default=str(root / 'build' / 'web' / 'site'),
                        help='the site (default: build/web/site of this tree)')
    parser.add_argument('--bind', default='127.0.0.1',
                        help='the address to listen on (default: this machine only)')
    parser.add_argument('--port', type=int, default=8000)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, 'index.html')):
        sys.exit(f'serve_site.py: no site in {args.dir}: build it with make web')
    with serve(args.dir, args.bind, args.port) as server:
        host, port = server.server_address[:2]
        print(f'Serving {args.dir} at http://{host}:{port}/ (Ctrl+C ends it)', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
