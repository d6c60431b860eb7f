/*
 * Packs a game's assets tree into a set of archive files. PackGameFolder lists and sorts the
 * files, sends each one by its extension to an Add method of TArchiveWriter, and calls Write at
 * the end. The Add methods touch no output: they append bytes to blobs or packs in memory and note
 * each offset at that moment, so bytes already added must never move. Write then saves the blobs,
 * the index built from those notes, the packs and the two id indexes.
 */
#include "media/archive_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "foundation/binary.h"
#include "foundation/byte_scramble.h"
#include "foundation/name_key.h"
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
    // fclose is called first, so the file is closed even after a short write, and its result
    // catches buffered bytes that could not be flushed.
    return std::fclose(file) == 0 && written;
}

// Takes the bytes by value and scrambles that copy, so the writer's blobs stay plain and Write can
// be const and run again.
bool WriteScrambled(const std::string& path, std::string bytes) {
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
    return WriteBytes(path, bytes);
}

std::string RecordBytes(TXmlNode& node) {
    // Finalizing comes before the bytes are read, so callers add every child and attribute
    // beforehand.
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
    // The offset is the blob's size before appending: records of 100 and 40 bytes get offsets 0
    // and 100.
    entry.offset = static_cast<std::uint32_t>(xmlBlob_.size());
    entry.length = static_cast<std::uint32_t>(record.size());
    xmlBlob_ += record;
    entries_.push_back(entry);
}

bool TArchiveWriter::AddXmlFile(const std::string& name, const std::string& filePath) {
    // Opening the file first is what reports a missing one, since the result of LoadFile is not
    // looked at.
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
    // Counted in the mesh blob alone, so an "XML" and a "DYN" entry may share an offset; the
    // element name tells them apart.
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
    // With a limit of 100, files of 60, 30, 20, 150 and 10 bytes give packs of 90, 20, 150 and 10.
    // An empty current pack accepts a file of any size.
    if (packs_.empty() || (!packs_.back().empty() && packs_.back().size() + bytes.size() > packLimit_)) {
        // Must happen before the new pack is added, while back() is still the pack being closed.
        if (!packs_.empty()) packedBytes_ += static_cast<std::uint32_t>(packs_.back().size());
        packs_.emplace_back();
    }
    SEntry entry;
    entry.element = element;
    entry.name = name;
    // Counts through all packs as if they were joined end to end, not from the start of this pack.
    // In the example above the offsets are 0, 60, 90, 110 and 260.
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
    // An empty folder means the current directory; adding the slash regardless would point at the
    // root.
    const std::string base = folder.empty() ? std::string() : folder + "/";
    // Each step below puts its write before "&& ok", so a failure does not stop the remaining
    // files from being attempted, yet the result stays false.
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
        // Text made from the unsigned value keeps offsets above 2147483647 positive.
        child->SetAttribute("entry", std::to_string(entry.offset));
        child->SetAttribute("len", std::to_string(entry.length));
        if (entry.element == "PNG") {
            child->SetAttributeInt("w", entry.width);
            child->SetAttributeInt("h", entry.height);
        }
    }
    ok = WriteScrambled(base + "global.dat", RecordBytes(index)) && ok;
    // Packs are numbered from 1, so packs_[0] becomes global1.dat, and they are written without
    // scrambling.
    for (std::size_t i = 0; i < packs_.size(); ++i)
        ok = WriteBytes(base + "global" + IntToString(static_cast<int>(i + 1)) + ".dat",
                        packs_[i]) && ok;
    ok = WriteScrambled(base + "cmap.dat", IdIndex("Clip", clips_)) && ok;
    ok = WriteScrambled(base + "pmap.dat", IdIndex("particle", particles_)) && ok;
    return ok;
}

namespace {

namespace fs = std::filesystem;

// The files of the set itself (directly in assets), which are never packed again.
bool IsArchiveFile(const fs::path& relative) {
    // Only files directly in assets match, so assets/quests/global.dat is packed like any other.
    // Without this test, packing into the assets folder twice would put the first run's output
    // inside the second.
    if (AsciiLower(relative.parent_path().generic_string()) != "assets") return false;
    const std::string name = AsciiLower(relative.filename().string());
    if (name == "cmap.dat" || name == "pmap.dat") return true;
    // 10 is the length of "global" plus ".dat". Testing it first keeps size() - 4 from wrapping on
    // short names and the two parts from overlapping.
    return name.size() >= 10 && name.rfind("global", 0) == 0 &&
           name.compare(name.size() - 4, 4, ".dat") == 0;
}

// The "id" of the first top-level element named element, or with child, of that element's
// first child named child; "" when there is none.
std::string FindId(const std::string& filePath, const std::string& element,
                   const std::string& child) {
    XmlNode document;
    document.LoadFile(filePath);
    std::string name;
    XmlNode* top = nullptr;
    while (document.NextChild(name, top)) {
        if (!top->IsElement() || name != element) continue;
        std::string id;
        if (child.empty()) {
            id = top->GetAttribute("id");
        } else {
            std::string childName;
            XmlNode* inner = nullptr;
            while (top->NextChild(childName, inner)) {
                if (!inner->IsElement() || childName != child) continue;
                id = inner->GetAttribute("id");
                break;
            }
        }
        document.RewindChildren();
        // The first matching element settles the answer: if its id is empty, later elements of the
        // same name are not tried.
        return id;
    }
    return "";
}

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::FILE* file = OpenFileUtf8(path, "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    // fread returns 0 both at the end and on an error, so only ferror, asked before the file is
    // closed, tells a full read from a broken one.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// A loose mesh descriptor without its 32-bit count, as the game reads it.
bool ReadLooseMesh(const std::string& path, std::string& bytes) {
    SBinary buffer;
    if (!buffer.LoadFromFile(path, true)) return false;
    bytes.assign(reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize());
    return true;
}

}  // namespace

bool PackGameFolder(const std::string& gameFolder, const std::string& outFolder,
                    std::uint32_t packLimit, std::string& error) {
    const fs::path game = gameFolder;
    // Passing an error code makes the filesystem calls report failures through it instead of
    // throwing.
    std::error_code failure;
    if (!fs::is_directory(game / "assets", failure)) {
        error = gameFolder + " has no assets folder";
        return false;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(game / "assets", failure), end; !failure && it != end;
         it.increment(failure)) {
        // An entry whose kind cannot be read (a symbolic link that loops, say) fails the packing
        // rather than leaving a file out unnoticed.
        std::error_code entryFailure;
        // A separate error code keeps trouble with one entry apart from the state of the walk,
        // which the loop condition tests.
        const bool regular = it->is_regular_file(entryFailure);
        if (entryFailure) {
            error = "cannot read " + it->path().string();
            return false;
        }
        if (!regular) continue;
        fs::path relative = fs::relative(it->path(), game, entryFailure);
        if (entryFailure || relative.empty()) {
            error = "cannot read " + it->path().string();
            return false;
        }
        files.push_back(std::move(relative));
    }
    // The loop ends both when the tree is finished and when stepping fails; this tells the two
    // apart.
    if (failure) {
        error = "cannot list " + (game / "assets").string();
        return false;
    }
    // Directory order is unspecified, so sorting gives the same offsets and pack layout for the
    // same files.
    std::sort(files.begin(), files.end());

    TArchiveWriter writer(packLimit);
    for (const fs::path& relative : files) {
        if (IsArchiveFile(relative)) continue;
        const std::string extension = AsciiLower(relative.extension().string());
        if (extension == ".ogg" || extension == ".webm") continue;
        const std::string full = (game / relative).string();
        // The index name keeps its letter case, while folder is lowered only for the comparisons
        // below: assets/Clips/Intro.xml is stored as assets\Clips\Intro.xml but matches
        // "assets/clips".
        const std::string name = WithBackslashes(relative.generic_string());
        const std::string folder = AsciiLower(relative.parent_path().generic_string());
        const std::string fileName = relative.filename().string();
        std::string bytes;
        bool ok = true;
        if (extension == ".xml") {
            ok = writer.AddXmlFile(name, full);
            if (ok && folder == "assets/clips") {
                const std::string id = FindId(full, "Clip", "");
                // A document without an id is still in the XML blob; it is only missing from the
                // clip index.
                if (!id.empty()) writer.AddClip(id, "assets/clips/" + fileName);
            } else if (ok && folder == "assets/particles") {
                const std::string id = FindId(full, "Particles", "particle");
                if (!id.empty()) writer.AddParticle(id, "assets/particles/" + fileName);
            }
        } else if (extension == ".dyn") {
            ok = ReadLooseMesh(full, bytes);
            if (ok) writer.AddMesh(name, bytes);
        } else if (extension == ".png") {
            ok = ReadWhole(full, bytes);
            TVec2 size;
            if (std::FILE* file = OpenFileUtf8(full, "rb")) {
                size = ReadPngSize(file);
                std::fclose(file);
            }
            if (ok) writer.AddPng(name, bytes, static_cast<int>(size.x), static_cast<int>(size.y));
        } else {
            ok = ReadWhole(full, bytes);
            if (ok) writer.AddFile(name, bytes);
        }
        if (!ok) {
            error = "cannot read " + full;
            return false;
        }
    }
    // Reached only after every input has been read into memory, so a read failure leaves outFolder
    // untouched, and outFolder may be the assets folder itself. The error code is tested because
    // the return value is also false when the folder already exists.
    fs::create_directories(outFolder, failure);
    if (failure) {
        error = "cannot create " + outFolder;
        return false;
    }
    if (!writer.Write(outFolder)) {
        error = "cannot write the archives into " + outFolder;
        return false;
    }
    return true;
}
