#include "station/headless_main_view.h"

#include "support/messages.h"

namespace korvan {

void CHeadlessMainView::Notify(const std::string& text) { ShowMessage(text, kMbOk | kMbIconWarning, true); }

}  // namespace korvan
