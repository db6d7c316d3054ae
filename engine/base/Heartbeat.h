#pragma once
// How a long pass over one text tells its owner how far it has come, and is stopped: the
// pass calls Beat with the share of its work done, every so much work (Pulse); the owner
// shows it and may throw to stop the pass. A pass given no heartbeat does nothing more.

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quillmere {

class Heartbeat {
 public:
  virtual ~Heartbeat() = default;
  // `share` (0 to 1) of the pass is done. May throw to stop it; the pass leaves nothing
  // it promised to the caller but the exception.
  virtual void Beat(double share) = 0;
};

// A part of an owner's pass, [from, to) of its shares: a step of the pass that beats on
// its own tells the owner where in the whole it stands. Does nothing without an owner.
class HeartbeatPart final : public Heartbeat {
 public:
  HeartbeatPart() = default;
  HeartbeatPart(Heartbeat* whole, double from, double to) : whole_(whole), from_(from), to_(to) {}
  void Beat(double share) override {
    if (whole_) whole_->Beat(from_ + std::clamp(share, 0.0, 1.0) * (to_ - from_));
  }
  Heartbeat* Whole() const { return whole_; }

 private:
  Heartbeat* whole_ = nullptr;
  double from_ = 0;
  double to_ = 1;
};

// Beats at most once per `stride` units of work of a pass of `total` units, so a loop
// may ask at every step: without a heartbeat, or between beats, a step costs one
// comparison.
class Pulse {
 public:
  // About a millisecond of the slowest pass over text.
  static constexpr std::uint64_t kStride = std::uint64_t{1} << 20;

  Pulse(Heartbeat* heart, std::uint64_t total, std::uint64_t stride = kStride)
      : heart_(heart), total_(total), stride_(stride), next_(heart ? stride : UINT64_MAX) {}

  // `done` units of the pass are done; they never go down.
  void At(std::uint64_t done) {
    if (done >= next_) [[unlikely]] Fire(done);
  }

 private:
  void Fire(std::uint64_t done) {
    next_ = done + stride_;
    heart_->Beat(total_ == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / static_cast<double>(total_)));
  }

  Heartbeat* heart_;
  std::uint64_t total_;
  std::uint64_t stride_;
  std::uint64_t next_;
};

}  // namespace quillmere
