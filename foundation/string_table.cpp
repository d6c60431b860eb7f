#include "foundation/string_table.h"

// The least the engine start needs until the XML layer reads "strings.xml": the seed entry.
void TStringTable::Load() { texts_.emplace("id1", "value1"); }

std::string TStringTable::GetString(const std::string& id) const {
    const auto found = texts_.find(id);
    if (found == texts_.end()) return "";
    return found->second;
}

void TStringTable::Clear() {}
