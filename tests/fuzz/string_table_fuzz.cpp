// The string table: "assets/strings.xml" from the input, loaded, then looked up (the ids of
// the table and redirections through "#").
#include <cstdint>
#include <string>

#include "foundation/string_table.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("string_table");
    fuzz_support::WriteFile("assets/strings.xml",
                            std::string(reinterpret_cast<const char*>(data), size));
    ClearNativePathCache();
    TStringTable table;
    table.Load();
    for (const char* id : {"id1", "", "play_caption", "alias", "#"}) table.GetString(id);
    return 0;
}
