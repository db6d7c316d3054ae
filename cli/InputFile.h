#pragma once
// Files the command line reads whole before a run (keyword and URL lists, plans): one
// that cannot be read is a usage error naming it.

#include <string>
#include <string_view>

// The bytes of the file at `path`; throws CLI::ValidationError "cannot read WHAT file
// PATH: REASON" when it cannot be read.
std::string ReadInputFile(const std::string& path, std::string_view what);
