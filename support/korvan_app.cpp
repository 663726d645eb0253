#include "support/korvan_app.h"

#include "support/text_table.h"

namespace korvan {

CKorvanApp::CKorvanApp() : textTable(std::make_unique<CTextTable>()) {}
CKorvanApp::~CKorvanApp() = default;

// A function-local static, built on the first call, so every caller shares one object and its text
// table.
CKorvanApp& App() {
  static CKorvanApp app;
  return app;
}

std::string GetAppDir() { return App().appDir; }

}  // namespace korvan
