#pragma once
// cmark-gfm (GitHub's CommonMark renderer, with tables, strikethrough, autolinks and
// footnotes) as the judge of Markdown output: what a renderer makes of a page, the
// inserted links taken out of that again, and whether any inserted link lies inside
// another link or in code. Shared by the tests and the Markdown fuzzer.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::markdown_judge {

// The HTML the renderer makes of `page`; without footnotes on request (the benchmark's
// pages are rendered so).
inline std::string Render(std::string_view page, bool footnotes = true) {
  cmark_gfm_core_extensions_ensure_registered();
  const int options = (footnotes ? CMARK_OPT_FOOTNOTES : 0) | CMARK_OPT_UNSAFE;
  cmark_parser* parser = cmark_parser_new(options);
  for (const char* name : {"table", "strikethrough", "autolink"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser, extension);
    }
  }
  cmark_parser_feed(parser, page.data(), page.size());
  cmark_node* document = cmark_parser_finish(parser);
  char* html = cmark_render_html(document, options, cmark_parser_get_syntax_extensions(parser));
  std::string out(html);
  std::free(html);
  cmark_node_free(document);
  cmark_parser_free(parser);
  return out;
}

// The href of the one link of a page made of `[x](<destination>)`, as the renderer
// writes it.
inline std::string RenderedHref(std::string_view destination) {
  const std::string html = Render("[x](<" + std::string(destination) + ">)\n");
  const std::size_t start = html.find("href=\"");
  if (start == std::string::npos) return "(no link)";
  return html.substr(start + 6, html.find('"', start + 6) - start - 6);
}

// The destination a renderer reads from a page made of `[x](<destination>)`, unescaped.
inline std::string ReadDestination(std::string_view destination) {
  cmark_gfm_core_extensions_ensure_registered();
  const std::string page = "[x](<" + std::string(destination) + ">)\n";
  cmark_node* document = cmark_parse_document(page.data(), page.size(), CMARK_OPT_DEFAULT);
  std::string url = "(no link)";
  cmark_iter* iter = cmark_iter_new(document);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_LINK) {
      url = cmark_node_get_url(node);
      break;
    }
  }
  cmark_iter_free(iter);
  cmark_node_free(document);
  return url;
}

// Rendered HTML with the links to `hrefs` (as the renderer writes them, no title) taken
// out, their text left; `nested` counts those that lay inside another link or in code.
struct Unwrapped {
  std::string html;
  int nested = 0;
};
inline Unwrapped Unwrap(const std::string& html, const std::set<std::string>& hrefs) {
  Unwrapped out;
  int anchors = 0;  // open <a> elements
  int code = 0;     // open <code> and <pre> elements
  std::vector<bool> ours;  // per open <a>: one of the inserted links
  std::size_t copied = 0;
  for (std::size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    const std::string_view rest = std::string_view(html).substr(at);
    if (rest.substr(0, 9) == "<a href=\"") {
      const std::size_t end = rest.find('"', 9);
      const bool inserted = end != std::string_view::npos && rest.substr(end, 2) == "\">" &&
                            hrefs.count(std::string(rest.substr(9, end - 9))) != 0;
      if (inserted) {
        if (anchors > 0 || code > 0) ++out.nested;
        out.html.append(html, copied, at - copied);
        copied = at + end + 2;
      }
      ours.push_back(inserted);
      ++anchors;
    } else if (rest.substr(0, 3) == "<a " || rest.substr(0, 3) == "<a>") {
      // <a name="x" /> is written as an anchor without content (a browser's own rules
      // for it close it at the next link).
      const std::size_t end = rest.find('>');
      if (end != std::string_view::npos && end > 0 && rest[end - 1] == '/') continue;
      ours.push_back(false);
      ++anchors;
    } else if (rest.substr(0, 4) == "</a>") {
      if (!ours.empty()) {
        if (ours.back()) {
          out.html.append(html, copied, at - copied);
          copied = at + 4;
        }
        ours.pop_back();
        --anchors;
      }
    } else if (rest.substr(0, 5) == "<code" || rest.substr(0, 4) == "<pre") {
      ++code;
    } else if (rest.substr(0, 7) == "</code>" || rest.substr(0, 6) == "</pre>") {
      --code;
    }
  }
  out.html.append(html, copied);
  return out;
}

}  // namespace quillmere::markdown_judge
