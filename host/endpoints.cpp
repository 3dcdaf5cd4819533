/*
 * Joins host names fixed at build time with fixed paths into https addresses, and passes the mail
 * address through.
 */
#include "host/endpoints.h"

namespace {

zul::string_t<char> endpoint(const char* host, const char* path)
{
    zul::string_t<char> address;
    if (*host)
        address.format("https://%s%s", host, path);
    return address;
}

}

zul::string_t<char> feedback_endpoint() { return endpoint(VELMOX_FEEDBACK_HOST, "/velmox/feedback.php"); }
zul::string_t<char> version_endpoint() { return endpoint(VELMOX_VERSION_HOST, "/velmox/version.txt"); }
zul::string_t<char> documentation_endpoint() { return endpoint(VELMOX_VERSION_HOST, "/velmox/docs/v21"); }
zul::string_t<char> support_address() { return VELMOX_SUPPORT_EMAIL; }
