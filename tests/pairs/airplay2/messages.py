"""RTSP messages as the receiver reads and writes them."""


class Message:
    """A request, or with `reponse` a response (then `methode` is the protocol and `chemin` the status)."""

    def __init__(self, tete: bytes, corps: bytes):
        lignes = tete.decode("latin-1").split("\r\n")
        self.ligne = lignes[0]
        self.methode, self.chemin, self.protocole = (lignes[0].split(" ", 2) + ["", ""])[:3]
        self.entetes = {}
        for ligne in lignes[1:]:
            nom, _, valeur = ligne.partition(":")
            self.entetes.setdefault(nom.strip().lower(), valeur.strip())
        self.corps = corps

    def entete(self, nom: str) -> str:
        return self.entetes.get(nom.lower(), "-")


def extrais_message(tampon: bytes):
    """(message, rest) when the buffer holds a whole message, else (None, tampon)."""
    fin = tampon.find(b"\r\n\r\n")
    if fin < 0:
        return None, tampon
    message = Message(tampon[:fin], b"")
    longueur = int(message.entetes.get("content-length", "0"))
    debut = fin + 4
    if len(tampon) < debut + longueur:
        return None, tampon
    message.corps = tampon[debut : debut + longueur]
    return message, tampon[debut + longueur :]


def reponse(protocole: str, statut: str, corps: bytes = b"", cseq: str = "-", entetes=()) -> bytes:
    lignes = [f"{protocole} {statut}"]
    if cseq != "-":
        lignes.append(f"CSeq: {cseq}")
    lignes += ["Server: AirTunes/366.0", *entetes, f"Content-Length: {len(corps)}", "", ""]
    return "\r\n".join(lignes).encode() + corps


def requete(methode: str, url: str, protocole: str = "RTSP/1.0", cseq=None, corps: bytes = b"",
            type_contenu: str = "application/x-apple-binary-plist") -> bytes:
    lignes = [f"{methode} {url} {protocole}"]
    if cseq is not None:
        lignes.append(f"CSeq: {cseq}")
    if corps:
        lignes.append(f"Content-Type: {type_contenu}")
    lignes += [f"Content-Length: {len(corps)}", "", ""]
    return "\r\n".join(lignes).encode() + corps


STATUTS = {200: "OK", 400: "Bad Request", 404: "Not Found", 453: "Not Enough Bandwidth",
           470: "Connection Authorization Required", 500: "Internal Server Error"}


def statut(code: int) -> str:
    return f"{code} {STATUTS.get(code, 'Statut')}"
