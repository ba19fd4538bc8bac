// The folders of cases/, as the build lists them, for a suite that runs each one.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace telka::testing {

inline std::vector<std::string> e2e_cases() {
    static const char* const kCases[] = {
#include "e2e_cases.inc"
    };
    return {std::begin(kCases), std::end(kCases)};
}

// A case's folder name as a test name: GoogleTest takes no '-'.
inline std::string case_test_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

}  // namespace telka::testing
