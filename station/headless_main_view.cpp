/*
 * Notify shows a warning through ShowMessage, and Armed prints one fixed line to standard error.
 */
#include "station/headless_main_view.h"

#include <cstdio>

#include "support/messages.h"

namespace korvan {

void CHeadlessMainView::Notify(const std::string& text) { ShowMessage(text, kMbOk | kMbIconWarning, true); }

void CHeadlessMainView::Armed() { std::fprintf(stderr, "korvan: armed, motion raises alarms from now on\n"); }

}  // namespace korvan
