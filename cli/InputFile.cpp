/*
 * Reads a file's bytes unchanged into a string and turns a failed open into a CLI11 usage error
 * that carries the system's reason.
 */
#include "InputFile.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

std::string ReadInputFile(const std::string& path, std::string_view what) {
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    // errno is copied first, because building the message may change it.
    const int err = errno;
    throw CLI::ValidationError("cannot read " + std::string(what) + " file " + path + ": " + std::strerror(err));
  }
  return text;
}
