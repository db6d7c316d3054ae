#pragma once
// The one error type of the program: a failed file or folder operation (or another
// failure the user must see), carrying the system's error code and the message to show.

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillmere {

class EInOutError : public std::runtime_error {
 public:
  EInOutError(int errorCode, const std::string& message)
      : std::runtime_error(message), errorCode_(errorCode) {}

  // The errno value of the failed call.
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

// The message for errno value `err` from an operation on `path`:
//   ENOENT            "File not found" when the folder holding `path` exists,
//                     "Invalid filename" when it does not (a missing folder on the way)
//   EMFILE, ENFILE    "Too many open files"
//   EACCES, EPERM, EROFS  "File access denied"
//   ENOSPC, EDQUOT    "Disk full"
//   anything else     "I/O error N" with the errno value as N
std::string InOutErrorMessage(int err, const std::string& path);

// Throws the EInOutError for errno value `err` from an operation on `path`.
[[noreturn]] void RaiseInOutError(int err, const std::string& path);

// The text of the error box: a full stop is appended unless the message's last byte is
// "." or sorts below it (an empty message stays empty).
std::string WithFullStop(std::string_view message);

}  // namespace quillmere
