#include "engine/run/MemoryBudget.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engine/base/Text.h"

namespace quillmere {
namespace {

std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::optional<std::uint64_t> ParseWhole(std::string_view text) {
  while (!text.empty() && IsSpaceOrTab(text.front())) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop == text.data()) return std::nullopt;
  return value;
}

// The value of a "Name:   N kB" line of a /proc file, in bytes.
std::optional<std::uint64_t> KilobyteField(const std::string& text, std::string_view name) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
      const std::optional<std::uint64_t> kb = ParseWhole(line.substr(name.size() + 1));
      if (!kb || *kb > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
      return *kb * 1024;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// Limits this large mean "no limit" (cgroup v1 writes the largest page multiple).
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 60;

void TakeLeast(std::optional<std::uint64_t>& least, std::uint64_t value) {
  if (!least || value < *least) least = value;
}

// The least room under the memory limits of the group at `path` (below `mount`) and of
// every group above it. `limitFile` and `usageFile` name the files of the cgroup version.
void GroupRoom(const std::string& mount, std::string path, const char* limitFile, const char* usageFile,
               std::optional<std::uint64_t>& least) {
  while (true) {
    const std::string folder = mount + path;
    const std::optional<std::string> limitText = ReadSmallFile(folder + "/" + limitFile);
    const std::optional<std::string> usageText = ReadSmallFile(folder + "/" + usageFile);
    const std::optional<std::uint64_t> limit = limitText ? ParseWhole(*limitText) : std::nullopt;  // "max": none
    const std::optional<std::uint64_t> usage = usageText ? ParseWhole(*usageText) : std::nullopt;
    if (limit && *limit < kNoLimit) TakeLeast(least, usage && *usage < *limit ? *limit - *usage : 0);
    if (path.empty() || path == "/") return;
    const std::size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
}

std::optional<std::uint64_t> ControlGroupRoom() {
  std::optional<std::uint64_t> least;
  const std::optional<std::string> groups = ReadSmallFile("/proc/self/cgroup");
  if (!groups) return least;
  // Lines are "ID:CONTROLLERS:PATH"; cgroup v2 is "0::PATH". Inside a container the path
  // may not exist under the mount, whose root is then the group itself.
  std::size_t at = 0;
  while (at < groups->size()) {
    const std::size_t end = std::min(groups->find('\n', at), groups->size());
    const std::string line = groups->substr(at, end - at);
    at = end + 1;
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    if (controllers.empty()) {
      GroupRoom("/sys/fs/cgroup", path, "memory.max", "memory.current", least);
      if (path != "/") GroupRoom("/sys/fs/cgroup", "", "memory.max", "memory.current", least);
    } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
      GroupRoom("/sys/fs/cgroup/memory", path, "memory.limit_in_bytes", "memory.usage_in_bytes", least);
      if (path != "/") GroupRoom("/sys/fs/cgroup/memory", "", "memory.limit_in_bytes", "memory.usage_in_bytes", least);
    }
  }
  return least;
}

// Room under a resource limit given what the process already uses of it.
std::optional<std::uint64_t> RoomUnder(int resource, const std::optional<std::uint64_t>& used) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::uint64_t cap = limit.rlim_cur;
  const std::uint64_t inUse = used.value_or(0);
  return inUse < cap ? cap - inUse : 0;
}

}  // namespace

MachineMemory CurrentMachineMemory() {
  MachineMemory machine;
  if (const std::optional<std::string> meminfo = ReadSmallFile("/proc/meminfo")) {
    machine.available = KilobyteField(*meminfo, "MemAvailable");
  }
  machine.groupRoom = ControlGroupRoom();
  const std::optional<std::string> status = ReadSmallFile("/proc/self/status");
  machine.addressRoom = RoomUnder(RLIMIT_AS, status ? KilobyteField(*status, "VmSize") : std::nullopt);
  machine.dataRoom = RoomUnder(RLIMIT_DATA, status ? KilobyteField(*status, "VmData") : std::nullopt);
  return machine;
}

std::size_t BudgetFrom(const MachineMemory& machine) {
  std::optional<std::uint64_t> free;
  for (const std::optional<std::uint64_t>& room :
       {machine.available, machine.groupRoom, machine.addressRoom, machine.dataRoom}) {
    if (room) TakeLeast(free, *room);
  }
  // Nothing known (no /proc): assume little rather than much.
  const std::uint64_t half = free ? *free / 2 : 0;
  const std::uint64_t most = std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(half, kMinimumRunMemory, most));
}

std::size_t RunMemoryBudget(const ConversionJob& job) {
  if (job.memoryLimit) return *job.memoryLimit;
  return BudgetFrom(CurrentMachineMemory());
}

}  // namespace quillmere
