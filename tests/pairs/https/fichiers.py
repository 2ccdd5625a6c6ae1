#!/usr/bin/python3
"""A loopback HTTPS server of files, for the update tests, with a certificate authority made at start.

    serveur.py DOSSIER

Makes a test CA and a certificate for 127.0.0.1 signed by it (DOSSIER/ca.pem), then serves the files of
DOSSIER over HTTPS on 127.0.0.1 and, for the tests that must be refused, over plain HTTP on a second port.
Prints one line "HTTPS=<port> HTTP=<port> CA=<path>" once both listen, then serves until killed.

Paths with a meaning of their own, on the HTTPS port:
    /vers-http/<name>    302 to http://127.0.0.1:<HTTP port>/<name>
    /vers-https/<name>   302 to https://127.0.0.1:<HTTPS port>/<name>
Any other path is a file of DOSSIER (404 when absent), sent with its Content-Length.
"""

import http.server
import os
import ssl
import sys
import threading

from autorite import certificats




def gestionnaire(dossier, ports):
    class Gestionnaire(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def do_GET(self):
            for prefixe, schema, port in (("/vers-http/", "http", ports["http"]),
                                          ("/vers-https/", "https", ports["https"])):
                if self.path.startswith(prefixe):
                    self.send_response(302)
                    self.send_header("Location", f"{schema}://127.0.0.1:{port}/{self.path[len(prefixe):]}")
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
            chemin = os.path.join(dossier, os.path.basename(self.path))
            if not os.path.isfile(chemin):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(chemin, "rb") as f:
                corps = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(corps)))
            self.end_headers()
            self.wfile.write(corps)

    return Gestionnaire


def main():
    dossier = sys.argv[1]
    chemin_ca, chemin_cert = certificats(dossier)
    ports = {}
    classe = gestionnaire(dossier, ports)
    securise = http.server.ThreadingHTTPServer(("127.0.0.1", 0), classe)
    contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    contexte.load_cert_chain(chemin_cert)
    securise.socket = contexte.wrap_socket(securise.socket, server_side=True)
    clair = http.server.ThreadingHTTPServer(("127.0.0.1", 0), classe)
    ports["https"] = securise.server_address[1]
    ports["http"] = clair.server_address[1]
    threading.Thread(target=clair.serve_forever, daemon=True).start()
    print(f"HTTPS={ports['https']} HTTP={ports['http']} CA={chemin_ca}", flush=True)
    securise.serve_forever()


if __name__ == "__main__":
    main()
