#pragma once
// Translated texts and message boxes. The text table decides what a person reads; a presenter
// decides how a message reaches them (a Qt message box in window mode, standard error headless).
#include <string>
#include <string_view>

namespace korvan {

// Message box styles: buttons in the low nibble, icon in the next one.
enum MessageStyle : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbButtonsMask = 0xF,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbIconMask = 0xF0,
};

// The button that closed a message box.
enum MessageButton : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

class IMessagePresenter {
 public:
  virtual ~IMessagePresenter() = default;
  // Shows `text` with the buttons and icon of `style`; returns the button pressed.
  virtual int Present(const std::string& text, unsigned style) = 0;
};

// Replaces the presenter; nullptr restores the standard-error presenter, which answers with
// the first button of the style.
void SetMessagePresenter(IMessagePresenter* presenter);

// Shows a message; with `translate` the text is looked up under "Message-" + text first.
int ShowMessage(std::string_view text, unsigned style, bool translate);

// The table's text for section + "-" + text (or the bare text without a section), else `text`.
std::string Translate(std::string_view text, std::string_view section = {});

// Like Translate for a printf format: a translation whose conversion specifiers differ from
// the original's is not used, so a translator's slip can never break a format call.
std::string TranslateFormat(std::string_view format, std::string_view section = {});

}  // namespace korvan
