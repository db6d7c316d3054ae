// Renders every Markdown file of a folder into an HTML page of another folder (cmark-gfm,
// GitHub's renderer, with tables, strikethrough and autolinks): the same text as HTML, so
// that the benchmark sets a Markdown run beside an HTML run of the same pages.
//
//   render_markdown SOURCE_DIR DEST_DIR     (NAME.md becomes NAME.html)

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: render_markdown SOURCE_DIR DEST_DIR\n";
    return 2;
  }
  cmark_gfm_core_extensions_ensure_registered();
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string page = text.str();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_UNSAFE);
    for (const char* name : {"table", "strikethrough", "autolink"}) {
      if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
        cmark_parser_attach_syntax_extension(parser, extension);
      }
    }
    cmark_parser_feed(parser, page.data(), page.size());
    cmark_node* document = cmark_parser_finish(parser);
    char* html = cmark_render_html(document, CMARK_OPT_UNSAFE, cmark_parser_get_syntax_extensions(parser));
    const std::filesystem::path out = std::filesystem::path(argv[2]) / entry.path().stem().concat(".html");
    std::ofstream file(out, std::ios::binary);
    file << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << entry.path().stem().string()
         << "</title></head>\n<body>\n" << html << "</body></html>\n";
    std::free(html);
    cmark_node_free(document);
    cmark_parser_free(parser);
    if (!file) {
      std::cerr << "render_markdown: cannot write " << out << "\n";
      return 1;
    }
  }
  return 0;
}
