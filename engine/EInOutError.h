#pragma once
// The one error type of the program: a failed file or folder operation (or another
// failure the user must see), carrying the system's error code, the message to show and,
// where it is known, what was being done to which path.

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quillmere {

class EInOutError : public std::runtime_error {
 public:
  EInOutError(int errorCode, const std::string& message)
      : std::runtime_error(message), errorCode_(errorCode) {}
  // `action` is what was being done, as a word that fits "while ... PATH" ("creating",
  // "reading", "writing", "converting").
  EInOutError(int errorCode, const std::string& message, std::string action, std::string path)
      : std::runtime_error(message), errorCode_(errorCode), action_(std::move(action)), path_(std::move(path)) {}

  // The errno value of the failed call.
  int ErrorCode() const noexcept { return errorCode_; }

  const std::string& Action() const noexcept { return action_; }
  const std::string& Path() const noexcept { return path_; }
  // "creating /home/me/out/page.html", or "" when the place is not known. Shown apart
  // from the message, which stays as it always was.
  std::string Where() const { return action_.empty() ? std::string() : action_ + " " + path_; }

 private:
  int errorCode_;
  std::string action_;
  std::string path_;
};

// The message for errno value `err` from an operation on `path`:
//   ENOENT            "File not found" when the folder holding `path` exists,
//                     "Invalid filename" when it does not (a missing folder on the way)
//   EMFILE, ENFILE    "Too many open files"
//   EACCES, EPERM, EROFS  "File access denied"
//   ENOSPC, EDQUOT    "Disk full"
//   anything else     "I/O error N" with the errno value as N
std::string InOutErrorMessage(int err, const std::string& path);

// Throws the EInOutError for errno value `err` from an operation on `path`; a non-empty
// `action` (see EInOutError) records where it happened.
[[noreturn]] void RaiseInOutError(int err, const std::string& path, std::string_view action = {});

// The text of the error box: a full stop is appended unless the message's last byte is
// "." or sorts below it (an empty message stays empty).
std::string WithFullStop(std::string_view message);

}  // namespace quillmere
