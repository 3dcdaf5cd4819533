// Writes the NE loader fuzzer's seeds: the kit's sample modules.

#include "tests/lib/fuzz_seed.h"
#include "tests/windows/ne_kit/samples.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    for (const auto& [name, module] : ne_kit::sample_programs()) {
        const std::vector<uint8_t> bytes = module.build();
        if (!fuzz_seed::write(argv[1], name, bytes.data(), bytes.size()))
            return 1;
    }
    return 0;
}
