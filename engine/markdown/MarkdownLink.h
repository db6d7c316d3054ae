#pragma once
// An inserted Markdown link and its mark: [text](<URL> ""). The address goes between
// angle brackets with the bytes that could end or change it percent-encoded (so every
// CommonMark renderer reads back the address as typed); the empty title is the mark,
// which renderers show as nothing and UnlinkMarkdown finds. Text whose bytes or
// neighbours could read otherwise once bracketed is not wrapped.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/base/Heartbeat.h"

namespace quillmere {

// `url` as it goes between the angle brackets of a link destination.
std::string MarkdownDestination(std::string_view url);

// What goes before the link text ("[") and after it ("](<URL> \"\")", or without the
// title when not `marked`).
std::string MarkdownLinkOpen();
std::string MarkdownLinkClose(std::string_view url, bool marked);

// Whether bytes [start, end) of `page`, inside one run of Markdown text, can be put
// between brackets: they hold none of the bytes that mean something in Markdown, and
// the bytes around them would neither escape the bracket, make an image of the link nor
// change emphasis.
bool MarkdownWraps(std::string_view page, std::size_t start, std::size_t end);

// Appends `page` without its marked links ([text](<URL> "") around one run of text, as
// read by md4c) to `out`; returns how many were taken out. The marks carry no batch: with
// a `batch`, none is taken out (as for HTML marks without an id). Throws
// std::bad_alloc past `limit` bytes, and what `heart` throws.
std::size_t UnlinkMarkdown(std::string_view page, std::string& out, Heartbeat* heart = nullptr,
                           std::string_view batch = {}, std::size_t limit = SIZE_MAX);

}  // namespace quillmere
