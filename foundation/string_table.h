// TStringTable: the localised texts by id, read from "strings.xml", a spreadsheet in the XML
// Spreadsheet format (Workbook / Worksheet / Table / Row / Cell / Data).
#pragma once

#include <map>
#include <string>

class TStringTable {
public:
    // Fills the table from "assets/strings.xml" (read as text XML even when the other data come
    // from the packed archives): one entry per Row, the first Cell's Data the id, the last Data of
    // a later Cell the text; the first definition of an id stays. A missing or malformed file
    // leaves only the seed entry "id1" -> "value1" and is named in the error log.
    void Load();
    // The text of an id, "" when unknown. A text that begins with "#" names another id, whose text
    // is the result; a chain that comes back to an id it passed gives "".
    std::string GetString(const std::string& id) const;
    // GetString for an id that data names (a sentence of a talk, a subtitle): an id the table
    // lacks is named in the error log the first time, unless the file could not be read at all
    // (which has its own line).
    std::string GetNamedString(const std::string& id) const;
    // Called at engine shutdown; the texts go with the table.
    void Clear();

private:
    std::map<std::string, std::string> texts_;
    bool read_ = false;  // the file was read and parsed
};

// Where the text lookup (GetText) finds the table: the application registers the function that
// gives its table, so the layers below it look texts up without knowing the application. Null
// (the default) or a null result: no table.
using StringTableSource = TStringTable* (*)();
void SetStringTableSource(StringTableSource source);
TStringTable* GetCurrentStringTable();
