#include "fondation/Caracteres.hpp"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>
#include <optional>

namespace Auralin {

namespace {

// The character boundaries of a UTF-8 text, as byte offsets. Building a break iterator loads ICU's rules,
// so each thread keeps one; when ICU cannot give one, every byte counts as a character.
class Bornes {
public:
    explicit Bornes(std::string_view texte) : taille_(texte.size()) {
        thread_local const std::unique_ptr<icu::BreakIterator> iterateur = [] {
            UErrorCode statut = U_ZERO_ERROR;
            std::unique_ptr<icu::BreakIterator> cree(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), statut));
            return U_SUCCESS(statut) ? std::move(cree) : nullptr;
        }();
        if (!iterateur) return;
        UErrorCode statut = U_ZERO_ERROR;
        UText source = UTEXT_INITIALIZER;
        utext_openUTF8(&source, texte.data(), static_cast<int64_t>(texte.size()), &statut);
        // The iterator keeps its own shallow copy of the UText, which points at `texte` until the next
        // setText.
        iterateur->setText(&source, statut);
        utext_close(&source);
        if (U_SUCCESS(statut)) iterateur_ = iterateur.get();
    }

    // The byte offset of the next boundary, or none at the end of the text.
    std::optional<std::size_t> suivante() {
        if (!iterateur_) {
            if (position_ >= taille_) return std::nullopt;
            return ++position_;
        }
        const int32_t borne = iterateur_->next();
        if (borne == icu::BreakIterator::DONE) return std::nullopt;
        return static_cast<std::size_t>(borne);
    }

private:
    icu::BreakIterator* iterateur_ = nullptr;
    std::size_t taille_;
    std::size_t position_ = 0;
};

} // namespace

std::size_t nombreDeCaracteres(std::string_view texte) {
    Bornes bornes(texte);
    std::size_t n = 0;
    while (bornes.suivante())
        ++n;
    return n;
}

std::string_view premiersCaracteres(std::string_view texte, std::size_t n) {
    Bornes bornes(texte);
    std::size_t fin = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto borne = bornes.suivante();
        if (!borne) break;
        fin = *borne;
    }
    return texte.substr(0, fin);
}

} // namespace Auralin
