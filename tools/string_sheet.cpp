// Writes the game's string table ("strings.xml", a spreadsheet in the XML Spreadsheet form)
// from a plain list of texts.
//
//   string_sheet <texts file> <strings.xml>
//
// The texts file is UTF-8, one text a line: "<id> = <text>". Spaces around the "=" are
// dropped; the text runs to the end of the line, and "\n" in it becomes a line break. Blank lines
// and lines starting with '#' are skipped. An id may not hold a blank or be given twice. Nothing
// is written unless every line reads.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string EscapeXml(const std::string& text) {
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            escaped += "&#10;";
            ++i;
        } else if (c == '&') {
            escaped += "&amp;";
        } else if (c == '<') {
            escaped += "&lt;";
        } else if (c == '>') {
            escaped += "&gt;";
        } else if (c == '"') {
            escaped += "&quot;";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: string_sheet <texts file> <strings.xml>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "string_sheet: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    std::set<std::string> ids;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        const std::size_t equals = trimmed.find('=');
        const std::string id = equals == std::string::npos ? "" : Trim(trimmed.substr(0, equals));
        if (id.empty() || id.find_first_of(" \t") != std::string::npos) {
            std::fprintf(stderr, "string_sheet: line %d: expected \"<id> = <text>\"\n", number);
            return 1;
        }
        if (!ids.insert(id).second) {
            std::fprintf(stderr, "string_sheet: line %d: \"%s\" is given twice\n", number, id.c_str());
            return 1;
        }
        rows.emplace_back(id, Trim(trimmed.substr(equals + 1)));
    }

    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
        " <Worksheet ss:Name=\"Strings\">\n"
        "  <Table ss:ExpandedColumnCount=\"2\">\n";
    for (const auto& [id, text] : rows)
        sheet += "   <Row><Cell><Data ss:Type=\"String\">" + EscapeXml(id) +
                 "</Data></Cell><Cell><Data ss:Type=\"String\">" + EscapeXml(text) + "</Data></Cell></Row>\n";
    sheet += "  </Table>\n </Worksheet>\n</Workbook>\n";

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(sheet.data(), 1, sheet.size(), out) != sheet.size()) {
        if (out != nullptr) std::fclose(out);
        std::fprintf(stderr, "string_sheet: cannot write %s\n", argv[2]);
        return 1;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
