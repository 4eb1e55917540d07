/*
 * Gives a test fixture its own randomly named directory under the system's temporary path, made in
 * SetUp and deleted in TearDown, with PathOf building file paths inside it.
 */
#pragma once
// A temporary folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "CommaLocale.h"

class DaoTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = std::filesystem::temp_directory_path() / ("fenrik_dao_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing.
        std::filesystem::remove_all(dir_, ec);
    }
    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

using testing_support::CommaLocaleScope;
