/*
 * Turns the bytes of an XML property list into a tree of values, in one forward pass without a
 * document tree in between. A single position in the text carries the progress: each reading
 * method starts there, moves it past what it recognised, and throws an error that tells only the
 * document's size when the text does not fit. `xml` builds a reader for one document; its `lis`
 * checks the encoding, skips the prologue and hands the single value to `element`, which calls
 * itself through dictionaries and lists and converts the text of simple elements by type.
 */
#include "airplay/Plist/LecturePlist.hpp"

#include "airplay/Commun/Utf8.hpp"
#include "fondation/Nombres.hpp"

#include <unicode/utf16.h>

#include <array>
#include <charconv>
#include <cmath>

namespace AuralinAirPlay::LecturePlist {

namespace {

bool estEspace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The result is a view into the same characters as `t`, so these must outlive it. Blanks alone
// give an empty view.
std::string_view sansEspaces(std::string_view t) {
    while (!t.empty() && estEspace(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && estEspace(t.back()))
        t.remove_suffix(1);
    return t;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t joursDepuis1970(std::int64_t annee, unsigned mois, unsigned jour) {
    // Years start in March here, so that the leap day is the last day of its year; January and
    // February belong to the year before. For 2001-01-01, `annee` becomes 2000.
    annee -= mois <= 2;
    // Rounds down for negative years too, which plain division would not: January of year 0
    // becomes year -1, and (-1 - 399) / 400 gives era -1, year 399 of that era.
    const std::int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
    const auto anneeDeLEre = static_cast<unsigned>(annee - ere * 400);
    // Days before the month, counted from March, with 153 days for every five months: March gives
    // 0, and January, ten months later, gives (153 * 10 + 2) / 5 = 306.
    const unsigned jourDeLAnnee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
    const unsigned jourDeLEre = anneeDeLEre * 365 + anneeDeLEre / 4 - anneeDeLEre / 100 + jourDeLAnnee;
    // An era of 400 years has 146097 days, and 719468 moves the origin from 0000-03-01 to
    // 1970-01-01. For 2001-01-01: 5 * 146097 + 306 - 719468 = 11323.
    return ere * 146097 + static_cast<std::int64_t>(jourDeLEre) - 719468;
}

// A small reader of the XML property-list form: a prologue (declaration, comments, document type without
// an internal subset), one <plist> element holding one value, then only comments and blanks. Entities
// are the five predefined ones and character references; the text must be UTF-8.
class LecteurXML {
public:
    // Only a view is kept: the bytes must stay in place until `lis` returns.
    explicit LecteurXML(std::string_view texte) : texte_(texte) {}

    ValeurPlist lis() {
        // Checked once for the whole text, so that `contenu` can copy it byte by byte and still
        // give valid UTF-8.
        if (!Utf8::valide(texte_)) echoue();
        if (texte_.starts_with("\xEF\xBB\xBF")) position_ = 3;
        passeProlog();
        const auto racine = ouvrante();
        if (racine.nom != "plist" || racine.vide) echoue();
        // Exactly one value: an empty plist element fails in `ouvrante`, a second value in
        // `fermante`.
        auto valeur = element(0);
        passeBlancs();
        fermante("plist");
        passeBlancs();
        if (position_ != texte_.size()) echoue();
        return valeur;
    }

private:
    struct Balise {
        std::string_view nom;
        bool vide = false; // <nom/>
    };

    [[noreturn]] void echoue() const { throw illisible(texte_.size()); }

    // False at the end of the text. `position_` must not pass the text's size, or `substr` would
    // throw std::out_of_range instead of the reader's own error.
    bool suit(std::string_view motif) const { return texte_.substr(position_).starts_with(motif); }

    void passeJusque(std::string_view fin) {
        const auto trouve = texte_.find(fin, position_);
        if (trouve == std::string_view::npos) echoue();
        position_ = trouve + fin.size();
    }

    // A comment counts as a blank, so the loop starts again after each one: blanks may follow it,
    // then another comment.
    void passeBlancs() {
        for (;;) {
            while (position_ < texte_.size() && estEspace(texte_[position_]))
                ++position_;
            if (!suit("<!--")) return;
            passeJusque("-->");
        }
    }

    void passeProlog() {
        for (;;) {
            passeBlancs();
            if (suit("<?")) {
                passeJusque("?>");
            } else if (suit("<!DOCTYPE")) {
                const auto fin = texte_.find('>', position_);
                // An internal subset could define entities: refused rather than half read.
                if (fin == std::string_view::npos ||
                    texte_.substr(position_, fin - position_).find('[') != std::string_view::npos)
                    echoue();
                position_ = fin + 1;
            } else {
                return;
            }
        }
    }

    // Reads an opening tag and skips its attributes without interpreting them. Quotes are tracked
    // because a '>' inside an attribute's value does not end the tag. When `vide` is set there is
    // no closing tag, so callers must test it before they look for one.
    Balise ouvrante() {
        if (!suit("<") || suit("</")) echoue();
        ++position_;
        const auto debut = position_;
        while (position_ < texte_.size() && !estEspace(texte_[position_]) && texte_[position_] != '>' &&
               texte_[position_] != '/')
            ++position_;
        Balise balise{texte_.substr(debut, position_ - debut)};
        char guillemet = 0;
        for (; position_ < texte_.size(); ++position_) {
            const char c = texte_[position_];
            if (guillemet) {
                if (c == guillemet) guillemet = 0;
            } else if (c == '"' || c == '\'') {
                guillemet = c;
            } else if (c == '>') {
                balise.vide = texte_[position_ - 1] == '/';
                ++position_;
                if (balise.nom.empty()) echoue();
                return balise;
            }
        }
        echoue();
    }

    void fermante(std::string_view nom) {
        if (!suit("</")) echoue();
        position_ += 2;
        // The name is matched as a prefix, then only blanks may precede the '>': `dictx` where
        // `dict` is expected fails on the 'x'.
        if (!suit(nom)) echoue();
        position_ += nom.size();
        while (position_ < texte_.size() && estEspace(texte_[position_]))
            ++position_;
        if (!suit(">")) echoue();
        ++position_;
    }

    // The character data of an element up to its closing tag, entities replaced.
    std::string contenu(const Balise& balise) {
        std::string texte;
        if (balise.vide) return texte;
        for (;;) {
            if (position_ >= texte_.size()) echoue();
            // The order of these tests matters: closing tags, CDATA sections and comments also
            // begin with '<', so they must be tried before a remaining '<' is refused as a nested
            // element.
            if (suit("</")) break;
            if (suit("<![CDATA[")) {
                position_ += 9;
                const auto fin = texte_.find("]]>", position_);
                if (fin == std::string_view::npos) echoue();
                // Copied as it stands, since '&' and '<' have no special meaning inside a CDATA
                // section.
                texte.append(texte_.substr(position_, fin - position_));
                position_ = fin + 3;
            } else if (suit("<!--")) {
                passeJusque("-->");
            } else if (texte_[position_] == '<') {
                echoue();
            } else if (texte_[position_] == '&') {
                entite(texte);
            } else {
                texte.push_back(texte_[position_++]);
            }
        }
        fermante(balise.nom);
        return texte;
    }

    // Called with `position_` on the '&'; appends one character and leaves the position after the
    // ';'.
    void entite(std::string& texte) {
        const auto fin = texte_.find(';', position_);
        if (fin == std::string_view::npos) echoue();
        const auto nom = texte_.substr(position_ + 1, fin - position_ - 1);
        position_ = fin + 1;
        static constexpr std::array<std::pair<std::string_view, char>, 5> predefinies{
            {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}}};
        for (const auto& [n, c] : predefinies)
            if (nom == n) {
                texte.push_back(c);
                return;
            }
        // What remains must be a character reference: `#65` and `#x41` both give 'A'.
        if (nom.size() < 2 || nom[0] != '#') echoue();
        const bool hex = nom[1] == 'x';
        const auto chiffres = nom.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        const auto [fin2, erreur] =
            std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), code, hex ? 16 : 10);
        // The number must use up all the digits. Surrogates and codes above 0x10FFFF are refused
        // because they have no valid UTF-8 form.
        if (erreur != std::errc{} || fin2 != chiffres.data() + chiffres.size() || chiffres.empty() ||
            code == 0 || code > 0x10FFFF || U_IS_SURROGATE(code))
            echoue();
        Utf8::ajoute(texte, code);
    }

    // `profondeur` is the number of containers around this value, 0 for the root.
    ValeurPlist element(int profondeur) {
        passeBlancs();
        const auto balise = ouvrante();
        const auto& nom = balise.nom;
        if (nom == "dict") return dictionnaire(balise, profondeur);
        if (nom == "array") return tableau(balise, profondeur);
        // Blanks belong to a string and are kept, whereas numbers and dates are trimmed below.
        if (nom == "string") return contenu(balise);
        if (nom == "true" || nom == "false") {
            if (!contenu(balise).empty()) echoue();
            return nom == "true";
        }
        // The temporary string from `contenu` lives until the end of the full expression, so the
        // view is valid during the conversion but must not be kept by it.
        if (nom == "integer") return entier(sansEspaces(contenu(balise)));
        if (nom == "real") return reel(sansEspaces(contenu(balise)));
        if (nom == "data") return base64(contenu(balise));
        if (nom == "date") return date(sansEspaces(contenu(balise)));
        echoue();
    }

    ValeurPlist dictionnaire(const Balise& balise, int profondeur) {
        // Tested before the empty form, so that an empty container counts as well. As in the
        // binary reader, one at level 64 is read and one at level 65 is refused.
        if (profondeur > profondeurMax) echoue();
        DictionnairePlist entrees;
        if (balise.vide) return entrees;
        for (passeBlancs(); !suit("</"); passeBlancs()) {
            const auto cle = ouvrante();
            if (cle.nom != "key") echoue();
            auto texte = contenu(cle);
            // A key without a value fails in `element`, which meets a closing tag or another key
            // instead. If a key comes twice the last value wins, as in the binary reader.
            entrees.insert_or_assign(std::move(texte), element(profondeur + 1));
        }
        fermante("dict");
        return entrees;
    }

    ValeurPlist tableau(const Balise& balise, int profondeur) {
        if (profondeur > profondeurMax) echoue();
        ValeurPlist::Tableau elements;
        if (balise.vide) return elements;
        for (passeBlancs(); !suit("</"); passeBlancs())
            elements.push_back(element(profondeur + 1));
        fermante("array");
        return elements;
    }

    ValeurPlist entier(std::string_view t) const {
        if (t.starts_with('+')) t.remove_prefix(1);
        if (t.starts_with('-')) {
            if (const auto v = Auralin::entierDepuisTexte(t)) return *v;
            echoue();
        }
        // Read as unsigned, so that numbers above INT64_MAX are kept; those beyond 64 bits make
        // from_chars report an error.
        std::uint64_t valeur = 0;
        const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), valeur);
        if (erreur != std::errc{} || fin != t.data() + t.size() || t.empty()) echoue();
        return valeur;
    }

    ValeurPlist reel(std::string_view t) const {
        if (t.starts_with('+')) t.remove_prefix(1);
        if (const auto v = Auralin::doubleDepuisTexte(t)) return *v;
        echoue();
    }

    ValeurPlist base64(std::string_view t) const {
        Octets octets;
        // `bloc` gathers six bits per character and `bits` counts those not yet written. With
        // "TWE=", 'W' brings the count to 12, which writes 0x4D and leaves 4; 'E' brings it to 10,
        // which writes 0x61 and leaves 2, and these are dropped.
        std::uint32_t bloc = 0;
        int bits = 0;
        bool fini = false; // padding seen: only more padding and blanks may follow
        for (const char c : t) {
            if (estEspace(c)) continue;
            if (c == '=') {
                fini = true;
                continue;
            }
            int valeur = -1;
            if (c >= 'A' && c <= 'Z')
                valeur = c - 'A';
            else if (c >= 'a' && c <= 'z')
                valeur = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                valeur = c - '0' + 52;
            else if (c == '+')
                valeur = 62;
            else if (c == '/')
                valeur = 63;
            if (valeur < 0 || fini) echoue();
            bloc = bloc << 6 | static_cast<std::uint32_t>(valeur);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                // The cast keeps the low eight bits; any above them were written by earlier
                // rounds.
                octets.push_back(static_cast<std::uint8_t>(bloc >> bits));
            }
        }
        // A lone sixth of a byte cannot come from any byte sequence.
        if (bits >= 6) echoue();
        return octets;
    }

    // "YYYY-MM-DDTHH:MM:SSZ", in UTC.
    ValeurPlist date(std::string_view t) const {
        // The size comes first: it makes the indices here and the ranges in `champ` valid.
        if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':' ||
            t[19] != 'Z')
            echoue();
        const auto champ = [&](std::size_t debut, std::size_t n, unsigned min, unsigned max) {
            unsigned valeur = 0;
            const auto [fin, erreur] = std::from_chars(t.data() + debut, t.data() + debut + n, valeur);
            // All `n` characters must be digits: a sign or a blank stops the conversion early and
            // is refused.
            if (erreur != std::errc{} || fin != t.data() + debut + n || valeur < min || valeur > max)
                echoue();
            return valeur;
        };
        const auto annee = champ(0, 4, 0, 9999);
        const auto mois = champ(5, 2, 1, 12);
        const auto jour = champ(8, 2, 1, 31);
        // Second 60 is accepted, as leap seconds are written, and counts as the start of the next
        // minute.
        const auto secondes = champ(11, 2, 0, 23) * 3600 + champ(14, 2, 0, 59) * 60 + champ(17, 2, 0, 60);
        const auto jours = joursDepuis1970(annee, mois, jour) - joursDepuis1970(2001, 1, 1);
        // 2001-01-02T00:00:10Z gives 1 * 86400 + 10 = 86410; dates before 2001 give negative
        // numbers.
        return DatePlist{static_cast<double>(jours * 86400 + secondes)};
    }

    std::string_view texte_;
    std::size_t position_ = 0;
};

} // namespace

ValeurPlist xml(OctetsVue octets) {
    return LecteurXML(std::string_view(reinterpret_cast<const char*>(octets.data()), octets.size())).lis();
}

} // namespace AuralinAirPlay::LecturePlist
