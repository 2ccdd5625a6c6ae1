#!/usr/bin/python3
"""A loopback HTTPS server for the artwork downloader's tests, with a certificate authority made at start.

    serveur.py DOSSIER     writes DOSSIER/ca.pem, serves https and plain http on free ports of 127.0.0.1,
                           prints "pret HTTPS_PORT HTTP_PORT", ends when its standard input closes

Paths (both servers):
    /octets?n=N            200, N bytes with a Content-Length
    /morceaux?n=N          200, N bytes in chunks, no Content-Length
    /annonce?n=N           200 announcing N bytes, then sending none and keeping the connection open
    /statut?code=C         that status, with a short body
    /vers?url=U            302 to U
    /bloque                200, 10 bytes of a 1000-byte body, then nothing until the client leaves
    /compte                how many requests the plain http server got, as text
"""
import os
import ssl
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from autorite import certificats


compte_http = [0]
verrou = threading.Lock()



class Gestion(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        if not isinstance(self.server.socket, ssl.SSLSocket):
            with verrou:
                compte_http[0] += 1
        url = urllib.parse.urlparse(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        n = int(q.get("n", "0"))
        if url.path == "/octets":
            self.envoie(200, bytes(i % 251 for i in range(n)))
        elif url.path == "/morceaux":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            corps = bytes(i % 251 for i in range(n))
            for debut in range(0, len(corps), 65536):
                morceau = corps[debut:debut + 65536]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(morceau), morceau))
            self.wfile.write(b"0\r\n\r\n")
        elif url.path == "/annonce":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            self.wfile.flush()
            self.attends_depart()
        elif url.path == "/statut":
            self.envoie(int(q["code"]), b"" if q["code"] == "304" else b"rien ici")
        elif url.path == "/vers":
            self.send_response(302)
            self.send_header("Location", q["url"])
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif url.path == "/bloque":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(bytes(10))
            self.wfile.flush()
            self.attends_depart()
        elif url.path == "/compte":
            with verrou:
                self.envoie(200, str(compte_http[0]).encode())
        else:
            self.envoie(404, b"inconnu")

    def envoie(self, code, corps):
        self.send_response(code)
        if code != 304:
            self.send_header("Content-Length", str(len(corps)))
        self.end_headers()
        self.wfile.write(corps)

    def attends_depart(self):
        self.close_connection = True
        try:
            while self.rfile.read(1):
                pass
        except OSError:
            pass


def main():
    _, chaine = certificats(sys.argv[1])
    https = ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
    contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexte.load_cert_chain(chaine)
    https.socket = contexte.wrap_socket(https.socket, server_side=True)
    http = ThreadingHTTPServer(("127.0.0.1", 0), Gestion)
    for serveur in (https, http):
        serveur.daemon_threads = True
        # A client that leaves mid-body (a refused size, a cancellation) is what the tests want.
        serveur.handle_error = lambda requete, adresse: None
        threading.Thread(target=serveur.serve_forever, daemon=True).start()
    print("pret %d %d" % (https.server_address[1], http.server_address[1]), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
