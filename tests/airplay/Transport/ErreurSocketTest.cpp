#include "airplay/Transport/ErreurSocket.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace AuralinAirPlay;

namespace {

// The cases by errno are checked through ConnexionTCP::traduit; here, what the other errors say.
TEST(ErreurSocket, uneAutreErreurEstReseauAvecLeMessageDuSysteme) {
    EXPECT_EQ(erreurSocket(EACCES), ErreurAirPlay::reseau(std::strerror(EACCES)));
    EXPECT_EQ(erreurSocket(EACCES, "sendto"),
              ErreurAirPlay::reseau(std::string("sendto : ") + std::strerror(EACCES)));
    EXPECT_EQ(erreurSocket(EHOSTUNREACH, "sendto"), ErreurAirPlay::introuvable());
}

} // namespace
