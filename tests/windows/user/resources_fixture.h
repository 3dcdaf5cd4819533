#pragma once

// The user fixture with resources.exe loaded from D: and its module handle
// as `instance`.

#include "tests/windows/user/user_fixture.h"

#include "windows/core/module.h"

namespace windows_test {

class resources_fixture_t : public user_fixture_t {
protected:
    resources_fixture_t() { drives.mount("D:", VELMOX_USER_PROGRAMS, "", 0, false); }

    void SetUp() override
    {
        user_fixture_t::SetUp();
        if (IsSkipped())
            return;
        windows::module_t* module = process().pe_load(dospath_t("D:\\RESOURCES.EXE"), 0);
        ASSERT_NE(module, nullptr);
        instance = module->base();
    }

    uint32_t instance = 0;
};

} // namespace windows_test
