// Writes the version walk fuzzer's seeds into the corpus folder: windres's
// block and a hand-cut one, each with key paths that reach their values.

#include "tests/windows/controls/version_blocks.h"

#include <fstream>
#include <string>

int main(int count, char** arguments)
{
    if (count < 2)
        return 1;
    using namespace windows_test;
    const block_t compiled = res_version_block(VELMOX_VERSION_RES);
    const block_t cut = version_node(u"VS_VERSION_INFO", {}, 0,
                                     {version_node(u"A", text_value(u"x"), 2),
                                      version_node(u"B", {}, 0, {version_node(u"C", text_value(u"yz"), 3)})});
    const std::vector<std::pair<std::string, const block_t*>> seeds = {
        {"\\", &compiled},
        {"\\StringFileInfo\\040904b0\\CompanyName", &compiled},
        {"\\VarFileInfo\\Translation", &compiled},
        {"\\B\\C", &cut},
    };
    for (size_t index = 0; index < seeds.size(); ++index) {
        const auto& [path, block] = seeds[index];
        std::ofstream out(std::string(arguments[1]) + "/seed" + std::to_string(index), std::ios::binary);
        out.put(char(path.size()));
        out.write(path.data(), std::streamsize(path.size()));
        out.write(reinterpret_cast<const char*>(block->data()), std::streamsize(block->size()));
    }
    return 0;
}
