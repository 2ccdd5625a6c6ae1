// The main of every test program. It takes the environment's locale first, as the application does through
// Qt: a number written through the C locale (a decimal comma in a protocol body) then fails a test run
// under a French locale instead of passing unseen.

#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
