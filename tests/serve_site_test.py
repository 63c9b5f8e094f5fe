"""tools/serve_site.py, the README's server of the site: each file from the compressed copy the
browser takes (brotli before gzip, none refused with q=0), typed as the file, answered 304 while
the browser's copy is as new, and nothing outside its folder."""

import http.client
import importlib.util
import os
import pathlib
import sys
import tempfile
import threading
import unittest

TOOL = pathlib.Path(__file__).resolve().parent.parent / 'tools' / 'serve_site.py'
spec = importlib.util.spec_from_file_location('serve_site', TOOL)
serve_site = importlib.util.module_from_spec(spec)
spec.loader.exec_module(serve_site)


class ServeSite(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        site = pathlib.Path(cls.folder.name) / 'site'
        (site / 'sub').mkdir(parents=True)
        # Each copy's bytes differ from the file's, so the answer tells which was sent.
        for name, data in {'index.html': b'<p>page', 'index.html.br': b'BR page',
                           'index.html.gz': b'GZ page', 'code.wasm': b'\0asm', 'code.wasm.br':
                           b'BR wasm', 'code.wasm.gz': b'GZ wasm', 'only.js': b'plain',
                           'zipped.js': b'zipped', 'zipped.js.gz': b'GZ zipped',
                           'sub/index.html': b'sub'}.items():
            (site / name).write_bytes(data)
        (pathlib.Path(cls.folder.name) / 'secret').write_bytes(b'outside')
        cls.server = serve_site.serve(str(site), port=0)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        cls.folder.cleanup()

    def get(self, path, **headers):
        connection = http.client.HTTPConnection(*self.server.server_address[:2], timeout=10)
        connection.putrequest('GET', path, skip_accept_encoding=True)
        for name, value in headers.items():
            connection.putheader(name.replace('_', '-'), value)
        connection.endheaders()
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_sends_the_copy_the_browser_takes(self):
        cases = [  # path, Accept-Encoding (None: no header), the body, its coding
            ('/code.wasm', 'gzip, deflate, br', b'BR wasm', 'br'),
            ('/code.wasm', 'gzip', b'GZ wasm', 'gzip'),
            ('/code.wasm', 'BR', b'BR wasm', 'br'),
            ('/code.wasm', 'br;q=0, gzip;q=0.5', b'GZ wasm', 'gzip'),
            ('/code.wasm', 'br;q=0, gzip;q=0', b'\0asm', None),
            ('/code.wasm', 'br;q=x', b'\0asm', None),
            ('/code.wasm', 'identity', b'\0asm', None),
            ('/code.wasm', None, b'\0asm', None),
            ('/', 'br', b'BR page', 'br'),
            ('/index.html?x=1', 'gzip', b'GZ page', 'gzip'),
            ('/zipped.js', 'br, gzip', b'GZ zipped', 'gzip'),
            ('/only.js', 'br, gzip', b'plain', None),
            ('/sub/', 'br', b'sub', None),
        ]
        for path, encodings, body, coding in cases:
            with self.subTest(path=path, encodings=encodings):
                headers = {} if encodings is None else {'Accept_Encoding': encodings}
                response, data = self.get(path, **headers)
                self.assertEqual(response.status, 200)
                self.assertEqual(data, body)
                self.assertEqual(response.getheader('Content-Encoding'), coding)
                self.assertEqual(response.getheader('Content-Length'), str(len(body)))
                self.assertEqual(response.getheader('Vary'), 'Accept-Encoding')

    def test_types_and_revalidation(self):
        cases = [('/code.wasm', 'application/wasm'), ('/only.js', 'text/javascript'),
                 ('/zipped.js', 'text/javascript'), ('/', 'text/html')]
        for path, kind in cases:
            for encodings in ('br, gzip', 'identity'):
                with self.subTest(path=path, encodings=encodings):
                    response, _ = self.get(path, Accept_Encoding=encodings)
                    self.assertEqual(response.getheader('Content-Type'), kind)
                    modified = response.getheader('Last-Modified')
                    again, data = self.get(path, Accept_Encoding=encodings,
                                           If_Modified_Since=modified)
                    self.assertEqual((again.status, data), (304, b''))
                    older, data = self.get(path, Accept_Encoding=encodings,
                                           If_Modified_Since='Mon, 01 Jan 2001 00:00:00 GMT')
                    self.assertEqual(older.status, 200)
                    self.assertTrue(data)

    def test_nothing_outside_the_folder(self):
        for path in ('/../secret', '/sub/../../secret', '/%2e%2e/secret', '/missing.js'):
            with self.subTest(path=path):
                response, data = self.get(path, Accept_Encoding='br, gzip')
                self.assertEqual(response.status, 404)
                self.assertNotIn(b'outside', data)
        response, _ = self.get('/sub', Accept_Encoding='br')
        self.assertEqual((response.status, response.getheader('Location')), (301, '/sub/'))


if __name__ == '__main__':
    unittest.main()
