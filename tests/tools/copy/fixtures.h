#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/diagnostics.h"
#include "core/stream_buffer.h"
#include "scenario/bic2.h"
#include "scenario/check.h"
#include "tests/support/testdata.h"

namespace vorn::test {

// A real scenario read from its file; a failure to read it fails the test.
inline std::unique_ptr<BIC2> readScenarioFile(const std::filesystem::path& p) {
    SilentDiagnostics quiet;
    StreamBuffer s;
    s.setBuffer(readFileBytes(p));
    auto scenario = std::make_unique<BIC2>();
    EXPECT_TRUE(scenario->deserialize(s, quiet)) << p << ": " << scenario->lastError;
    return scenario;
}

// The findings of the scenario check, one per line; empty for a clean scenario.
inline std::string checkText(const BIC2& scenario) {
    std::string t;
    for (const Finding& f : checkScenario(scenario)) t += f.text() + "\n";
    return t;
}

}  // namespace vorn::test
