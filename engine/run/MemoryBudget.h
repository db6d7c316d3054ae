#pragma once
// The most memory one conversion run may take, decided once when it starts, so that a
// run that would outgrow the machine ends with a message instead of being killed.
//
// The rule: `job.memoryLimit` when it is set, exactly as given. Otherwise half of what is
// free for the run when it starts, where free is the least of
//   - MemAvailable in /proc/meminfo,
//   - the room left under the memory limit of the process's control group and of each
//     group above it (cgroup v2 memory.max - memory.current, v1 memory.limit_in_bytes -
//     memory.usage_in_bytes), when one is set,
//   - the room left under RLIMIT_AS (less the address space in use, VmSize) and under
//     RLIMIT_DATA (less VmData), when set;
// and never less than kMinimumRunMemory (engine/ConversionJob.h). The other half is
// left to the rest of the machine and to the allocator's slack.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/ConversionJob.h"

namespace quillmere {

// The budget of a run of `job`, in bytes.
std::size_t RunMemoryBudget(const ConversionJob& job);

// What the machine told about its memory; unset fields were not known or not limited.
struct MachineMemory {
  std::optional<std::uint64_t> available;       // MemAvailable
  std::optional<std::uint64_t> groupRoom;       // least room under a control group's limit
  std::optional<std::uint64_t> addressRoom;     // RLIMIT_AS less VmSize
  std::optional<std::uint64_t> dataRoom;        // RLIMIT_DATA less VmData
};

// What this machine tells now.
MachineMemory CurrentMachineMemory();

// The budget for a run without a limit of its own, by the rule above.
std::size_t BudgetFrom(const MachineMemory& machine);

}  // namespace quillmere
