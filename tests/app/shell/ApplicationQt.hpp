#pragma once
// A QApplication on Qt's offscreen platform for the tests of the program's Qt pieces, with a dead session-bus
// address unless the test gives its own (Qt would otherwise start a bus daemon that outlives the test), and
// the interface in English whatever the locale the tests run under.

#include <QApplication>

#include "tests/commun/VariableEnvironnement.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace AuralinTests {

class ApplicationQt : public testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/auralin-bus", 0);
        application_.emplace(argc_, argv_);
        std::setlocale(LC_NUMERIC, "C");
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char nom_[16] = "tests_shell";
    char* argv_[2] = {nom_, nullptr};
    std::optional<QApplication> application_;
    VariableEnvironnement langue_{"LANGUAGE", "en"};
};

} // namespace AuralinTests
