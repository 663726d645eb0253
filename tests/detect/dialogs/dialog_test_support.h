#pragma once
// Helpers of the detection dialog tests: control lookup by id, a message presenter that records
// instead of showing, and a text table seeded with translations.
#include <QWidget>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/messages.h"
#include "support/text_table.h"

namespace korvan::test {

template <typename T>
T* Control(const QWidget& dialog, int id) {
  return dialog.findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

class CRecordingPresenter final : public IMessagePresenter {
 public:
  CRecordingPresenter() { SetMessagePresenter(this); }
  ~CRecordingPresenter() override { SetMessagePresenter(nullptr); }
  CRecordingPresenter(const CRecordingPresenter&) = delete;
  CRecordingPresenter& operator=(const CRecordingPresenter&) = delete;

  int Present(const std::string& text, unsigned /*style*/) override {
    messages.push_back(text);
    return kIdOk;
  }
  std::vector<std::string> messages;
};

// Writes a table file holding `records` and returns it loaded.
inline std::unique_ptr<CTextTable> SeededTextTable(const std::string& path,
                                                   const std::vector<std::pair<std::string, std::string>>& records) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (const auto& [key, text] : records) file << CTextTable::EncodeRecord(key, text);
  }
  auto table = std::make_unique<CTextTable>(path);
  table->Load();
  return table;
}

}  // namespace korvan::test
