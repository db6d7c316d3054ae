// Renders every Markdown file of a folder into an HTML page of another folder (cmark-gfm,
// GitHub's renderer, with tables, strikethrough and autolinks): the same text as HTML, so
// that the benchmark sets a Markdown run beside an HTML run of the same pages.
//
//   render_markdown SOURCE_DIR DEST_DIR     (NAME.md becomes NAME.html)

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/support/MarkdownJudge.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: render_markdown SOURCE_DIR DEST_DIR\n";
    return 2;
  }
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string html = quillmere::markdown_judge::Render(text.str(), false);
    const std::filesystem::path out = std::filesystem::path(argv[2]) / entry.path().stem().concat(".html");
    std::ofstream file(out, std::ios::binary);
    file << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << entry.path().stem().string()
         << "</title></head>\n<body>\n" << html << "</body></html>\n";
    if (!file) {
      std::cerr << "render_markdown: cannot write " << out << "\n";
      return 1;
    }
  }
  return 0;
}
