/*
 * Keeps a running byte count of a recording to turn holes and index jumps into skipped frames.
 */
#include "plateforme/ComptageLecture.hpp"

namespace AuralinPlateforme {

void ComptageLecture::prends(const void* donnees, std::size_t octets, LecteurPrise* lecteur) noexcept {
    // Counted even without a reader, or later indexes would look ahead.
    octetsPris_ += static_cast<std::int64_t>(octets);
    const auto images = octets / octetsParImage_;
    if (lecteur == nullptr || images == 0) return;
    if (donnees == nullptr)
        lecteur->saute(images);
    else
        lecteur->recois(donnees, images * octetsParImage_);
}

void ComptageLecture::recale(std::int64_t indexLecture, LecteurPrise* lecteur) noexcept {
    const auto avance = indexLecture - octetsPris_;
    octetsPris_ = indexLecture;
    // With 8-byte frames, 40 bytes ahead skips 5; an index behind skips none.
    const auto images = avance > 0 ? static_cast<std::size_t>(avance) / octetsParImage_ : 0;
    if (lecteur != nullptr && images > 0) lecteur->saute(images);
}

} // namespace AuralinPlateforme
