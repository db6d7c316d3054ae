/*
 * Turns suggestions into the JSON form of a suggestion file and back. Writing is done in pieces of
 * text: the head leaves "rows" open, so a caller can append rows one at a time and close the
 * document after them with the files. Reading parses the whole text into one tree, checks format
 * and version, then takes settings, files and rows in that order; a check that fails ends it
 * through Refuse. Both directions lean on SuggestionSettings for the plain settings, so the keys
 * and value checks are shared with the "key=value" form.
 */
#include "engine/review/SuggestionJson.h"

#include <cerrno>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "engine/EInOutError.h"
#include "engine/review/SuggestionFormat.h"
#include "engine/review/SuggestionSettings.h"

namespace quillmere {
namespace {

[[noreturn]] void Refuse(const std::string& why) { throw EInOutError(EINVAL, why); }

// ordered_json keeps the keys in the order listed here; the library's plain json would sort them
// by name.
nlohmann::ordered_json RowJson(const Suggestion& row) {
  return {{"id", row.id},           {"file", row.file},   {"line", row.line},       {"column", row.column},
          {"start", row.start},     {"end", row.end},     {"keyword", row.keyword}, {"found", row.found},
          {"url", row.url},         {"context", row.context}, {"decision", row.link ? "link" : "skip"},
          {"reason", SuggestionReasonName(row.reason)}};
}

std::string Dump(const nlohmann::ordered_json& json) {
  // The replace handler is needed because the library's default one throws on bytes that are not
  // valid UTF-8. An indent of -1 keeps the object on one line, and false leaves non-ASCII
  // characters unescaped.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string SuggestionJsonHead(const LinkSuggestions& settings) {
  nlohmann::ordered_json json;
  for (const auto& [key, value] : SuggestionSettingPairs(settings)) {
    // These two come as one pair per entry, and a JSON key can hold only one value, so their
    // entries are written as lists instead: the stop words under "stop-words", the patterns after
    // the loop.
    if (key == "exclude" || key == "stop-word") continue;
    // The test looks at the value alone, so a filter of "yes" is also written as true; the reader
    // turns true back into the text "yes", and nothing is lost.
    if (value == "yes" || value == "no") {
      json[key] = value == "yes";
    } else if (key == "seed" || key.starts_with("max-") || key == "min-name-length") {
      // These values were made by std::to_string in SuggestionSettingPairs, so they always parse.
      // A numeric setting whose key this condition does not name would be written as a text, which
      // the reader also accepts.
      json[key] = std::stoull(value);
    } else if (key == "skip-elements") {
      json[key] = settings.options.skippedElements;
    } else if (key == "stop-words" && settings.options.stopWords) {
      // Only the user's own words become a list; without them the value "built-in" is written as a
      // text below.
      json[key] = *settings.options.stopWords;
    } else {
      json[key] = value;
    }
  }
  json["exclude"] = settings.options.excludes;
  // Put together by hand because the object and its "rows" list must stay open;
  // SuggestionWriter::Finish writes the closing brackets.
  return "{\"format\": \"" + std::string(kSuggestionsMagic) + "\", \"version\": " + std::to_string(kSuggestionsVersion) +
         ",\n\"settings\": " + Dump(json) + ",\n\"rows\": [";
}

std::string SuggestionJsonRow(const Suggestion& row) { return Dump(RowJson(row)); }

std::string SuggestionJsonFile(const SuggestedFile& file) {
  return Dump({{"name", file.name}, {std::string(SuggestionHashName(kSuggestionsVersion)), file.hash}});
}

LinkSuggestions ParseSuggestionsJson(std::string_view text, bool linksOnly) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    Refuse(std::string("not a JSON suggestion file: ") + e.what());
  }
  if (!json.is_object() || json.value("format", "") != kSuggestionsMagic) {
    Refuse("not a suggestion file (no \"format\": \"" + std::string(kSuggestionsMagic) + "\")");
  }
  if (!json.contains("version") || (json["version"] != kSuggestionsVersion && json["version"] != 1)) {
    Refuse("the suggestion file is of another version; this program reads versions " + std::to_string(kSuggestionsVersion) +
           " and 1");
  }
  // The version decides under which key each file's hash is looked up and what form it must have,
  // so a version 1 file must carry "sha256".
  const int version = json["version"].get<int>();
  const std::string hashName(SuggestionHashName(version));
  LinkSuggestions s = EmptySuggestions();
  // value() returns a copy, which the const reference keeps alive. A missing key gives an empty
  // object, so the defaults of EmptySuggestions stand.
  const nlohmann::json& settings = json.value("settings", nlohmann::json::object());
  if (!settings.is_object()) Refuse("\"settings\" must be an object");
  for (const auto& [key, value] : settings.items()) {
    // Stop words are a list of the user's own, or the built-in one named.
    if (key == "exclude" || key == "skip-elements" || (key == "stop-words" && value.is_array())) {
      if (!value.is_array()) Refuse("settings: " + key + " must be a list");
      // emplace() starts a new, empty list of stop words, so "stop-words": [] means own words,
      // none of them, and not the built-in list.
      std::vector<std::string>& into = key == "exclude"         ? s.options.excludes
                                       : key == "skip-elements" ? s.options.skippedElements
                                                                : s.options.stopWords.emplace();
      // The list replaces whatever EmptySuggestions set, so [] leaves no element skipped.
      if (key == "skip-elements") into.clear();
      for (const nlohmann::json& item : value) {
        if (!item.is_string()) Refuse("settings: " + key + " must be a list of texts");
        into.push_back(item.get<std::string>());
      }
      continue;
    }
    // The value goes back to the text it has in a "key=value" pair, so that ReadSuggestionSetting
    // can check it: true becomes "yes" and 5 becomes "5". Negative numbers and fractions are not
    // unsigned and are refused.
    std::string text;
    if (value.is_boolean()) {
      text = value.get<bool>() ? "yes" : "no";
    } else if (value.is_number_unsigned()) {
      text = std::to_string(value.get<std::uint64_t>());
    } else if (value.is_string()) {
      text = value.get<std::string>();
    } else {
      Refuse("settings: " + key + " must be true, false, a number or a text");
    }
    ReadSuggestionSetting(key, text, s, "settings");
  }
  const nlohmann::json& files = json.value("files", nlohmann::json::array());
  if (!files.is_array()) Refuse("\"files\" must be a list");
  for (std::size_t i = 0; i < files.size(); ++i) {
    const nlohmann::json& file = files[i];
    const std::string where = "file " + std::to_string(i + 1);
    // The order of the tests matters: on a const object, operator[] requires the key to exist, so
    // contains() has to come first.
    if (!file.is_object() || !file.contains("name") || !file["name"].is_string() || !file.contains(hashName) ||
        !file[hashName].is_string() || !IsSuggestionHash(file[hashName].get<std::string>(), version)) {
      Refuse(where + ": expected {\"name\": ..., \"" + hashName + "\": ...}, where " + SuggestionHashForm(version));
    }
    s.files.push_back({file["name"].get<std::string>(), file[hashName].get<std::string>()});
  }
  const nlohmann::json& rows = json.value("rows", nlohmann::json::array());
  if (!rows.is_array()) Refuse("\"rows\" must be a list");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const nlohmann::json& item = rows[i];
    const std::string where = "row " + std::to_string(i + 1);
    if (!item.is_object()) Refuse(where + ": not an object");
    // A missing optional field reads as an empty text, but one that is present with another type,
    // null included, is refused.
    auto text = [&](const char* key, bool required) -> std::string {
      if (!item.contains(key)) {
        if (required) Refuse(where + ": no \"" + std::string(key) + "\"");
        return {};
      }
      if (!item[key].is_string()) Refuse(where + ": \"" + std::string(key) + "\" must be a text");
      return item[key].get<std::string>();
    };
    auto number = [&](const char* key, bool required) -> std::uint64_t {
      if (!item.contains(key)) {
        if (required) Refuse(where + ": no \"" + std::string(key) + "\"");
        return 0;
      }
      if (!item[key].is_number_unsigned()) Refuse(where + ": \"" + std::string(key) + "\" must be a whole number");
      return item[key].get<std::uint64_t>();
    };
    Suggestion row;
    row.id = text("id", false);
    row.file = text("file", true);
    row.line = number("line", false);
    row.column = number("column", false);
    row.start = number("start", true);
    row.end = number("end", true);
    // An empty range is refused too: start 10 with end 10 fails, while 10 with 11 passes.
    if (row.end <= row.start) Refuse(where + ": start must come before end");
    row.keyword = text("keyword", false);
    row.found = text("found", true);
    row.url = text("url", true);
    row.context = text("context", false);
    const std::string decision = text("decision", true);
    if (!ParseSuggestionDecision(decision, row.link)) Refuse(where + ": the decision must be link or skip, not \"" + decision + "\"");
    const std::string reasonName = text("reason", false);
    const std::optional<SuggestionReason> reason = ParseSuggestionReason(reasonName);
    if (!reason) Refuse(where + ": unknown reason \"" + reasonName + "\"");
    row.reason = *reason;
    // text() only makes sure that the key is there, so an empty name has to be caught separately.
    if (row.file.empty()) Refuse(where + ": no file");
    if (linksOnly && !row.link) continue;
    s.rows.push_back(std::move(row));
  }
  return s;
}

}  // namespace quillmere
