/*
 * Checks that the exception classes carry their message unchanged or formatted, and that handlers
 * can tell them apart or catch them together. Messages are read back through what(), also by way
 * of std::exception.
 */
#include "lib/exception.h"

#include <gtest/gtest.h>

#include <string>

class filesys_like_error_t : public zul::string_exception_t {
public:
    using string_exception_t::string_exception_t;
};

TEST(exception, plain_text_is_never_a_format)
{
    // A lone argument is copied as it is; only a call with further arguments treats the text as a
    // format.
    EXPECT_STREQ(zul::string_exception_t("100% sure: %d %s %n").what(), "100% sure: %d %s %n");
    EXPECT_STREQ(zul::file_error_t(std::string("%s")).what(), "%s");
    EXPECT_STREQ(zul::safe_buffer_error_t("Out of bounds reading size %d from offset %d/%d", 4, 7, 8).what(),
                 "Out of bounds reading size 4 from offset 7/8");
    // 5000 characters show that a formatted message is not cut at some modest buffer size.
    std::string long_name(5000, 'n');
    EXPECT_EQ(std::string(zul::file_error_t("File '%s' not found", long_name.c_str()).what()),
              "File '" + long_name + "' not found");
}

TEST(exception, caught_by_class)
{
    // Handlers are tried in order, so parse_error_t is asked for before the family. Catching by
    // reference keeps the thrown object whole.
    auto kind = [](auto&& raise) -> std::string {
        try {
            raise();
        } catch (const zul::parse_error_t&) {
            return "parse";
        } catch (const zul::string_exception_t& error) {
            return std::string("family:") + error.what();
        } catch (...) {
            return "other";
        }
        return "none";
    };
    EXPECT_EQ(kind([] { throw zul::file_error_t("f"); }), "family:f");
    EXPECT_EQ(kind([] { throw zul::safe_buffer_error_t("b"); }), "family:b");
    EXPECT_EQ(kind([] { throw zul::streamer_error_t("s"); }), "family:s");
    EXPECT_EQ(kind([] { throw filesys_like_error_t("%d", 3); }), "family:3");
    EXPECT_EQ(kind([] { throw zul::string_exception_t("base"); }), "family:base");
    try {
        throw zul::file_error_t("missing");
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "missing");
    }
}
