/*
 * Turns the rows of the spreadsheet into a map from id to text and answers lookups from it,
 * following texts that refer to other ids. Load records in read_ whether the file was parsed, and
 * GetNamedString reports unknown ids only if it was. GetCurrentStringTable asks the registered
 * source on each call, so no table pointer is kept here.
 */
#include "foundation/string_table.h"

#include <set>

#include "foundation/error_log.h"
#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"

namespace {

constexpr const char* kStringsFile = "assets/strings.xml";

// Calls visit for every child element of node named name.
template <typename Visit>
void ForEachChild(XmlNode& node, const char* name, Visit visit) {
    // The reading position belongs to the node, hence the rewind first. For the same reason visit
    // must not walk the children of this same node.
    std::string childName;
    XmlNode* child = nullptr;
    node.RewindChildren();
    while (node.NextChild(childName, child)) {
        if (child->IsElement() && childName == name) visit(*child);
    }
}

}  // namespace

void TStringTable::Load() {
    texts_.clear();
    // Entered before the rows, and emplace does not overwrite, so a row with the id "id1" leaves
    // this text in place.
    texts_.emplace("id1", "value1");

    XmlNode document;
    document.LoadFile(MapFilePath(kStringsFile));
    read_ = document.LoadError().empty();
    // Without its texts the game still runs: every text shows its id.
    if (!read_)
        LogErrorOnce(std::string("The string table ") + kStringsFile + " " + document.LoadError() +
                     "; texts show their ids");
    ForEachChild(document, "Workbook", [&](XmlNode& workbook) {
        ForEachChild(workbook, "Worksheet", [&](XmlNode& worksheet) {
            ForEachChild(worksheet, "Table", [&](XmlNode& table) {
                ForEachChild(table, "Row", [&](XmlNode& row) {
                    std::string id;
                    std::string text;
                    bool firstCell = true;
                    ForEachChild(row, "Cell", [&](XmlNode& cell) {
                        ForEachChild(cell, "Data", [&](XmlNode& data) {
                            (firstCell ? id : text) = data.GetText();
                        });
                        // Cleared per Cell, not per Data, so Data in any later Cell goes to the
                        // text and the last one wins: cells "hello", "Hi", "Bye" give the id
                        // "hello" with the text "Bye".
                        firstCell = false;
                    });
                    texts_.emplace(id, text);
                });
            });
        });
    });
}

std::string TStringTable::GetString(const std::string& id) const {
    // Holds the ids already followed. With "a" -> "#b" and "b" -> "#a", the third pass meets "a"
    // again, the insert fails and the result is "" instead of an endless loop.
    std::set<std::string> visited;
    std::string current = id;
    for (;;) {
        const auto found = texts_.find(current);
        if (found == texts_.end()) return "";
        const std::string& text = found->second;
        if (text.empty() || text[0] != '#') return text;
        if (!visited.insert(current).second) return "";
        current = text.substr(1);
    }
}

std::string TStringTable::GetNamedString(const std::string& id) const {
    // Only the id asked for is checked; a "#" reference further along that leads nowhere gives ""
    // without a log line.
    if (read_ && !id.empty() && texts_.count(id) == 0)
        LogErrorOnce("The string id " + QuoteLoggedName(id) + " is not in " + kStringsFile);
    return GetString(id);
}

void TStringTable::Clear() {}

namespace {
StringTableSource tableSource = nullptr;
}  // namespace

void SetStringTableSource(StringTableSource source) { tableSource = source; }

// Callers have to expect null, both before a source is registered and when the source has no table
// to give.
TStringTable* GetCurrentStringTable() { return tableSource != nullptr ? tableSource() : nullptr; }
