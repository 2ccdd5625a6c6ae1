#pragma once
// Runs a test under fr_FR.UTF-8, whose decimal separator is a comma, as a desktop session sets it: a number
// written or read through the C locale then shows. The locale comes from `make deps`.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

namespace AuralinTests {

class LocaleFrancaise : public testing::Test {
protected:
    void SetUp() override {
        avant_ = std::setlocale(LC_ALL, nullptr);
        ASSERT_NE(std::setlocale(LC_ALL, "fr_FR.UTF-8"), nullptr) << "locale fr_FR.UTF-8 absente (make deps)";
        char tampon[16];
        std::snprintf(tampon, sizeof tampon, "%.1f", 0.5);
        ASSERT_EQ(std::string(tampon), "0,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, avant_.c_str()); }

private:
    std::string avant_;
};

} // namespace AuralinTests
