#include "foundation/xml_loader.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/error_log.h"
#include "foundation/tinyxml_node.h"
#include "foundation/utilities.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "platform/win32_files.h"

namespace {

constexpr std::uint32_t kFileHeaderSize = 19;  // the header of a record named "file"

// The document that the resource manager holds for path (packed or cached), or null with size 0.
std::uint8_t* FindManagedXml(const std::string& path, std::uint32_t& size) {
    size = 0;
    TResourceManager* manager = TResourceManager::Get();
    return manager != nullptr ? manager->GetXml(path, size) : nullptr;
}

// "assets/" in front, unless the path already begins with the folder "assets"; "" for a name
// that MapFilePath refuses.
std::string DocumentPath(const std::string& path) {
    // An empty name names no document (an optional file left out), not the assets folder.
    if (path.empty()) return "";
    const std::size_t slash = path.find('/');
    if (slash != std::string::npos && slash > 0 && path.compare(0, slash, "assets") == 0)
        return MapFilePath(path);
    return MapFilePath("assets/", path);
}

// Opens a pre-converted document and measures it; false when it cannot be opened (or is too
// large for a record).
bool OpenBinaryDocument(const std::string& path, std::FILE*& file, long& length) {
    file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return false;
    if (std::fseek(file, 0, SEEK_END) != 0 || (length = std::ftell(file)) < 0 ||
        std::fseek(file, 0, SEEK_SET) != 0 ||
        static_cast<unsigned long>(length) > UINT32_MAX - kFileHeaderSize) {
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The conversion of source, whose elements are at depth (the children of a document at 1).
bool ConvertAtDepth(TXmlNode& destination, XmlNode& source, int depth) {
    if (source.IsElement()) {
        std::string name, value;
        source.RestartAttributes();
        while (source.NextAttribute(name, value)) destination.SetAttribute(name, value);
    }
    source.RewindChildren();
    bool convertedChildren = false;
    std::string childName;
    XmlNode* child = nullptr;
    while (source.NextChild(childName, child)) {
        if (!child->IsElement()) continue;
        if (depth > kMaxXmlNesting) {
            source.RewindChildren();
            return false;
        }
        TXmlNode* target = destination.AddChild(childName);
        if (target == nullptr) break;
        if (!ConvertAtDepth(*target, *child, depth + 1)) {
            source.RewindChildren();
            return false;
        }
        convertedChildren = true;
    }
    if (!convertedChildren && source.IsElement() && source.GetName() == "SCRIPT")
        destination.SetContent(source.GetInnerText());
    return true;
}

}  // namespace

bool ConvertXmlToBinary(TXmlNode& destination, XmlNode& source) {
    return ConvertAtDepth(destination, source, source.IsElement() ? 2 : 1);
}

void ReportDamagedXml(const std::string& path, const XmlNode& document) {
    if (document.LoadError().empty() || document.WasMissing()) return;
    std::string shown = path;
    for (char& c : shown)
        if (c == '\\') c = '/';
    LogErrorOnce("The XML file " + shown + " " + document.LoadError() + "; it reads as empty");
}

bool TXmlNode::Load(const std::string& path) {
    Clear();
    const std::string filePath = DocumentPath(path);
    if (filePath.empty()) {
        Build("file", kFileHeaderSize);
        return false;
    }
    std::uint32_t managedSize = 0;
    if (std::uint8_t* record = FindManagedXml(path, managedSize)) {
        Attach(record, managedSize);
        if (HasRecord()) return true;
    }

    const std::size_t xml = filePath.find(".xml");
    const std::string binaryPath =
        (xml == std::string::npos ? filePath : filePath.substr(0, xml)) + ".xmla";

    std::FILE* file = nullptr;
    long length = 0;
    if (OpenBinaryDocument(binaryPath, file, length)) {
        const auto count = static_cast<std::uint32_t>(length);
        Build("file", count + kFileHeaderSize);
        SetHasChildren();
        std::size_t read = 0;
        if (count > 0) read = std::fread(data_ + headerLength_, 1, count, file);
        std::fclose(file);
        SetRecordSize(headerLength_ + static_cast<std::uint32_t>(read));
        SyncBody();
        return true;
    }

    XmlNode document;
    document.LoadFile(filePath);
    ReportDamagedXml(filePath, document);
    Build("file", 0);
    // A document too deep to convert is broken: it reads as empty, as a malformed one does.
    if (!ConvertXmlToBinary(*this, document)) Build("file", kFileHeaderSize);
    Finalize();
    return !document.WasMissing();
}
