/*
 * Checks BuildStatusText: six lines for name, description, address, date (month first, so 7 March
 * reads 03/07/2026), time and refresh interval, then five YES/NO flags, ten picture names and ten
 * stamps. Unset pictures and stamps still take an empty CRLF line each, keeping the line count
 * fixed.
 */
#include "web/status_text.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(StatusTextTest, ElevenLinesThenTenPicturesAndTenStamps) {
  StatusTextInputs inputs;
  inputs.pcName = "Gate";
  inputs.pcDescription = "North gate camera";
  inputs.localAddress = "192.168.1.5";
  inputs.now.date = {2026, 3, 7};
  inputs.now.hour = 9;
  inputs.now.minute = 5;
  inputs.now.second = 2;
  inputs.refreshMs = 15000;
  inputs.status.running = true;
  inputs.status.onlyOnceUsed = true;
  inputs.status.detecting = true;
  inputs.status.eventImages[0] = "event_1.jpg";
  // Stamps are copied through as given, day first, unlike the month-first date line above.
  inputs.status.eventStamps[0] = "07/03/2026 09:01:00";
  inputs.status.eventImages[1] = "event_0.jpg";
  inputs.status.eventStamps[1] = "06/03/2026 23:59:59";
  std::string expected =
      "Gate\r\nNorth gate camera\r\n192.168.1.5\r\n03/07/2026\r\n09:05:02\r\n15000\r\n"
      "YES\r\nNO\r\nNO\r\nYES\r\nYES\r\n"
      "event_1.jpg\r\nevent_0.jpg\r\n";
  // Two of the ten picture slots are set, so eight empty lines follow the pictures, and likewise
  // the stamps.
  const std::string eightEmptyLines = "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
  expected += eightEmptyLines;
  expected += "07/03/2026 09:01:00\r\n06/03/2026 23:59:59\r\n" + eightEmptyLines;
  EXPECT_EQ(BuildStatusText(inputs), expected);

  // The only-once line says YES only while monitoring runs.
  inputs.status.running = false;
  // With running false, alarm and dial-up set, the flags read NO YES YES YES NO. The fifth,
  // only-once line drops to NO even though onlyOnceUsed is still true.
  inputs.status.alarmOn = true;
  inputs.status.dialUpConnected = true;
  const std::string stopped = BuildStatusText(inputs);
  EXPECT_NE(stopped.find("\r\n15000\r\nNO\r\nYES\r\nYES\r\nYES\r\nNO\r\n"), std::string::npos) << stopped;
}

}  // namespace
}  // namespace korvan
