// Packs the "assets" folder of a game folder into the archive set that the game reads in packed
// mode (see media/archive_writer.h for what goes where).
//
//   pack_archive <game folder> [--out <folder>] [--pack-size <bytes>]
//
// The set is written into <game folder>/assets unless --out names another folder; a data pack
// holds at most 64 MiB unless --pack-size says otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/archive_writer.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: pack_archive <game folder> [--out <folder>] [--pack-size <bytes>]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string game = argv[1];
    std::string out = game + "/assets";
    unsigned long packSize = 64ul << 20;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        if (option == "--out") {
            out = argv[i + 1];
        } else if (option == "--pack-size") {
            char* end = nullptr;
            packSize = std::strtoul(argv[i + 1], &end, 10);
            if (end == argv[i + 1] || *end != '\0' || packSize == 0 || packSize > 0xFFFFFFFFul)
                return Usage();
        } else {
            return Usage();
        }
    }
    std::string error;
    if (!PackGameFolder(game, out, static_cast<std::uint32_t>(packSize), error)) {
        std::fprintf(stderr, "pack_archive: %s\n", error.c_str());
        return 1;
    }
    std::printf("pack_archive: archives written into %s\n", out.c_str());
    return 0;
}
