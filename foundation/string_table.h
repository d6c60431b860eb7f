// TStringTable: localised texts by id, read from "strings.xml".
#pragma once

#include <map>
#include <string>

class TStringTable {
public:
    // Fills the table from "assets/strings.xml".
    void Load();
    // The text of an id, "" when unknown; a text that begins with "#" names another id.
    std::string GetString(const std::string& id) const;
    // Called at engine shutdown; the texts go with the table.
    void Clear();

private:
    std::map<std::string, std::string> texts_;
};
