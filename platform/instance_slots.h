#pragma once
// Limits how many stations one user runs at once, and keeps a camera to one station. Each
// station holds an exclusive lock on one of `limit` slot files, and on the file of its camera, in
// a private directory for as long as it lives; the kernel drops the locks when the process ends
// in any way, so a crashed station never keeps its slot or its camera.
#include <optional>
#include <string>

namespace korvan {

inline constexpr int kInstanceLimit = 4;

class CInstanceSlots {
 public:
  explicit CInstanceSlots(std::string dir, int limit = kInstanceLimit);
  ~CInstanceSlots();
  CInstanceSlots(const CInstanceSlots&) = delete;
  CInstanceSlots& operator=(const CInstanceSlots&) = delete;

  // "$XDG_RUNTIME_DIR/korvan" when that variable holds an absolute path, else "/tmp/korvan-<uid>".
  static std::string DefaultDir();

  // Takes the lowest free slot; true at once when a slot is held already. False when every slot
  // is taken (Error() empty) or when the directory cannot be used safely (Error() says why). The
  // directory is created with mode 0700; an existing one must be a real directory, owned by this
  // user, with no access for group or others.
  bool Acquire();
  // The slot held, or -1.
  int Slot() const { return slot_; }
  const std::string& Error() const { return error_; }
  // Gives the slot back. Slot files stay: removing a locked file would let two stations believe
  // they hold the same slot.
  void Release();

 private:
  std::string dir_;
  int limit_;
  int fd_ = -1;
  int slot_ = -1;
  std::string error_;
};

// The lock of one camera number: file "camera<N>" in the slot directory, "camera" for the
// station that runs without a camera number (its files carry no number, so it is a camera of
// its own).
class CCameraLock {
 public:
  CCameraLock(std::string dir, std::optional<int> camera);
  ~CCameraLock();
  CCameraLock(const CCameraLock&) = delete;
  CCameraLock& operator=(const CCameraLock&) = delete;

  // Takes the camera's lock; true at once when it is held already. False when another station
  // holds it (Error() empty) or when the directory cannot be used safely (Error() says why, with
  // the same rules as CInstanceSlots::Acquire).
  bool Acquire();
  bool Held() const { return fd_ >= 0; }
  const std::string& Error() const { return error_; }
  // Gives the camera back; the file stays, as slot files do.
  void Release();

  // The lock file's name for `camera`.
  static std::string FileName(std::optional<int> camera);

 private:
  std::string dir_;
  std::string name_;
  int fd_ = -1;
  std::string error_;
};

}  // namespace korvan
