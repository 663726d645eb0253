#include "app/qt/application_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/display_check.h"
#include "app/station_run.h"

namespace korvan {
namespace {

// A message of the toolkit, held while it starts.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};

std::vector<HeldMessage>* g_held = nullptr;

// The only fatal message the toolkit gives while it starts is that no platform could be
// initialised; its warnings before it only say which display failed. Those are held back, so
// that a failed start prints one line, and passed on once the toolkit runs.
void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "korvan: %s\n", NoDisplayText());
    std::fflush(stderr);
    // The handler of a fatal message must not return; nothing of the station exists yet.
    std::_Exit(kExitRefused);
  }
  g_held->push_back({type, context.category != nullptr ? context.category : "", text});
}

}  // namespace

std::unique_ptr<QApplication> StartApplicationOrExit(int& argc, char** argv) {
  std::vector<HeldMessage> held;
  g_held = &held;
  const QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  g_held = nullptr;
  for (const HeldMessage& message : held) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
    qt_message_output(message.type, context, message.text);
  }
  return application;
}

}  // namespace korvan
