#pragma once
// The status text a remote client asks for with command "a": eleven lines about the station
// followed by the ten event pictures and their ten time stamps, each line ended by CR LF.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "web/remote_station.h"

namespace korvan {

struct StatusTextInputs {
  std::string pcName;
  std::string pcDescription;
  std::string localAddress;
  LocalDateTime now;
  std::uint32_t refreshMs = 0;
  RemoteStatus status;
};

std::string BuildStatusText(const StatusTextInputs& inputs);

}  // namespace korvan
