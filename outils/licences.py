#!/usr/bin/env python3
"""Writes the licence texts that the program installs with itself (app/Panneau/licences/<library>.txt).

Each text is what a reader of the acknowledgements needs: the library's copyright notice, then the full text
of its licence. Both come from the Debian packages' copyright files and /usr/share/common-licenses; the
packaging metadata around them (Format:, Files-Excluded:, the packaging's own files) is left out. The
licences' hard-wrapped lines are joined into paragraphs, so that the text wraps to the width of the window
that shows it.

Run again after a change of the libraries; the texts are kept in the source tree so that a build never
depends on /usr/share/doc, which slim systems leave out.
"""

import pathlib
import re
import sys

RACINE = pathlib.Path(__file__).resolve().parent.parent
SORTIE = RACINE / "app" / "Panneau" / "licences"
DOCS = pathlib.Path("/usr/share/doc")
COMMUNES = pathlib.Path("/usr/share/common-licenses")


class Erreur(Exception):
    pass


def copyright_de(paquet):
    fichier = DOCS / paquet / "copyright"
    try:
        return fichier.read_text(encoding="utf-8")
    except OSError as erreur:
        raise Erreur(f"{fichier} introuvable (paquet {paquet} installé ?) : {erreur.strerror}")


def paragraphes_dep5(texte):
    """The paragraphs of a machine-readable copyright file, each a dict of field -> (first line, body lines)."""
    for bloc in re.split(r"\n[ \t]*\n", texte):
        champs, courant = {}, None
        for ligne in bloc.splitlines():
            if ligne[:1] in (" ", "\t") and courant:
                champs[courant][1].append(ligne)
            elif ":" in ligne:
                courant, valeur = ligne.split(":", 1)
                champs[courant] = (valeur.strip(), [])
        if champs:
            yield champs


def corps(lignes):
    """A field's continuation lines as text: the leading space removed, " ." standing for an empty line."""
    return "\n".join("" if ligne.strip() == "." else ligne[1:] for ligne in lignes)


# Where the copyright notice comes from.
class NoticeFichiers:
    """The Copyright field of a machine-readable file's "Files: *" paragraph, one holder a line."""

    def lis(self, paquet):
        for champs in paragraphes_dep5(copyright_de(paquet)):
            if champs.get("Files", ("",))[0] == "*":
                premiere, suite = champs["Copyright"]
                lignes = [premiere] + [ligne.strip() for ligne in suite]
                return "\n".join(ligne if ligne.lower().startswith("copyright") else "Copyright " + ligne
                                 for ligne in lignes if ligne)
        raise Erreur(f"{paquet} : pas de paragraphe « Files: * »")


class Extrait:
    """The lines of a free-form copyright file from the one starting with `debut` to the one before `fin`."""

    def __init__(self, debut, fin=None):
        self.debut, self.fin = debut, fin

    def lis(self, paquet):
        lignes = copyright_de(paquet).splitlines()
        try:
            premiere = next(i for i, ligne in enumerate(lignes) if ligne.strip().startswith(self.debut))
        except StopIteration:
            raise Erreur(f"{paquet} : « {self.debut} » introuvable")
        derniere = len(lignes)
        if self.fin:
            derniere = next((i for i in range(premiere + 1, len(lignes)) if lignes[i].strip().startswith(self.fin)),
                            derniere)
        return "\n".join(ligne.strip() for ligne in lignes[premiere:derniere]).strip()


# Where the licence's text comes from.
class Communes:
    """Full texts from /usr/share/common-licenses, in order (LGPL-3 is read with the GPL-3 it adds to)."""

    def __init__(self, *noms):
        self.noms = noms

    def lis(self, paquet):
        return "\n\n".join((COMMUNES / nom).read_text(encoding="utf-8") for nom in self.noms)


class LicenceDep5:
    """The text a machine-readable copyright file gives for the licence `nom`."""

    def __init__(self, nom):
        self.nom = nom

    def lis(self, paquet):
        for champs in paragraphes_dep5(copyright_de(paquet)):
            premiere, suite = champs.get("License", ("", []))
            if premiere == self.nom and suite:
                return corps(suite)
        raise Erreur(f"{paquet} : pas de texte pour la licence « {self.nom} »")


# A line that starts a new line even inside a paragraph: a list item, or a line of a notice.
DEBUT_A_PART = re.compile(r"^([-*•]\s|\(?\d{1,2}[.)]\s|\(?[a-zA-Z]\)\s|\([ivx]+\)\s|Copyright (\(|©|\d)|©)")


def deplie(texte):
    """Joins each paragraph's hard-wrapped lines into one; paragraphs stay apart, list items on their lines."""
    paragraphes = []
    for bloc in re.split(r"\n[ \t]*\n", texte.strip("\n")):
        lignes = []
        for ligne in (ligne.strip() for ligne in bloc.splitlines()):
            if not ligne:
                continue
            if lignes and not DEBUT_A_PART.match(ligne):
                lignes[-1] += " " + ligne
            else:
                lignes.append(ligne)
        if lignes:
            paragraphes.append("\n".join(re.sub(r"[ \t]{2,}", " ", ligne) for ligne in lignes))
    return "\n\n".join(paragraphes)


# library name (its file's name) | Debian package | copyright notice | licence text
BIBLIOTHEQUES = [
    ("Qt", "libqt6core6", NoticeFichiers(), Communes("LGPL-3", "GPL-3")),
    ("libavcodec", "libavcodec59", NoticeFichiers(), Communes("LGPL-2.1")),
    ("libsoxr", "libsoxr0", NoticeFichiers(), Communes("LGPL-2.1")),
    ("OpenSSL", "libssl3", NoticeFichiers(), Communes("Apache-2.0")),
    ("Asio", "libasio-dev", NoticeFichiers(), LicenceDep5("Boost")),
    ("ICU", "libicu72", NoticeFichiers(), LicenceDep5("MIT")),
    ("Avahi", "libavahi-client3", Extrait("Upstream Authors:", "License:"), Communes("LGPL-2.1")),
    ("libpulse", "libpulse0", NoticeFichiers(), Communes("LGPL-2.1")),
    ("sdbus-c++", "libsdbus-c++1", NoticeFichiers(), Communes("LGPL-2.1")),
    ("nlohmann-json", "nlohmann-json3-dev", NoticeFichiers(), LicenceDep5("Expat")),
    ("libcurl", "libcurl4", NoticeFichiers(), LicenceDep5("curl")),
    ("fmt", "libfmt9", NoticeFichiers(), LicenceDep5("Expat with embedded exception")),
    ("libxcb", "libxcb1", Extrait("Copyright (C) 2001-2006", "Permission is hereby granted"),
     Extrait("Permission is hereby granted")),
]


def main():
    SORTIE.mkdir(parents=True, exist_ok=True)
    try:
        for nom, paquet, notice, licence in BIBLIOTHEQUES:
            texte = notice.lis(paquet) + "\n\n" + deplie(licence.lis(paquet)) + "\n"
            (SORTIE / f"{nom}.txt").write_text(texte, encoding="utf-8")
    except Erreur as erreur:
        print(f"{pathlib.Path(sys.argv[0]).name} : {erreur}", file=sys.stderr)
        return 1
    print(f"{len(BIBLIOTHEQUES)} textes écrits dans {SORTIE}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
