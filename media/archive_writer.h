// TArchiveWriter: builds the packed archive set that the resource manager reads, so that the
// packing tool and the tests write exactly what the game reads back.
//
// Written into one folder (the game's "assets" folder):
//   globalxml.dat   every XML document as a binary XML record, back to back   (scrambled)
//   globaldyn.dat   every mesh descriptor's bytes, back to back               (scrambled)
//   global.dat      the index: a binary XML record whose root has one child per file, with
//                   "name", "entry" (offset in its blob or in the packs) and "len"; "PNG"
//                   children also carry "w" and "h"                            (scrambled)
//   global1.dat ... the data packs: the other files' bytes, back to back; a file never
//                   straddles two packs
//   cmap.dat        the clip index: "Clip" children with "id" and "filepath"   (scrambled)
//   pmap.dat        the particle index: "particle" children, the same way      (scrambled)
// An empty blob is written as an empty file, unscrambled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TArchiveWriter {
public:
    // A new pack is started when the next file would make the current one larger than
    // packLimit bytes (a larger file gets a pack of its own).
    explicit TArchiveWriter(std::uint32_t packLimit = 64u << 20);

    // Index names use "\" separators, e.g. "assets\quests\menu\menu.xml".
    // A finished binary XML record (TXmlNode::GetDataSize bytes).
    void AddXmlRecord(const std::string& name, const std::string& record);
    // A text XML document, converted into a record whose root is "file"; false when the file
    // does not open.
    bool AddXmlFile(const std::string& name, const std::string& filePath);
    // The bytes of a mesh descriptor (without the 32-bit count of the loose file).
    void AddMesh(const std::string& name, const std::string& bytes);
    // A file of the data packs.
    void AddFile(const std::string& name, const std::string& bytes);
    // A PNG image of the data packs, with its size in the index.
    void AddPng(const std::string& name, const std::string& bytes, int width, int height);
    void AddClip(const std::string& id, const std::string& path);
    void AddParticle(const std::string& id, const std::string& path);

    // Writes the whole set into folder (which must exist); false when a file cannot be written.
    bool Write(const std::string& folder) const;

    std::size_t GetPackCount() const { return packs_.size(); }

private:
    struct SEntry {
        std::string element;
        std::string name;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        int width = 0;
        int height = 0;
    };

    void AddToPacks(const std::string& element, const std::string& name, const std::string& bytes,
                    int width, int height);

    std::uint32_t packLimit_;
    std::string xmlBlob_;
    std::string meshBlob_;
    std::vector<std::string> packs_;
    std::uint32_t packedBytes_ = 0;  // in every pack before the last
    std::vector<SEntry> entries_;
    std::vector<std::pair<std::string, std::string>> clips_;
    std::vector<std::pair<std::string, std::string>> particles_;
};

// Packs every file under gameFolder/assets into the set written into outFolder (created when
// missing): ".xml" documents into the XML blob, ".dyn" descriptors into the mesh blob, ".png"
// images with their sizes and every other file into the data packs; sounds (".ogg") and films
// (".webm") are left out, as the game always reads them loose, and so are the archive files
// themselves. Index names are the paths below gameFolder with "\" separators, in sorted order.
// The clip index takes the "id" of the first top-level "Clip" element of each document directly
// in assets/clips, the particle index that of the first "particle" child of the first top-level
// "Particles" element of each document directly in assets/particles, each with the path
// "assets/clips/" (or "assets/particles/") and the file name. False, with a message in error,
// when a file cannot be read or written.
bool PackGameFolder(const std::string& gameFolder, const std::string& outFolder,
                    std::uint32_t packLimit, std::string& error);
