#include "app/shell/JournalSDK.hpp"

#include "app/shell/Chemins.hpp"

#include <unistd.h>

namespace Auralin {

JournalSDK::JournalSDK() : JournalSDK(Chemins::journalSDK()) {}

JournalSDK::JournalSDK(std::filesystem::path fichier, std::uintmax_t plafond)
    : fichier_(std::move(fichier), plafond, STDERR_FILENO) {}

} // namespace Auralin
