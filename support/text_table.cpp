#include "support/text_table.h"

namespace korvan {

CTextTable::CTextTable(std::string filePath) : filePath_(std::move(filePath)) {}

}  // namespace korvan
