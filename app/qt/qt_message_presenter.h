#pragma once
// Message boxes of the windowed station.
#include "support/messages.h"

namespace korvan {

class QtMessagePresenter final : public IMessagePresenter {
 public:
  int Present(const std::string& text, unsigned style) override;
};

}  // namespace korvan
