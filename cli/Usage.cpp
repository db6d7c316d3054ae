/*
 * Replaces the parser's generated help with one fixed text. UseFixedUsage installs a formatter
 * that returns kUsage whatever options the app has, and declares the flag that asks for it. The
 * text and the option declarations are therefore separate, and have to be kept in step by hand.
 */
#include "Usage.h"

#include <memory>
#include <string>

namespace {

// Nothing here is computed from the options, so a new option, a changed default or a changed rule
// needs an edit here as well as where it is declared. For example, the default of --progress
// restates the terminal test in RunOutputOptions, the ".json" rule of --report restates
// RunOutput::JsonReport, and "with --recursive" restates the check in TreeOptions::Apply. The
// sample batch id has the form MakeBatchId produces: 16 December 2026, 15:10:00 UTC, with seed
// 12345. The compiler joins the adjacent literals into one string, so each line needs its own \n;
// without it, two lines of the help run together.
constexpr const char* kUsage =
    "Usage: quillmere-cli [OPTIONS] SOURCE_DIR DEST_DIR\n"
    "Links the keywords of a list in every matching file of SOURCE_DIR and writes the\n"
    "results to DEST_DIR.\n"
    "  -k, --keywords FILE   keyword list, one keyword a line (default: none)\n"
    "  -u, --urls FILE       URL list, one URL a line (default: none)\n"
    "  -f, --filter MASKS    file filter (default \"*.htm;*.html;*.txt;*.php\")\n"
    "      --create-destination  create DEST_DIR and its parents when it does not exist\n"
    "      --html / --no-html                 convert names to .html (default on)\n"
    "      --new-window / --no-new-window     target=_blank (default on)\n"
    "      --hide-status / --no-hide-status   status-bar attribute (default on)\n"
    "      --body-only / --no-body-only       only within the body tag (default on)\n"
    "      --line-breaks / --no-line-breaks   \"<BR>\" at each line end (default off)\n"
    "      --recursive       the files of the sub-folders too, written to the same tree in DEST_DIR\n"
    "                        (hidden folders, links to folders and DEST_DIR itself are not followed)\n"
    "      --exclude PATTERN  with --recursive: a sub-folder not to follow, by its path in SOURCE_DIR;\n"
    "                        * and ? within a folder name, ** across folders (repeatable)\n"
    "      --copy-others     copy the files the filter does not take unchanged, for a complete site\n"
    "      --seed N          start the generator at state N (0..4294967295) instead of the clock\n"
    "      --memory-limit SIZE  most memory the run may take: bytes, or with K, M or G\n"
    "                        (binary multiples; e.g. 512M, 4G); default: half of what is free\n"
    "      --mode MODE       classic (default): every occurrence, line by line, as always;\n"
    "                        clean: only visible text, whole words, within limits (docs/guide/modes.md)\n"
    "      --unlink          take the marked links of a clean run out again instead of linking\n"
    "      --markdown        with --mode clean or --unlink: read every file as Markdown (files\n"
    "                        named *.md and *.markdown are Markdown anyway)\n"
    "  Clean mode only:\n"
    "      --whole-words / --no-whole-words   whole words only (default on)\n"
    "      --ignore-case     letters match in any case, by Unicode case folding (the text\n"
    "                        keeps its spelling)\n"
    "      --max-per-keyword N  links per keyword and file (default 1; 0: no limit)\n"
    "      --max-per-url N   links per URL and file (default 0: no limit)\n"
    "      --max-per-file N  links per file (default 0: no limit)\n"
    "      --pair-urls       keyword line i links to URL line i instead of a random URL\n"
    "      --skip-elements LIST  elements whose text is never linked, comma-separated\n"
    "                        (default h1,h2,h3,h4,h5,h6,code,pre,kbd,samp,button,label,\n"
    "                        select,option,nav; \"\" for none)\n"
    "      --nofollow        rel=\"nofollow\" on every link\n"
    "      --no-mark         leave out the data-quillmere marker (--unlink cannot find them)\n"
    "      --variants        \"|\" in a keyword line separates forms of one keyword\n"
    "                        (\"colour | color\"): one limit, one URL\n"
    "      --plurals LANG    each keyword and form also matches its plural; LANG: en\n"
    "                        (English); a keyword ending in \"!\" is left as it is\n"
    "      --link-pages      link the pages to each other: each page's title, first h1 and\n"
    "                        keywords link to it from the others (docs/guide/page-links.md)\n"
    "      --ambiguous RULE  with --link-pages, a name several pages have: skip (default:\n"
    "                        it links to none of them) or first (to the first in run order)\n"
    "      --min-name-length N  with --link-pages: shorter names do not link (default 4)\n"
    "      --stop-words FILE  with --link-pages: names made only of these words (one a line)\n"
    "                        do not link (default: a built-in English list)\n"
    "      --max-links-to-page N  with --link-pages: links to one page across the run,\n"
    "                        counted in run order (default 0: no limit)\n"
    "      --md-link-ext md|html|none  with --link-pages: links to a Markdown page name its\n"
    "                        file (md, the default), the page rendered from it (html) or\n"
    "                        that page without an extension (none)\n"
    "  Review before writing and batches (docs/guide/review.md):\n"
    "      --suggest FILE    with --mode clean: write every occurrence the run considers to\n"
    "                        FILE (CSV, or JSON when the name ends in .json), each with its\n"
    "                        decision and reason, instead of converting\n"
    "      --apply FILE      write exactly the rows of FILE marked link, with FILE's settings;\n"
    "                        a page changed since is left unconverted (exit status 1)\n"
    "      --batch ID        the batch id a clean run stamps on its links (default: its start\n"
    "                        time and seed, such as 20261216T151000Z-s12345); with --unlink:\n"
    "                        take out that batch only\n"
    "  In every mode:\n"
    "      --dry-run         convert everything but write nothing, and print the totals\n"
    "      --report FILE     write what the run did to FILE: JSON when the name ends in\n"
    "                        .json, otherwise CSV with one row per link; \"-\": standard output\n"
    "      --progress / --no-progress         progress line on standard error (default: on\n"
    "                                         when standard error is a terminal)\n"
    "      --no-cache        compile the keyword list anew instead of loading the one kept in\n"
    "                        $XDG_CACHE_HOME/quillmere (default ~/.cache/quillmere)\n"
    "  Splitting a run across processes or machines (docs/guide/scale.md):\n"
    "      --write-plan PLAN  write each file's start state to PLAN instead of converting\n"
    "      --plan PLAN       convert from the states in PLAN, without the counting pass\n"
    "      --shard K/N       with --plan: convert only part K of N of its files\n"
    "  -h, --help            usage\n"
    "      --version         version\n"
    "Exit status:\n"
    "    0  done: every file converted\n"
    "    1  the run failed (the files finished before it stay complete)\n"
    "    2  nothing converted: a wrong command line, or a missing or unusable folder\n"
    "  130  cancelled by Ctrl-C or SIGTERM (the files finished before stay complete)\n";

// CLI11's generated help cannot show "--x / --no-x" pairs the way they are meant.
class FixedUsage : public CLI::FormatterBase {
 public:
  // The app, the program name and the format mode are all ignored, so the description, footer and
  // option texts given to CLI11 do not appear in this help. The texts passed to add_flag and
  // add_option elsewhere can change without changing what --help prints. The pointer is turned
  // into a new std::string on each call, so the caller owns its copy.
  std::string make_help(const CLI::App*, std::string, CLI::AppFormatMode) const override { return kUsage; }
};

}  // namespace

// May be called before the other options are declared, as main() does, because the text does not
// depend on what the app holds. It has to run before parsing, though, since a command line with
// --help is answered from the formatter and the flag in place at that moment.
void UseFixedUsage(CLI::App& app) {
  // The app keeps the shared pointer, so the formatter lives as long as the app needs it, and the
  // class can stay private to this file.
  app.formatter(std::make_shared<FixedUsage>());
  // CLI11 gives a new app a help flag of its own; this call replaces that flag instead of adding a
  // second one. The word "usage" is only the flag's description, which FixedUsage does not print.
  // When the flag is met, parse() throws a CLI::Error, so asking for help leaves main() through
  // the same handler as a wrong command line, before any folder is prepared.
  app.set_help_flag("-h,--help", "usage");
}
