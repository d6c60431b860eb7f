// Profile files: the typed records read from a stream, written back and read again; the second
// reading must give the same maps.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/binary.h"
#include "foundation/profile.h"
#include "foundation/profile_files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The maps' sizes are compared before the loops, which advance both iterators but test only the
// end of a's. Ordered maps make a pairwise walk enough: a differing key shows at the same
// position.
bool SameMaps(const TProfile& a, const TProfile& b) {
    if (a.ints != b.ints || a.strings != b.strings || a.floats.size() != b.floats.size() ||
        a.binaries.size() != b.binaries.size())
        return false;
    for (auto i = a.floats.begin(), j = b.floats.begin(); i != a.floats.end(); ++i, ++j) {
        // Floats are compared by their bytes, because a NaN read from the input is unequal to
        // itself and would count as a difference with !=.
        if (i->first != j->first || std::memcmp(&i->second, &j->second, sizeof(float)) != 0)
            return false;
    }
    for (auto i = a.binaries.begin(), j = b.binaries.begin(); i != a.binaries.end(); ++i, ++j) {
        if (i->first != j->first || i->second->GetSize() != j->second->GetSize()) return false;
        // Empty blocks of equal size already match, so memcmp is never given their data pointers.
        if (i->second->GetSize() > 0 &&
            std::memcmp(i->second->GetData(), j->second->GetData(), i->second->GetSize()) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = fuzz_support::StreamOf(data, size);
    if (file == nullptr) return 0;
    TProfile first("fuzz");
    ReadProfileRecords(file, first);
    std::fclose(file);

    const std::string records = ProfileRecords(first);
    std::FILE* again = fuzz_support::StreamOf(reinterpret_cast<const std::uint8_t*>(records.data()),
                                              records.size());
    if (again == nullptr) return 0;
    TProfile second("fuzz");
    ReadProfileRecords(again, second);
    std::fclose(again);
    // The trap turns a mismatch into a crash, which is what the fuzzer reports as a finding.
    if (!SameMaps(first, second)) __builtin_trap();
    return 0;
}
