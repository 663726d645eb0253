#pragma once
// A message presenter that records what would have been shown instead of showing it. It takes
// over the application's message boxes while it lives.
#include <string>
#include <vector>

#include "support/messages.h"

namespace korvan::test {

class CRecordingPresenter final : public IMessagePresenter {
 public:
  explicit CRecordingPresenter(int answer = kIdOk) : answer_(answer) { SetMessagePresenter(this); }
  ~CRecordingPresenter() override { SetMessagePresenter(nullptr); }
  CRecordingPresenter(const CRecordingPresenter&) = delete;
  CRecordingPresenter& operator=(const CRecordingPresenter&) = delete;

  // Records the message and answers with the button given at construction.
  int Present(const std::string& text, unsigned style) override {
    shown.push_back(text);
    lastStyle = style;
    return answer_;
  }

  std::vector<std::string> shown;  // every message in the order shown
  unsigned lastStyle = 0;          // style of the latest message

 private:
  int answer_;
};

}  // namespace korvan::test
