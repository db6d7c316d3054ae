// The suggestion file: written and read back as it was, in either format; read after a
// spreadsheet saved it; refused, naming the row, when it is not one.

#include "engine/review/SuggestionFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <sstream>

#include "engine/EInOutError.h"
#include "engine/RunReport.h"
#include "engine/clean/CleanLinker.h"
#include "engine/clean/ConsideredOccurrences.h"
#include "engine/review/SuggestionWriter.h"
#include "tests/support/RandomPage.h"
#include "tests/support/TempFolder.h"

namespace quillmere {
namespace {

// Builds the fixture that the round trips compare against. It has three files but rows in only
// two, so empty.htm exists as a name and hash without a row. That is why the two formats give back
// different numbers of files in the first test. Changing a value here also means changing the
// settings row and the guarded cells that are spelled out there.
LinkSuggestions Sample() {
  LinkSuggestions s;
  s.options.mode = LinkingMode::kClean;
  s.options.insertLineBreaks = true;
  s.options.maxPerKeyword = 2;
  s.options.skippedElements = {"h1", "nav"};
  s.options.recursive = true;
  // The second pattern holds a comma and a space. It has to come back as one pattern, so the
  // settings row gives each pattern its own exclude= cell and quotes the one with the comma.
  s.options.excludes = {"drafts", "old, stuff"};
  s.options.plurals = "en";
  s.filter = "*.htm;*.html";
  // The largest unsigned 32-bit value. Reading it through a signed 32-bit number would overflow,
  // so the round trip also covers the top of the range.
  s.seed = 4294967295u;
  s.batch = "20261216T151000Z-s4294967295";
  const std::string hash(32, 'a');
  s.files = {{"a.htm", hash}, {"blog/b, \"c\".htm", std::string(32, 'b')}, {"empty.htm", std::string(32, 'c')}};
  Suggestion row;
  row.id = "q0123456789abcdef";
  row.file = "a.htm";
  row.line = 3;
  row.column = 7;
  // The range is half open: 46 - 40 = 6, the length of "Garden". Equal start and end would be an
  // empty range, which the parser refuses.
  row.start = 40;
  row.end = 46;
  row.keyword = "garden";
  row.found = "Garden";
  // A URL line's blanks are part of it, as the run writes it.
  row.url = " https://x.org/?a=1&b=2\t";
  row.context = "our Garden, \"seeds\"";
  row.link = true;
  s.rows.push_back(row);
  // The same object is changed and pushed again, so line, column, start and end keep the first
  // row's 3, 7, 40 and 46. That range spans 6 bytes while the new found text has 18, and the round
  // trip still expects the row to be read, so parsing does not depend on the two agreeing.
  row.id = "q1111111111111111";
  row.file = "blog/b, \"c\".htm";
  // This keyword, the found text, the context and the URL begin with =, - or +. The CSV puts an
  // apostrophe in front of each and the reader takes it off again, so ExpectSame can compare the
  // plain values.
  row.keyword = "=cmd|' /C calc'!A0";
  row.found = "=cmd|' /C calc'!A0";
  row.context = "-5 degrees";
  row.url = "+1";
  row.link = false;
  row.reason = SuggestionReason::kNotWholeWord;
  s.rows.push_back(row);
  return s;
}

// Compares what both formats must keep. The files are left to the callers, because the CSV drops
// those without rows, and so are the settings of links between pages. Options are compared one by
// one, so a new option is covered only once it has a line here or in the calling test.
void ExpectSame(const LinkSuggestions& a, const LinkSuggestions& b) {
  EXPECT_EQ(a.filter, b.filter);
  EXPECT_EQ(a.seed, b.seed);
  EXPECT_EQ(a.batch, b.batch);
  EXPECT_EQ(a.options.insertLineBreaks, b.options.insertLineBreaks);
  EXPECT_EQ(a.options.maxPerKeyword, b.options.maxPerKeyword);
  EXPECT_EQ(a.options.skippedElements, b.options.skippedElements);
  EXPECT_EQ(a.options.recursive, b.options.recursive);
  EXPECT_EQ(a.options.excludes, b.options.excludes);
  EXPECT_EQ(a.options.plurals, b.options.plurals);
  EXPECT_EQ(a.options.convertToHtml, b.options.convertToHtml);
  // Stops before the loop indexes b.rows with a's size. A failed ASSERT leaves only this helper;
  // the calling test goes on.
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    const Suggestion& x = a.rows[i];
    const Suggestion& y = b.rows[i];
    // Compares eleven fields as one tuple, so a difference in one of them is reported as a single
    // failure for the row.
    EXPECT_EQ(std::tie(x.id, x.file, x.line, x.column, x.start, x.end, x.keyword, x.found, x.url, x.context, x.link),
              std::tie(y.id, y.file, y.line, y.column, y.start, y.end, y.keyword, y.found, y.url, y.context, y.link));
    EXPECT_EQ(x.reason, y.reason);
  }
}

TEST(SuggestionFileTest, EitherFormatReadsBackAsWritten) {
  const LinkSuggestions sample = Sample();
  for (const SuggestionFormat format : {SuggestionFormat::kCsv, SuggestionFormat::kJson}) {
    // Parsing the writer's own output checks both directions at once, but a mistake made alike in
    // both would cancel out. The literal CSV text further down pins the bytes themselves.
    const LinkSuggestions back = ParseSuggestions(FormatSuggestions(sample, format), format);
    ExpectSame(back, sample);
    // CSV keeps the hash of the files it has rows of; JSON of every file.
    const std::size_t files = format == SuggestionFormat::kCsv ? 2 : 3;
    ASSERT_EQ(back.files.size(), files);
    // The names must also come in the sample's order. Only empty.htm, the last one, is missing
    // from the CSV, so the same index fits both formats.
    for (std::size_t f = 0; f < files; ++f) EXPECT_EQ(back.files[f].name, sample.files[f].name);
    EXPECT_EQ(back.files[1].hash, sample.files[1].hash);
  }
  const std::string csv = FormatSuggestions(sample, SuggestionFormat::kCsv);
  // The first row ends at the first CRLF. It spells out settings that are off or zero as well as
  // those the sample sets. Skipped elements share one cell joined by commas, which therefore needs
  // quotes, while each exclude pattern has a cell of its own.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "quillmere-suggestions 2,seed=4294967295,batch=20261216T151000Z-s4294967295,filter=*.htm;*.html,html=no,"
            "new-window=no,hide-status=no,body-only=no,line-breaks=yes,whole-words=yes,ignore-case=no,max-per-keyword=2,"
            "max-per-url=0,max-per-file=0,pair-urls=no,\"skip-elements=h1,nav\",nofollow=no,mark=yes,variants=no,"
            "plurals=en,recursive=yes,copy-others=no,exclude=drafts,\"exclude=old, stuff\"");
  // Nothing a spreadsheet would run as a formula.
  EXPECT_NE(csv.find(",'=cmd|' /C calc'!A0,'=cmd|' /C calc'!A0,'+1,'-5 degrees,skip,not a whole word,"), std::string::npos)
      << csv;
  // The extension decides, whatever its case. A bare "json" is a name without an extension, so it
  // falls back to CSV.
  EXPECT_EQ(SuggestionFormatOf("x/y.JSON"), SuggestionFormat::kJson);
  EXPECT_EQ(SuggestionFormatOf("x/y.csv"), SuggestionFormat::kCsv);
  EXPECT_EQ(SuggestionFormatOf("json"), SuggestionFormat::kCsv);
}

TEST(SuggestionFileTest, TheSettingsOfLinksBetweenPagesReadBack) {
  LinkSuggestions sample = Sample();
  sample.options.linkPages = true;
  sample.options.firstClaimWins = true;
  sample.options.minNameLength = 6;
  sample.options.maxLinksToPage = 3;
  // The built-in stop words, the user's own, and an own list that is empty are three.
  for (const std::optional<std::vector<std::string>>& stopWords :
       {std::optional<std::vector<std::string>>(), std::optional<std::vector<std::string>>(std::vector<std::string>{}),
        std::optional<std::vector<std::string>>(std::vector<std::string>{"Home", "a, b", "=x"})}) {
    // No value, an empty list and a filled list must stay distinct through both formats. The
    // filled one adds a comma inside a word and a word that begins with "=".
    sample.options.stopWords = stopWords;
    for (const SuggestionFormat format : {SuggestionFormat::kCsv, SuggestionFormat::kJson}) {
      const LinkSuggestions back = ParseSuggestions(FormatSuggestions(sample, format), format);
      ExpectSame(back, sample);
      EXPECT_TRUE(back.options.linkPages);
      EXPECT_TRUE(back.options.firstClaimWins);
      EXPECT_EQ(back.options.minNameLength, 6u);
      EXPECT_EQ(back.options.maxLinksToPage, 3u);
      // Comparing the optionals tells no value from an empty vector, which a comparison of the
      // words alone would not.
      EXPECT_EQ(back.options.stopWords, stopWords);
    }
  }
  // The sample still holds the last list of the loop, so the row shows stop-words=own and then one
  // cell for each word. The cell for "=x" reads stop-word==x and needs no guard, since the cell
  // itself begins with a letter.
  const std::string csv = FormatSuggestions(sample, SuggestionFormat::kCsv);
  EXPECT_NE(csv.substr(0, csv.find("\r\n"))
                .find(",link-pages=yes,ambiguous=first,min-name-length=6,max-links-to-page=3,stop-words=own,"
                      "stop-word=Home,\"stop-word=a, b\",stop-word==x"),
            std::string::npos)
      << csv.substr(0, csv.find("\r\n"));
}

TEST(SuggestionFileTest, ACsvFileReadsBackAfterASpreadsheetSavedIt) {
  // A byte order mark, ";" between cells, LF line ends, every row padded to the
  // table's width, the columns in another order with one of the user's own, rows
  // sorted another way, and a decision typed in capitals; and of the earlier version,
  // which kept SHA-256.
  const std::string hash(64, 'a');
  // The file has no line, column, keyword, context or reason column, and reading still succeeds,
  // so those may be absent. The empty cells after the settings and the row of bare separators must
  // not be taken for settings or column names.
  const std::string text =
      "\xEF\xBB\xBFquillmere-suggestions 1;seed=7;batch=b1;filter=*.htm;line-breaks=yes;;;\n"
      ";;;;;;;\n"
      "decision;url;found;start;end;file;note;sha256;id\n"
      "skip;/two;seeds;10;15;a.htm;later;" + hash + ";q2\n"
      "LINK;'=x;garden;0;6;a.htm;;" + hash + ";q1\n";
  // The caller names only the format; the separator, byte order mark and line ends have to be
  // recognised from the text.
  const LinkSuggestions s = ParseSuggestions(text, SuggestionFormat::kCsv);
  EXPECT_EQ(s.seed, 7u);
  EXPECT_EQ(s.batch, "b1");
  EXPECT_EQ(s.filter, "*.htm");
  EXPECT_TRUE(s.options.insertLineBreaks);
  ASSERT_EQ(s.rows.size(), 2u);
  // Rows keep the order of the file and are not sorted by id or position: q2 is written first and
  // is rows[0], q1 is rows[1].
  EXPECT_EQ(s.rows[1].id, "q1");
  EXPECT_TRUE(s.rows[1].link);
  // The cell holds '=x. The apostrophe is the guard and is removed, or the link would point to
  // another URL.
  EXPECT_EQ(s.rows[1].url, "=x");
  EXPECT_EQ(s.rows[1].found, "garden");
  EXPECT_EQ(s.rows[1].start, 0u);
  EXPECT_EQ(s.rows[1].end, 6u);
  EXPECT_FALSE(s.rows[0].link);
  // Both rows name a.htm with the same hash, so they share one file entry. Two different hashes
  // for one file are an error, which the next test covers.
  ASSERT_EQ(s.files.size(), 1u);
  EXPECT_EQ(s.files[0].hash, hash);
}

TEST(SuggestionFileTest, AFileThatIsNoSuggestionFileIsRefusedNamingTheRow) {
  const std::string hash(64, 'a');
  // Rows are counted from 1 and the blank one counts: settings are row 1, the blank is row 2, the
  // column names row 3. With head + good, the good row is row 4 and the faulty one after it is row
  // 5, as the expected messages say.
  const std::string head = "quillmere-suggestions 1,seed=1\r\n\r\nid,file,line,column,start,end,keyword,found,url,context,decision,reason,sha256\r\n";
  const std::string good = "q1,a.htm,1,1,0,6,garden,garden,/u,garden,link,," + hash + "\r\n";
  // Version 2 differs in its last column: xxh128 with 32 digits in place of sha256 with 64. A
  // version 1 hash in a version 2 file must therefore be refused.
  const std::string head2 = "quillmere-suggestions 2,seed=1\r\n\r\nid,file,line,column,start,end,keyword,found,url,context,decision,reason,xxh128\r\n";
  const std::string good2 = "q1,a.htm,1,1,0,6,garden,garden,/u,garden,link,," + std::string(32, 'a') + "\r\n";
  // Each pair is a text and a part of the message it must cause. Most cases break one thing in an
  // otherwise good file, so the message can be tied to that fault. A quoted cell that never ends
  // is reported at the row where it opens, row 4, although the rest of the text is swallowed by
  // it.
  const std::vector<std::pair<std::string, std::string>> csv = {
      {"", "not a suggestion file"},
      {"file,line,keyword\r\n", "not a suggestion file"},
      {"quillmere-suggestions 3,seed=1\r\n", "format \"quillmere-suggestions 3\""},
      {"quillmere-suggestions 1,colour=red\r\n", "row 1: unknown setting \"colour\""},
      {"quillmere-suggestions 1,html=maybe\r\n", "row 1: html= must be yes or no"},
      {"quillmere-suggestions 1,batch=a b\r\n", "row 1: batch= must be a batch id"},
      {"quillmere-suggestions 1,plurals=fr\r\n", "row 1: plurals="},
      {"quillmere-suggestions 1,ambiguous=all\r\n", "row 1: ambiguous= must be skip or first"},
      {"quillmere-suggestions 1,stop-words=none\r\n", "row 1: stop-words= must be built-in or own"},
      {"quillmere-suggestions 1,min-name-length=four\r\n", "row 1: min-name-length= must be a number"},
      {"quillmere-suggestions 1\r\n", "no row of column names"},
      {"quillmere-suggestions 1\r\n\r\nid,file,start,end,found,url,sha256\r\n", "row 3: no column \"decision\""},
      {head + good + "q2,a.htm,1,1,x,6,garden,garden,/u,garden,link,," + hash + "\r\n", "row 5: start and end"},
      {head + good + "q2,a.htm,1,1,6,6,garden,garden,/u,garden,link,," + hash + "\r\n", "row 5: start and end"},
      {head + good + "q2,a.htm,1,1,0,6,garden,garden,/u,garden,maybe,," + hash + "\r\n", "row 5: the decision must be link or skip"},
      {head + good + "q2,a.htm,1,1,0,6,garden,garden,/u,garden,skip,too late," + hash + "\r\n", "row 5: unknown reason"},
      {head + good + "q2,a.htm,1,1,0,6,garden,garden,/u,garden,skip,,abc\r\n", "row 5: sha256 must be"},
      {head + good + "q2,a.htm,1,1,0,6,garden,garden,/u,garden,skip,," + std::string(64, 'b') + "\r\n", "row 5: another sha256"},
      {head + good + "q2,,1,1,0,6,garden,garden,/u,garden,skip,," + hash + "\r\n", "row 5: no file"},
      // The hash of this version.
      {head2 + good2 + "q2,a.htm,1,1,0,6,garden,garden,/u,garden,skip,," + hash + "\r\n", "row 5: xxh128 must be 32"},
      {head2 + good2 + "q2,b.htm,1,1,0,6,garden,garden,/u,garden,skip,,abc\r\n", "row 5: xxh128 must be 32"},
      {head2 + good2 + "q2,a.htm,1,1,0,6,garden,garden,/u,garden,skip,," + std::string(32, 'b') + "\r\n",
       "row 5: another xxh128"},
      {"quillmere-suggestions 2\r\n\r\nid,file,start,end,found,url,decision,sha256\r\n", "row 3: no column \"xxh128\""},
      {head + "q2,a.htm,1,1,0,6,\"garden,garden,/u,garden,skip,,\r\n", "row 4: a quoted cell does not end"},
  };
  for (const auto& [text, expected] : csv) {
    try {
      ParseSuggestions(text, SuggestionFormat::kCsv);
      // Reached only when parsing did not throw. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "read: " << text;
    } catch (const EInOutError& error) {
      // Looks for a part of the message, so the wording around it may change while the row number
      // and the cause stay checked.
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
  }
  // Ends inside the open object; each case that uses it adds "rows" or "files" and the closing
  // brace. JSON rows are counted from 1 within their array, with no header rows before them, so
  // the bare 3 after one good row is row 2.
  const std::string jsonHead = R"({"format": "quillmere-suggestions", "version": 1, "settings": {"seed": 1}, )";
  const std::vector<std::pair<std::string, std::string>> json = {
      {"[1, 2]", "not a suggestion file"},
      {"{", "not a JSON suggestion file"},
      {R"({"format": "quillmere-suggestions", "version": 3})", "another version"},
      {R"({"format": "quillmere-suggestions", "version": 2, "files": [{"name": "a.htm", "sha256": ")" + hash + R"("}]})",
       "file 1: expected {\"name\": ..., \"xxh128\": ...}"},
      {jsonHead + R"("rows": [{"file": "a.htm", "start": 0, "end": 6, "found": "x", "url": "/u", "decision": "link"}, 3]})",
       "row 2: not an object"},
      {jsonHead + R"("rows": [{"file": "a.htm", "start": -1, "end": 6, "found": "x", "url": "/u", "decision": "link"}]})",
       "row 1: \"start\" must be a whole number"},
      {jsonHead + R"("rows": [{"file": "a.htm", "start": 0, "end": 6, "url": "/u", "decision": "link"}]})",
       "row 1: no \"found\""},
      {jsonHead + R"("files": [{"name": "a.htm", "sha256": "x"}]})", "file 1: expected"},
      {R"({"format": "quillmere-suggestions", "version": 1, "settings": {"max-per-url": "many"}})", "max-per-url= must be a number"},
  };
  for (const auto& [text, expected] : json) {
    try {
      ParseSuggestions(text, SuggestionFormat::kJson);
      ADD_FAILURE() << "read: " << text;
    } catch (const EInOutError& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
  }
}

TEST(SuggestionFileTest, TheFileAppearsWholeOrNotAtAll) {
  support::TempFolder temp;
  const LinkSuggestions sample = Sample();
  {
    // Goes out of scope without Finish, as when a run is broken off. The file must not appear
    // under its name, and the empty folder checked below shows that no temporary file stays behind
    // either.
    SuggestionWriter unfinished(temp / "s.csv", sample);
    unfinished.AddFile(sample.files[0], sample.rows);
  }
  EXPECT_FALSE(std::filesystem::exists(temp / "s.csv"));
  EXPECT_TRUE(std::filesystem::is_empty(temp.Path()));
  WriteSuggestions(sample, temp / "s.json");
  // The read is given only the path, so the .json extension has to select the format.
  ExpectSame(ReadSuggestions(temp / "s.json"), sample);
  try {
    ReadSuggestions(temp / "missing.csv");
    ADD_FAILURE() << "read a missing file";
  } catch (const EInOutError& error) {
    // The path is looked for in Where(), not in the message text.
    EXPECT_NE(error.Where().find("missing.csv"), std::string::npos);
  }
}

// A run hands the writer its rows packed, their bytes made ahead or not; written so,
// they must be the bytes their Suggestions give, in either format: on random pages,
// with cells that need quotes or a guard (in the file's name, keywords, URLs and
// contexts), and with rows longer than the writer's buffer.
TEST(SuggestionFileTest, PackedRowsWriteTheBytesOfTheirSuggestions) {
  // The fixed seed makes mt19937 give the same sequence in each run, so a failing round can be
  // repeated.
  std::mt19937 random(20261216);
  const std::vector<std::string> awkward = {"a, b", "\"quoted\"", "=sum", "-5", "+1", "@home", "x\ty", "line\nbreak"};
  const std::string longUrl = "https://x.org/" + std::string(100000, 'u') + ",\"";
  std::size_t rowsWritten = 0;
  // The remainders vary the options independently. Round 9, for example, ignores case (9 % 3 ==
  // 0), sets maxPerKeyword to 1 (9 % 2) and takes awkward[1] (9 % 8).
  for (int round = 0; round < 200; ++round) {
    ConversionJob job;
    job.options.mode = LinkingMode::kClean;
    job.options.ignoreCase = round % 3 == 0;
    job.options.maxPerKeyword = round % 2;
    job.keywords = support::RandomKeywords(random, 12);
    job.keywords.push_back(awkward[static_cast<std::size_t>(round) % awkward.size()]);
    job.urls = {"https://x.org/?a=1,b=\"2\"", "=cmd", "/plain"};
    std::string page = support::RandomPage(random);
    // Uses the same awkward text as the keyword pushed above, so that keyword has a place in the
    // page to be found. Both indexes have to change together.
    page += "<p>" + awkward[static_cast<std::size_t>(round) % awkward.size()] + ", -5 \"garden\" =sum</p>";
    if (round == 0) job.urls.assign(3, longUrl);
    CleanLinker linker(job);
    // Has to come before Link, and the packing after it, because the rows are made from the text
    // and the occurrences that the linker holds once the page is done.
    linker.ConsiderAll(true);
    std::string out;
    linker.Link(page, "b, \"c\".html", static_cast<std::uint32_t>(round), SIZE_MAX, out);
    // In odd rounds the name needs both treatments: a guard for its leading "=" and quotes for its
    // comma and quotation marks.
    const std::string name = round % 2 ? "=b, \"c\".htm" : "plain.htm";
    const SuggestedRows packed = PackedConsideredOccurrences(linker.Text(), name, linker, job);
    std::vector<Suggestion> rows;
    // The plain rows are unpacked from the packed ones, so the three writers below start from the
    // same occurrences and any difference lies in the writing.
    packed.AppendTo(rows);
    rowsWritten += rows.size();
    LinkSuggestions settings;
    settings.options = job.options;
    const SuggestedFile file{name, std::string(32, 'e')};
    for (const SuggestionFormat format : {SuggestionFormat::kCsv, SuggestionFormat::kJson}) {
      std::ostringstream fromPacked, fromPrepared, fromRows;
      SuggestionWriter packedWriter(fromPacked, format, settings), preparedWriter(fromPrepared, format, settings),
          rowsWriter(fromRows, format, settings);
      packedWriter.AddFile(file, packed);
      packedWriter.Finish();
      // Packed anew for each format, because Prepare makes the bytes ahead for its own writer's
      // format. The const packed rows stay unprepared, which keeps the first writer on the path
      // that makes the bytes while adding.
      SuggestedRows prepared = PackedConsideredOccurrences(linker.Text(), name, linker, job);
      preparedWriter.Prepare(file, prepared);
      preparedWriter.AddFile(file, prepared);
      preparedWriter.Finish();
      rowsWriter.AddFile(file, rows);
      rowsWriter.Finish();
      ASSERT_EQ(fromPacked.str(), fromRows.str()) << page;
      ASSERT_EQ(fromPrepared.str(), fromRows.str()) << page;
    }
  }
  // Without a single row the comparisons above would pass on empty output and prove nothing.
  EXPECT_GT(rowsWritten, 0u);
}

TEST(SuggestionFileTest, TheReportsCsvGuardsItsCellsToo) {
  ConversionJob job;
  job.keywords = {"=cmd|' /C calc'!A0", "@home"};
  job.urls = {"-x"};
  std::ostringstream out;
  CsvLinkReport report(out, job);
  const FileTally file{0, "+a.htm", "+a.html", 1, 1, 2};
  const std::vector<LinkRecord> links = {{1, 0, 0, "=cmd|' /C calc'!A0 here"}, {2, 1, 0, "\tat @home"}};
  report.AddFile(file, links);
  // The file column shows the source name, +a.htm, not +a.html. A guard is added once, at the
  // start of a cell; the apostrophes inside the formula stay as they are and call for no quotes.
  EXPECT_EQ(out.str(),
            "file,line,keyword,url,context\r\n"
            "'+a.htm,1,'=cmd|' /C calc'!A0,'-x,'=cmd|' /C calc'!A0 here\r\n"
            "'+a.htm,2,'@home,'-x,'\tat @home\r\n");
}

}  // namespace
}  // namespace quillmere
