"""A certificate authority made at test time, and a certificate for 127.0.0.1 signed by it, for the loopback
HTTPS servers of the tests (the clients are given the authority as their only trusted one)."""
import datetime
import ipaddress
import os

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def certificats(dossier):
    """Writes DOSSIER/ca.pem (the authority) and DOSSIER/serveur.pem (certificate and key); returns both paths."""
    maintenant = datetime.datetime.now(datetime.timezone.utc)
    cle_ca = ec.generate_private_key(ec.SECP256R1())
    nom_ca = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Auralin test CA")])
    ca = (x509.CertificateBuilder().subject_name(nom_ca).issuer_name(nom_ca).public_key(cle_ca.public_key())
          .serial_number(x509.random_serial_number())
          .not_valid_before(maintenant - datetime.timedelta(days=1))
          .not_valid_after(maintenant + datetime.timedelta(days=2))
          .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
          .sign(cle_ca, hashes.SHA256()))
    cle = ec.generate_private_key(ec.SECP256R1())
    certificat = (x509.CertificateBuilder()
                  .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
                  .issuer_name(nom_ca).public_key(cle.public_key()).serial_number(x509.random_serial_number())
                  .not_valid_before(maintenant - datetime.timedelta(days=1))
                  .not_valid_after(maintenant + datetime.timedelta(days=2))
                  .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                                 critical=False)
                  .sign(cle_ca, hashes.SHA256()))
    chemin_ca = os.path.join(dossier, "ca.pem")
    chemin_cert = os.path.join(dossier, "serveur.pem")
    with open(chemin_ca, "wb") as f:
        f.write(ca.public_bytes(serialization.Encoding.PEM))
    with open(chemin_cert, "wb") as f:
        f.write(certificat.public_bytes(serialization.Encoding.PEM))
        f.write(cle.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    return chemin_ca, chemin_cert
