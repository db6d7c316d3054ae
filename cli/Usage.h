#pragma once
// The usage text of quillmere-cli: what --help prints and what follows the message of a
// usage error, in place of CLI11's generated help.

#include <CLI/CLI.hpp>

// Declares -h/--help on `app` and makes its help the usage text.
void UseFixedUsage(CLI::App& app);
