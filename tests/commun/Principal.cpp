// The main of every test program. It marks whatever the tests will start, so that it goes with the program
// however it ends (tests/commun/Faucheur.hpp). It takes the environment's locale, as the application does
// through Qt: a number written through the C locale (a decimal comma in a protocol body) then fails a test
// run under a French locale instead of passing unseen.

#include "tests/commun/Faucheur.hpp"

#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char** argv) {
    AuralinTests::marqueLaDescendance();
    std::setlocale(LC_ALL, "");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
