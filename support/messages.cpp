/*
 * Routes messages to a replaceable presenter and translates texts through the application's text
 * table. ShowMessage, Translate and TranslateFormat all start from the untranslated text and let
 * the table replace it on a hit; on a miss the table records the key. Until SetMessagePresenter
 * installs another presenter, messages go to standard error.
 */
#include "support/messages.h"

#include <cstdio>

#include "support/korvan_app.h"
#include "support/printable_line.h"
#include "support/text_table.h"

namespace korvan {
namespace {

class StandardErrorPresenter final : public IMessagePresenter {
 public:
  int Present(const std::string& text, unsigned style) override {
    std::fprintf(stderr, "korvan: %s\n", PrintableLine(text).c_str());
    switch (style & kMbButtonsMask) {
      case kMbYesNo:
      case kMbYesNoCancel:
        // Without a window nobody can answer, so a yes/no question gets Yes and every other style,
        // OK/Cancel included, gets OK.
        return kIdYes;
      default:
        return kIdOk;
    }
  }
};

StandardErrorPresenter standardErrorPresenter;
IMessagePresenter* currentPresenter = &standardErrorPresenter;

}  // namespace

void SetMessagePresenter(IMessagePresenter* presenter) {
  currentPresenter = presenter ? presenter : &standardErrorPresenter;
}

int ShowMessage(std::string_view text, unsigned style, bool translate) {
  std::string shown(text);
  if (translate) App().textTable->Lookup("Message-" + shown, shown);
  return currentPresenter->Present(shown, style);
}

namespace {

std::string TranslationKey(std::string_view text, std::string_view section) {
  // Example: text "Save" with section "Menu" gives the key "Menu-Save"; an empty section keys the
  // bare text.
  return section.empty() ? std::string(text) : std::string(section) + "-" + std::string(text);
}

}  // namespace

std::string Translate(std::string_view text, std::string_view section) {
  std::string result(text);
  App().textTable->Lookup(TranslationKey(text, section), result);
  return result;
}

std::string TranslateFormat(std::string_view format, std::string_view section) {
  std::string result(format);
  App().textTable->LookupFormat(TranslationKey(format, section), result);
  return result;
}

}  // namespace korvan
