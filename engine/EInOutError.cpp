/*
 * Turns an errno value and the path it concerns into the exception that is thrown. RaiseInOutError
 * builds its text through InOutErrorMessage, which for ENOENT looks at the disk again.
 * WithFullStop stands apart from both and works on a finished message.
 */
#include "engine/EInOutError.h"

#include <sys/stat.h>

#include <cerrno>

namespace quillmere {
namespace {

// The folder that holds `path`: everything before its last "/" ("/" itself for a path
// directly under the root, "." for a bare name).
std::string ContainingFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string InOutErrorMessage(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      // ENOENT alone does not tell a missing file from a missing folder, so for "a/b/c.txt" the
      // folder "a/b" is looked up now.
      return IsFolder(ContainingFolder(path)) ? "File not found" : "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(err);
  }
}

void RaiseInOutError(int err, const std::string& path, std::string_view action) {
  if (action.empty()) throw EInOutError(err, InOutErrorMessage(err, path));
  throw EInOutError(err, InOutErrorMessage(err, path), std::string(action), path);
}

std::string WithFullStop(std::string_view message) {
  std::string text(message);
  // Bytes compare as unsigned so that a message ending in a non-ASCII UTF-8 character still gets
  // its stop. "?" (0x3F) gets one too, while "!" (0x21) and ")" (0x29) sort below "." and do not.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
    text += '.';
  }
  return text;
}

}  // namespace quillmere
