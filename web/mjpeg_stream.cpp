/*
 * Fans one encoded JPEG out to many streaming HTTP clients under a frame-rate cap. Publish first
 * checks under the shared lock that somebody watches and that CFrameRateCap lets a frame go, and
 * admits it. It then builds the multipart part once, outside the lock, and offers the same shared
 * string to each CClient. Each client keeps only its newest unsent part and bumps its eventfd; the
 * connection polls WakeFd and calls Take to drain the counter and collect the part, or to learn
 * that the stream ended. Clients and the broadcaster hold the Shared block through shared_ptr, so
 * a client that outlives the broadcaster can still lock it and leave the list.
 */
#include "web/mjpeg_stream.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "web/http_owned_fd.h"

namespace korvan {

void CFrameRateCap::SetFps(std::uint32_t fps) {
  // Rates outside 1..30 are pulled in, so a zero never reaches the division below; 7 fps gives
  // 1000000 / 7 = 142857 us, about 7 frames a second on average.
  fps_ = std::clamp<std::uint32_t>(fps, 1, 30);
  intervalUs_ = 1000000 / fps_;
}

bool CFrameRateCap::Due(std::int64_t nowMs) const {
  // Before the first Admit every moment is due; after it, the millisecond time is scaled to
  // microseconds to compare with the schedule.
  return !started_ || nowMs * 1000 >= nextDueUs_;
}

std::int64_t CFrameRateCap::MsUntilDue(std::int64_t nowMs) const {
  if (Due(nowMs)) return 0;
  // Rounds the remaining microseconds up, so 1500 us left gives 2 ms, and a caller that sleeps
  // that long finds the frame due instead of 1 ms early.
  return (nextDueUs_ - nowMs * 1000 + 999) / 1000;
}

// With a 100000 us interval and 1000000 us due, a frame admitted at 1050 ms moves the schedule to
// 1100000 us, while one admitted at 1250 ms (250000 us late) restarts it at 1350000 us.
void CFrameRateCap::Admit(std::int64_t nowMs) {
  const std::int64_t nowUs = nowMs * 1000;
  // Frames that came late do not earn a burst afterwards: more than one interval behind, the
  // schedule starts again from now.
  if (!started_ || nowUs - nextDueUs_ >= intervalUs_) {
    nextDueUs_ = nowUs + intervalUs_;
  } else {
    nextDueUs_ += intervalUs_;
  }
  started_ = true;
}

// State reached both from the broadcaster and from every client; each field is read and written
// only under mutex.
struct CMjpegBroadcaster::Shared {
  Shared(std::uint32_t fps, int max) : cap(fps), maxClients(max) {}

  mutable std::mutex mutex;
  CFrameRateCap cap;
  const int maxClients;
  // Raw pointers: each client removes itself in its destructor, so the list holds only live
  // clients.
  std::vector<CClient*> clients;
  // The newest part, for a client that joins between frames.
  std::shared_ptr<const std::string> lastPart;
  std::uint64_t published = 0;
  bool closed = false;
  std::function<void()> demandNotify;
};

// One watching client: a slot for the newest part it has not sent yet, and a descriptor that
// wakes its connection.
class CMjpegBroadcaster::CClient final : public IReplyStream {
 public:
  CClient(std::shared_ptr<Shared> shared, COwnedFd wake)
      : shared_(std::move(shared)), wake_(std::move(wake)) {}
  // Leaves the list under the lock, so no Publish or Close can reach this client once it is being
  // destroyed.
  ~CClient() override {
    std::lock_guard lock(shared_->mutex);
    std::erase(shared_->clients, this);
  }

  int WakeFd() const override { return wake_.Get(); }

  Next Take(std::shared_ptr<const std::string>& part) override {
    std::uint64_t count = 0;
    // Resets the eventfd counter before the slot is looked at, so an Offer landing after this read
    // leaves the descriptor readable for the next poll; the descriptor is non-blocking, so an
    // empty counter just makes the read fail.
    [[maybe_unused]] const ssize_t drained = ::read(wake_.Get(), &count, sizeof count);
    std::lock_guard lock(shared_->mutex);
    if (pending_) {
      part = std::move(pending_);
      pending_.reset();
      return Next::kPart;
    }
    // A pending part is handed out before the end is reported, so the part offered last before
    // Close still goes out.
    return shared_->closed ? Next::kEnded : Next::kNothing;
  }

  // Under the shared lock: replaces the part not yet sent.
  void Offer(std::shared_ptr<const std::string> part) {
    pending_ = std::move(part);
    Signal();
  }
  void Signal() {
    const std::uint64_t one = 1;
    // Adds one to the eventfd counter; several signals between two Takes merge into a single
    // wake-up.
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
  }

 private:
  std::shared_ptr<Shared> shared_;
  COwnedFd wake_;
  std::shared_ptr<const std::string> pending_;  // guarded by the shared lock
};

CMjpegBroadcaster::CMjpegBroadcaster(std::uint32_t maxFps, const IClock& clock, int maxClients)
    : clock_(clock), shared_(std::make_shared<Shared>(maxFps, std::max(maxClients, 1))) {}

CMjpegBroadcaster::~CMjpegBroadcaster() {
  Close();
  std::lock_guard lock(shared_->mutex);
  // Cleared under the lock, so an OpenStream running on a connection thread cannot call a callback
  // whose owner is going away.
  shared_->demandNotify = nullptr;
}

void CMjpegBroadcaster::SetMaxFps(std::uint32_t fps) {
  std::lock_guard lock(shared_->mutex);
  shared_->cap.SetFps(fps);
}

void CMjpegBroadcaster::SetDemandNotify(std::function<void()> notify) {
  std::lock_guard lock(shared_->mutex);
  shared_->demandNotify = std::move(notify);
}

int CMjpegBroadcaster::Clients() const {
  std::lock_guard lock(shared_->mutex);
  return static_cast<int>(shared_->clients.size());
}

bool CMjpegBroadcaster::WantsFrame() const {
  const std::int64_t now = clock_.MonotonicMs();
  std::lock_guard lock(shared_->mutex);
  return !shared_->closed && !shared_->clients.empty() && shared_->cap.Due(now);
}

std::int64_t CMjpegBroadcaster::MsUntilWanted() const {
  const std::int64_t now = clock_.MonotonicMs();
  std::lock_guard lock(shared_->mutex);
  // -1 means there is nothing to wait for, as opposed to 0, which means a frame is wanted now.
  if (shared_->closed || shared_->clients.empty()) return -1;
  return shared_->cap.MsUntilDue(now);
}

std::string CMjpegBroadcaster::BuildPart(const std::vector<std::uint8_t>& jpeg) {
  std::string part = "--";
  part.append(kStreamBoundary);
  part.append("\r\nContent-Type: image/jpeg\r\nContent-Length: ");
  part.append(std::to_string(jpeg.size()));
  part.append("\r\n\r\n");
  // The JPEG bytes are copied unchanged; the CR LF after them ends the part before the next
  // boundary line.
  part.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  part.append("\r\n");
  return part;
}

bool CMjpegBroadcaster::Publish(std::shared_ptr<const std::vector<std::uint8_t>> jpeg) {
  if (!jpeg || jpeg->empty()) return false;
  const std::int64_t now = clock_.MonotonicMs();
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed || shared_->clients.empty() || !shared_->cap.Due(now)) return false;
    // Admitted before the part is built, so a second Publish arriving meanwhile finds the cap not
    // due and returns false.
    shared_->cap.Admit(now);
  }
  // Built once for every client, outside the lock.
  auto part = std::make_shared<const std::string>(BuildPart(*jpeg));
  std::lock_guard lock(shared_->mutex);
  shared_->lastPart = part;
  ++shared_->published;
  // Each client's unsent part is replaced, so a slow client skips straight to this frame.
  for (CClient* client : shared_->clients) client->Offer(part);
  return true;
}

std::uint64_t CMjpegBroadcaster::Published() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->published;
}

std::optional<HttpReply> CMjpegBroadcaster::OpenStream(const HttpRequest& request) {
  HttpReply reply;
  reply.status = HttpStatus::kStream;
  reply.contentType = kStreamContentType;
  std::lock_guard lock(shared_->mutex);
  if (shared_->closed) return std::nullopt;
  // A HEAD gets the header only, with no client slot, no eventfd and no stream.
  if (request.method == HttpMethod::kHead) return reply;
  if (static_cast<int>(shared_->clients.size()) >= shared_->maxClients) return std::nullopt;
  // Non-blocking, so the read in Take returns at once on a zero counter; close-on-exec keeps the
  // descriptor out of child processes.
  COwnedFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.IsOpen()) return std::nullopt;
  // Reserved first: a client destroyed here, under the lock, could not leave the list.
  shared_->clients.reserve(shared_->clients.size() + 1);
  auto client = std::make_shared<CClient>(shared_, std::move(wake));
  shared_->clients.push_back(client.get());
  // A newcomer sees the newest picture at once instead of waiting for the next frame.
  if (shared_->lastPart) client->Offer(shared_->lastPart);
  // Runs while the lock is held, so a callback that took the broadcaster's lock would block on
  // itself.
  if (shared_->demandNotify) shared_->demandNotify();
  reply.stream = std::move(client);
  return reply;
}

void CMjpegBroadcaster::Close() {
  std::lock_guard lock(shared_->mutex);
  shared_->closed = true;
  // Releases the last part's memory once the source is gone; parts already pending in clients
  // still go out.
  shared_->lastPart.reset();
  // Wakes each client so that its Take reports kEnded once its pending part is sent.
  for (CClient* client : shared_->clients) client->Signal();
}

}  // namespace korvan
