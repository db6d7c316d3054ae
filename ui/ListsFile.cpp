/*
 * Turns the window's lists and options into JSON text and back, keeping the list text line by
 * line. Saving builds the whole document in memory before it touches the disk. Loading parses the
 * bytes, checks the version, then fills a local result that starts from the caller's defaults, so
 * a value of the wrong kind throws before anything is returned. File errors and format errors both
 * reach the caller as EInOutError, the latter through one helper. The key names are spelled out
 * separately in the saving and the loading function and must stay the same in both.
 */
#include "ListsFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/EInOutError.h"

namespace {

using nlohmann::json;

// Loading accepts exactly this number. Its error message spells out "version 1" as text, so the
// two have to change together.
constexpr int kVersion = 1;
const char* const kVersionKey = "quillmere-lists";

// Empty text needs its own case, because split would turn it into one empty line. Otherwise empty
// lines are kept: "a\nb\n" becomes ["a", "b", ""], which Text joins back to "a\nb\n".
json Lines(const QString& text) {
  json lines = json::array();
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

// Being noreturn, it lets callers go on after a failed check as if the value were good, without a
// return of their own.
[[noreturn]] void Unreadable(const QString& path, const std::string& why) {
  throw quillmere::EInOutError(EINVAL, "Not a Quillmere lists file: " + path.toStdString() + " (" + why + ")",
                               "reading", path.toStdString());
}

QString Text(const json& file, const char* key, const QString& path) {
  // A missing list loads as empty text, unlike a missing option, which keeps its default.
  if (!file.contains(key)) return {};
  const json& lines = file.at(key);
  if (!lines.is_array()) Unreadable(path, std::string("\"") + key + "\" is not a list of lines");
  QStringList text;
  for (const json& line : lines) {
    if (!line.is_string()) Unreadable(path, std::string("\"") + key + "\" holds something other than text");
    text.append(QString::fromStdString(line.get<std::string>()));
  }
  return text.join(QLatin1Char('\n'));
}

// Reads the option `key` of `options` into `value` when it is there, of the right kind.
void Take(const json& options, const char* key, bool& value, const QString& path) {
  // A missing key leaves `value` alone, so it keeps the default copied in beforehand.
  if (!options.contains(key)) return;
  if (!options.at(key).is_boolean()) Unreadable(path, std::string("\"") + key + "\" is not true or false");
  value = options.at(key).get<bool>();
}

void Take(const json& options, const char* key, std::size_t& value, const QString& path) {
  if (!options.contains(key)) return;
  // The parser stores whole numbers from 0 up as unsigned, so 0 and 4 pass, while -1, 4.0 and "4"
  // are refused.
  if (!options.at(key).is_number_unsigned()) Unreadable(path, std::string("\"") + key + "\" is not a whole number");
  value = options.at(key).get<std::size_t>();
}

}  // namespace

void SaveListsFile(const QString& path, const WindowLists& lists) {
  const quillmere::ConversionOptions& o = lists.options;
  // Made an array at once: a json value without content is null, and with no skipped elements the
  // file would then hold null, which loading refuses.
  json skipped = json::array();
  for (const std::string& name : o.skippedElements) skipped.push_back(name);
  const json file = {
      {kVersionKey, kVersion},
      {"keywords", Lines(lists.keywords)},
      {"urls", Lines(lists.urls)},
      {"options",
       {{"convertToHtml", o.convertToHtml},
        {"openInNewWindow", o.openInNewWindow},
        {"hideStatusLink", o.hideStatusLink},
        {"onlyWithinBody", o.onlyWithinBody},
        {"insertLineBreaks", o.insertLineBreaks},
        {"mode", o.mode == quillmere::LinkingMode::kClean ? "clean" : "classic"},
        {"wholeWords", o.wholeWords},
        {"ignoreCase", o.ignoreCase},
        {"maxPerKeyword", o.maxPerKeyword},
        {"maxPerUrl", o.maxPerUrl},
        {"maxPerFile", o.maxPerFile},
        {"pairUrls", o.pairUrls},
        {"skippedElements", skipped},
        {"noFollow", o.noFollow},
        {"markLinks", o.markLinks},
        {"variants", o.variants},
        {"plurals", o.plurals},
        {"linkPages", o.linkPages},
        {"minNameLength", o.minNameLength},
        {"maxLinksToPage", o.maxLinksToPage},
        {"recursive", o.recursive},
        {"copyOthers", o.copyOthers},
        {"reviewLinks", lists.reviewLinks}}},
  };
  // Text that is not valid UTF-8 cannot come from the lists (Qt's strings), but a
  // replacement character beats a failed save.
  const std::string text = file.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  QSaveFile out(path);
  // The order matters: commit() puts the new file in place and is reached only after a full write.
  // A short write counts as a failure, and without a commit QSaveFile discards what was written.
  if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), static_cast<qint64>(text.size())) !=
                                             static_cast<qint64>(text.size()) ||
      !out.commit()) {
    throw quillmere::EInOutError(EIO, "Cannot save the lists: " + out.errorString().toStdString(), "writing",
                                 path.toStdString());
  }
}

WindowLists LoadListsFile(const QString& path, const quillmere::ConversionOptions& defaults, bool reviewLinks) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) {
    throw quillmere::EInOutError(EIO, "Cannot read the lists: " + in.errorString().toStdString(), "reading",
                                 path.toStdString());
  }
  const QByteArray bytes = in.readAll();
  // The last argument turns the parser's exceptions off: bad input gives a discarded value
  // instead, which the next line reports in the same way as other format errors.
  const json file = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (file.is_discarded()) Unreadable(path, "not JSON");
  if (!file.is_object()) Unreadable(path, "not a JSON object");
  if (!file.contains(kVersionKey) || !file.at(kVersionKey).is_number_integer()) {
    Unreadable(path, std::string("no \"") + kVersionKey + "\" version");
  }
  // Checked before any list or option is read, so a file of another version is reported as that
  // and not as having some misplaced value.
  if (file.at(kVersionKey).get<long long>() != kVersion) {
    Unreadable(path, "version " + file.at(kVersionKey).dump() + "; this program reads version 1");
  }

  WindowLists lists;
  lists.keywords = Text(file, "keywords", path);
  lists.urls = Text(file, "urls", path);
  // The defaults go in first, and the options found below overwrite them one by one.
  lists.options = defaults;
  lists.reviewLinks = reviewLinks;
  if (!file.contains("options")) return lists;
  const json& options = file.at("options");
  if (!options.is_object()) Unreadable(path, "\"options\" is not an object");
  quillmere::ConversionOptions& o = lists.options;
  Take(options, "convertToHtml", o.convertToHtml, path);
  Take(options, "openInNewWindow", o.openInNewWindow, path);
  Take(options, "hideStatusLink", o.hideStatusLink, path);
  Take(options, "onlyWithinBody", o.onlyWithinBody, path);
  Take(options, "insertLineBreaks", o.insertLineBreaks, path);
  if (options.contains("mode")) {
    const json& mode = options.at("mode");
    // A mode that is no string, such as 1, equals neither name and so ends in the error branch as
    // well.
    if (mode == "classic") {
      o.mode = quillmere::LinkingMode::kClassic;
    } else if (mode == "clean") {
      o.mode = quillmere::LinkingMode::kClean;
    } else {
      Unreadable(path, "\"mode\" is not \"classic\" or \"clean\"");
    }
  }
  Take(options, "wholeWords", o.wholeWords, path);
  Take(options, "ignoreCase", o.ignoreCase, path);
  Take(options, "maxPerKeyword", o.maxPerKeyword, path);
  Take(options, "maxPerUrl", o.maxPerUrl, path);
  Take(options, "maxPerFile", o.maxPerFile, path);
  Take(options, "pairUrls", o.pairUrls, path);
  if (options.contains("skippedElements")) {
    const json& names = options.at("skippedElements");
    if (!names.is_array()) Unreadable(path, "\"skippedElements\" is not a list of names");
    // The file's names replace the default ones instead of adding to them, so an empty list in the
    // file means that no element is skipped.
    o.skippedElements.clear();
    for (const json& name : names) {
      if (!name.is_string()) Unreadable(path, "\"skippedElements\" holds something other than a name");
      o.skippedElements.push_back(name.get<std::string>());
    }
  }
  Take(options, "noFollow", o.noFollow, path);
  Take(options, "markLinks", o.markLinks, path);
  Take(options, "variants", o.variants, path);
  if (options.contains("plurals")) {
    const json& plurals = options.at("plurals");
    // The kind is tested first, since get<std::string>() on a number or null would throw the
    // library's own exception instead of EInOutError.
    if (!plurals.is_string() || !quillmere::KnowsPluralsOf(plurals.get<std::string>())) {
      Unreadable(path, "\"plurals\" is not \"en\" or \"\"");
    }
    o.plurals = plurals.get<std::string>();
  }
  Take(options, "linkPages", o.linkPages, path);
  Take(options, "minNameLength", o.minNameLength, path);
  Take(options, "maxLinksToPage", o.maxLinksToPage, path);
  Take(options, "recursive", o.recursive, path);
  Take(options, "copyOthers", o.copyOthers, path);
  // Stored beside the conversion options, not in them, although the file keeps it under "options"
  // too.
  Take(options, "reviewLinks", lists.reviewLinks, path);
  return lists;
}
