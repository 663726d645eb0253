#pragma once
// Limits how many stations one user runs at once. Each station holds an exclusive lock on one of
// `limit` slot files in a private directory for as long as it lives; the kernel drops the lock
// when the process ends in any way, so a crashed station never keeps its slot.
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
  int OpenDirectory();
  bool Fail(const std::string& text);

  std::string dir_;
  int limit_;
  int fd_ = -1;
  int slot_ = -1;
  std::string error_;
};

}  // namespace korvan
