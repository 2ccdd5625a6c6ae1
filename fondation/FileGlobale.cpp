#include "fondation/FileGlobale.hpp"

#include <algorithm>
#include <thread>

namespace Auralin {

asio::thread_pool& reserveDe(FileGlobale file) {
    // Work the user waits on gets a thread per core (four at least); clean-ups get two.
    static asio::thread_pool initieeParUtilisateur(std::max(4U, std::thread::hardware_concurrency()));
    static asio::thread_pool utilitaire(2);
    return file == FileGlobale::utilitaire ? utilitaire : initieeParUtilisateur;
}

} // namespace Auralin
