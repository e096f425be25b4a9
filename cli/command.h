#pragma once

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/exit_code.h"

namespace vorn::cli {

// Each command file adds its subcommand to the app at start; the callback it installs sets the
// process exit code through exitCode().
using CommandSetup = std::function<void(CLI::App& app)>;
int registerCommand(int order, CommandSetup setup);

}  // namespace vorn::cli

// VORN_CLI_COMMAND(order, setupFunction): registers a command; `order` sorts the help listing.
#define VORN_CLI_COMMAND_CAT2(a, b) a##b
#define VORN_CLI_COMMAND_CAT(a, b) VORN_CLI_COMMAND_CAT2(a, b)
#define VORN_CLI_COMMAND(order, fn) \
    static const int VORN_CLI_COMMAND_CAT(vornCliCommand_, __LINE__) = ::vorn::cli::registerCommand(order, fn)
