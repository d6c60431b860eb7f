// SBinary: the typed readers over borrowed bytes, in an order the input picks, and a file load
// with its size prefix.
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/binary.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::EnterWorkingFolder("binary");
    std::vector<std::uint8_t> bytes(data, data + size);
    SBinary buffer;
    buffer.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Each step's reader is picked by the byte the cursor is on.
    for (int step = 0; step < 4096 && !buffer.IsAtEnd(); ++step) {
        switch (buffer.ReadByte() % 5) {
            case 0: buffer.ReadWord(); break;
            case 1: buffer.ReadInt(); break;
            case 2: buffer.ReadFloat(); break;
            case 3: buffer.ReadString(); break;
            default: buffer.ReadByte(); break;
        }
    }
    buffer.Rewind();
    std::uint8_t* copy = nullptr;
    buffer.CopyTo(copy);
    std::free(copy);

    SBinary owned;
    owned.Write(data, static_cast<std::uint32_t>(size));
    owned.Descramble();
    owned.Scramble();
    if (size > 0 && std::memcmp(owned.GetData(), data, size) != 0) __builtin_trap();

    fuzz_support::WriteFile("input.bin", std::string(reinterpret_cast<const char*>(data), size));
    SBinary loaded;
    if (loaded.LoadFromFile("input.bin", true)) {
        while (!loaded.IsAtEnd()) loaded.ReadString();
    }
    return 0;
}
