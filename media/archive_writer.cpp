#include "media/archive_writer.h"

#include <cstdio>

#include "foundation/binary.h"
#include "foundation/byte_scramble.h"
#include "foundation/tinyxml_node.h"
#include "foundation/xml_loader.h"
#include "foundation/xml_node.h"
#include "media/resource_manager.h"
#include "platform/win32_files.h"

namespace {

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = OpenFileUtf8(path, "wb");
    if (file == nullptr) return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

bool WriteScrambled(const std::string& path, std::string bytes) {
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return WriteBytes(path, bytes);
}

std::string RecordBytes(TXmlNode& node) {
    node.Finalize();
    return std::string(reinterpret_cast<const char*>(node.GetData()), node.GetDataSize());
}

// An index of id and "filepath" children named element.
std::string IdIndex(const std::string& element,
                    const std::vector<std::pair<std::string, std::string>>& ids) {
    TXmlNode root("file");
    for (const auto& [id, path] : ids) {
        TXmlNode* child = root.AddChild(element);
        child->SetAttribute("id", id);
        child->SetAttribute("filepath", path);
    }
    return RecordBytes(root);
}

}  // namespace

TArchiveWriter::TArchiveWriter(std::uint32_t packLimit) : packLimit_(packLimit) {}

void TArchiveWriter::AddXmlRecord(const std::string& name, const std::string& record) {
    SEntry entry;
    entry.element = "XML";
    entry.name = name;
    entry.offset = static_cast<std::uint32_t>(xmlBlob_.size());
    entry.length = static_cast<std::uint32_t>(record.size());
    xmlBlob_ += record;
    entries_.push_back(entry);
}

bool TArchiveWriter::AddXmlFile(const std::string& name, const std::string& filePath) {
    std::FILE* probe = OpenFileUtf8(filePath, "rb");
    if (probe == nullptr) return false;
    std::fclose(probe);
    XmlNode document;
    document.LoadFile(filePath);
    TXmlNode record("file");
    ConvertXmlToBinary(record, document);
    AddXmlRecord(name, RecordBytes(record));
    return true;
}

void TArchiveWriter::AddMesh(const std::string& name, const std::string& bytes) {
    SEntry entry;
    entry.element = "DYN";
    entry.name = name;
    entry.offset = static_cast<std::uint32_t>(meshBlob_.size());
    entry.length = static_cast<std::uint32_t>(bytes.size());
    meshBlob_ += bytes;
    entries_.push_back(entry);
}

void TArchiveWriter::AddFile(const std::string& name, const std::string& bytes) {
    AddToPacks("FILE", name, bytes, 0, 0);
}

void TArchiveWriter::AddPng(const std::string& name, const std::string& bytes, int width,
                            int height) {
    AddToPacks("PNG", name, bytes, width, height);
}

void TArchiveWriter::AddToPacks(const std::string& element, const std::string& name,
                                const std::string& bytes, int width, int height) {
    if (packs_.empty() || (!packs_.back().empty() && packs_.back().size() + bytes.size() > packLimit_)) {
        if (!packs_.empty()) packedBytes_ += static_cast<std::uint32_t>(packs_.back().size());
        packs_.emplace_back();
    }
    SEntry entry;
    entry.element = element;
    entry.name = name;
    entry.offset = packedBytes_ + static_cast<std::uint32_t>(packs_.back().size());
    entry.length = static_cast<std::uint32_t>(bytes.size());
    entry.width = width;
    entry.height = height;
    packs_.back() += bytes;
    entries_.push_back(entry);
}

void TArchiveWriter::AddClip(const std::string& id, const std::string& path) {
    clips_.emplace_back(id, path);
}

void TArchiveWriter::AddParticle(const std::string& id, const std::string& path) {
    particles_.emplace_back(id, path);
}

bool TArchiveWriter::Write(const std::string& folder) const {
    const std::string base = folder.empty() ? std::string() : folder + "/";
    bool ok = true;
    // An empty blob stays an empty file: the game descrambles only blobs that hold bytes.
    ok = (xmlBlob_.empty() ? WriteBytes(base + "globalxml.dat", xmlBlob_)
                           : WriteScrambled(base + "globalxml.dat", xmlBlob_)) && ok;
    ok = (meshBlob_.empty() ? WriteBytes(base + "globaldyn.dat", meshBlob_)
                            : WriteScrambled(base + "globaldyn.dat", meshBlob_)) && ok;

    TXmlNode index("file");
    for (const SEntry& entry : entries_) {
        TXmlNode* child = index.AddChild(entry.element);
        child->SetAttribute("name", entry.name);
        child->SetAttribute("entry", std::to_string(entry.offset));
        child->SetAttribute("len", std::to_string(entry.length));
        if (entry.element == "PNG") {
            child->SetAttributeInt("w", entry.width);
            child->SetAttributeInt("h", entry.height);
        }
    }
    ok = WriteScrambled(base + "global.dat", RecordBytes(index)) && ok;
    for (std::size_t i = 0; i < packs_.size(); ++i)
        ok = WriteBytes(base + "global" + IntToString(static_cast<int>(i + 1)) + ".dat",
                        packs_[i]) && ok;
    ok = WriteScrambled(base + "cmap.dat", IdIndex("Clip", clips_)) && ok;
    ok = WriteScrambled(base + "pmap.dat", IdIndex("particle", particles_)) && ok;
    return ok;
}

bool ReadLooseMesh(const std::string& filePath, std::string& bytes) {
    SBinary buffer;
    if (!buffer.LoadFromFile(filePath, true)) return false;
    bytes.assign(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
    return true;
}
