#pragma once
// Points this process's system bus at a test peer's private bus for the object's life, so that D-Bus
// clients made meanwhile (Avahi's, those of the processes the test starts) reach the peer's daemons.
// libdbus reads the address once per process: one private bus per test program run, and ctest runs each
// test in a process of its own.

#include <cstdlib>
#include <optional>
#include <string>

namespace AuralinTests {

class BusSystemePrive {
public:
    explicit BusSystemePrive(const std::string& adresse) {
        if (const char* avant = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) avant_ = avant;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", adresse.c_str(), 1);
    }
    ~BusSystemePrive() {
        if (avant_)
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", avant_->c_str(), 1);
        else
            ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    BusSystemePrive(const BusSystemePrive&) = delete;
    BusSystemePrive& operator=(const BusSystemePrive&) = delete;

private:
    std::optional<std::string> avant_;
};

} // namespace AuralinTests
