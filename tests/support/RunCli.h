#pragma once
// Runs quillmere-cli the way a user would, from a folder, and collects what it printed.
// QUILLMERE_CLI must name the program (the test's CMake file defines it).

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempFolder.h"

namespace quillmere::support {

struct CliResult {
  int exitCode;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `prefix` (shell commands such as "ulimit -f 32;", may be empty) and then
// quillmere-cli with `arguments` (shell words) in folder `workDir`. Standard output and
// error go to files in `temp`.
inline CliResult RunCli(const TempFolder& temp, const std::string& workDir, const std::string& arguments,
                        const std::string& prefix = "") {
  const std::string command = "cd '" + workDir + "' && " + prefix + " '" QUILLMERE_CLI "' " + arguments +
                              " >'" + (temp / "stdout") + "' 2>'" + (temp / "stderr") + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(temp / "stdout"), ReadFile(temp / "stderr")};
}

// `err` without the warning lines a run prints before it starts ("quillmere-cli: warning:
// ..."), which leaves what the run itself said.
inline std::string WithoutWarnings(const std::string& err) {
  std::string rest;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 24, "quillmere-cli: warning: ") != 0) rest.append(err, start, end - start);
    start = end;
  }
  return rest;
}

}  // namespace quillmere::support
