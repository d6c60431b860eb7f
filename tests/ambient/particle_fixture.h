// Helpers of the scene particle tests: emission map files written in a fresh working folder,
// XML elements read from text, and systems loaded from a MODEL element.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ambient/particle_system.h"
#include "animation/animator.h"
#include "tests/support/game_folder_test.h"
#include "foundation/xml_node.h"
#include "platform/win32_files.h"
#include "tests/support/test_environment.h"

namespace particle_test {

// A map file: byte count, the six header words, then the cell bytes.
inline std::string MapFile(int x0, int x1, int y0, int y1, int w, int h, const std::string& cells) {
    std::string body;
    for (int v : {x0, x1, y0, y1, w, h}) {
        body.push_back(static_cast<char>(v & 0xFF));
        body.push_back(static_cast<char>((v >> 8) & 0xFF));
    }
    body += cells;
    std::string file;
    const std::uint32_t n = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    return file + body;
}

// Direction cells: (cx, cy) pairs as signed 16-bit words.
inline std::string DirCells(const std::vector<std::pair<int, int>>& cells) {
    std::string out;
    for (auto [cx, cy] : cells)
        for (int v : {cx, cy}) {
            out.push_back(static_cast<char>(v & 0xFF));
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
        }
    return out;
}

// A test in a fresh working folder of its own.
class InFolder : public testing_support::GameFolderTest {
protected:
    // The first top-level element of the XML text (kept until the next call).
    TXmlNode& Element(const std::string& xml) {
        const std::string name = "assets/element" + std::to_string(++documents_) + ".xml";
        Write(name, xml);
        document_ = std::make_unique<TXmlNode>();
        document_->Load(name);
        TXmlNode* child = nullptr;
        EXPECT_TRUE(document_->NextChild(child));
        return *child;
    }
    // A system of the animator loaded from a MODEL element.
    CParticleSystem* LoadSystem(const std::string& xml) {
        auto* system = animator_.AddModel(std::make_unique<CParticleSystem>(&animator_, "ps"));
        system->LoadXml(Element(xml));
        return system;
    }

    std::unique_ptr<TXmlNode> document_;
    int documents_ = 0;
    CAnimator animator_;
};

}  // namespace particle_test
