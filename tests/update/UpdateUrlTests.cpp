/*
 * Two tables of cases, each row run as a test of its own. The first lists which addresses
 * isOpenableUpdateUrl accepts; the second gives a configured service, the address just asked and a
 * Location value, and expects from getFollowableRedirect either the full address to go to or
 * nothing. A rule changed in either function should show up as a changed row here.
 */
#include "update/UpdateUrl.h"

#include <gtest/gtest.h>

namespace
{
struct UrlCase
{
    const char* url;
    bool openable;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of UrlCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo (const UrlCase& c, std::ostream* os)
{
    *os << '"' << c.url << '"';
}

class OpenableUpdateUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P (OpenableUpdateUrl, OnlyPlainWebAddresses)
{
    // The table holds a UTF-8 row with bytes above 127, which the plain const char* constructor of
    // juce::String does not accept.
    EXPECT_EQ (isOpenableUpdateUrl (juce::String::fromUTF8 (GetParam().url)), GetParam().openable) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P (
    Table, OpenableUpdateUrl,
    ::testing::Values (UrlCase{"https://kelvane.com/trevanta", true},
                       UrlCase{"http://127.0.0.1:8080/a/b?c=d&e=f#g", true}, UrlCase{"HTTPS://KELVANE.COM", true},
                       UrlCase{"https://kelvane.com/download/trevanta%201.6.zip", true},
                       UrlCase{"https://user@kelvane.com/~a/(b)/c;d=e,f+g*h!i'j", true},
                       UrlCase{"https://[::1]:8443/", true}, UrlCase{"", false}, UrlCase{"kelvane.com", false},
                       UrlCase{"//kelvane.com/trevanta", false}, UrlCase{"ftp://kelvane.com/trevanta", false},
                       UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                       UrlCase{"mailto:support@kelvane.com", false}, UrlCase{"https:kelvane.com", false},
                       UrlCase{"https://", false}, UrlCase{"https:///trevanta", false}, UrlCase{"https://?q", false},
                       UrlCase{" https://kelvane.com", false}, UrlCase{"https://kelvane.com/a b", false},
                       UrlCase{"https://kelvane.com/\n", false}, UrlCase{"https://kelvane.com/$(touch /tmp/x)", false},
                       UrlCase{"https://kelvane.com/`id`", false}, UrlCase{"https://kelvane.com/\";id;\"", false},
                       UrlCase{"https://kelvane.com/\\", false}, UrlCase{"https://kelvane.com/<b>", false},
                       UrlCase{"https://kelvane.com/\xc3\xbc", false}));

struct RedirectCase
{
    const char* configured;
    // The address that sent the redirect. It can differ from the configured one, and a relative
    // location is resolved against it.
    const char* current;
    const char* location;
    // The exact text expected, including the letter case and port of an absolute location.
    const char* followed; // nullptr: not followed
};

void PrintTo (const RedirectCase& c, std::ostream* os)
{
    *os << c.current << " -> \"" << c.location << '"';
}

class FollowableRedirect : public ::testing::TestWithParam<RedirectCase>
{
};

TEST_P (FollowableRedirect, OnlyHttpsOrTheConfiguredSchemeOnTheSameHost)
{
    const auto& c = GetParam();
    const auto followed = getFollowableRedirect (c.configured, c.current, c.location);
    // Both sides become text, so a refused redirect can be compared with a null entry and a
    // failure shows the address.
    EXPECT_EQ (followed.value_or ("(not followed)"), c.followed != nullptr ? c.followed : "(not followed)");
}

constexpr auto service = "https://kelvane.com";
constexpr auto asked = "https://kelvane.com/wp-json/kvl/v1/version-check/Trevanta";
constexpr auto local = "http://127.0.0.1:8080";
constexpr auto askedLocally = "http://127.0.0.1:8080/wp-json/kvl/v1/version-check/Trevanta";

INSTANTIATE_TEST_SUITE_P (
    Table, FollowableRedirect,
    ::testing::Values (RedirectCase { service, asked, "https://kelvane.com/v2/check", "https://kelvane.com/v2/check" },
                       RedirectCase { service, asked, "HTTPS://Kelvane.COM:443/check",
                                      "HTTPS://Kelvane.COM:443/check" },
                       RedirectCase { service, asked, "/v2/check?x=1", "https://kelvane.com/v2/check?x=1" },
                       RedirectCase { service, asked, "//kelvane.com/b", "https://kelvane.com/b" },
                       RedirectCase { local, askedLocally, "/hop/1", "http://127.0.0.1:8080/hop/1" },
                       RedirectCase { local, askedLocally, "https://127.0.0.1/check", "https://127.0.0.1/check" },
                       // Another port of the same host.
                       RedirectCase { service, asked, "https://kelvane.com:8443/check", nullptr },
                       RedirectCase { service, "https://kelvane.com:8443/a", "/b", nullptr },
                       RedirectCase { local, askedLocally, "http://127.0.0.1:9090/check", nullptr },
                       RedirectCase { local, askedLocally, "http://127.0.0.1/check", nullptr },
                       RedirectCase { local, askedLocally, "https://127.0.0.1:8080/check", nullptr },
                       RedirectCase { service, asked, "https://kelvane.com:/check", "https://kelvane.com:/check" },
                       RedirectCase { service, asked, "https://kelvane.com:44x/check", nullptr },
                       // Another scheme, a downgrade, another host.
                       RedirectCase { service, asked, "http://kelvane.com/check", nullptr },
                       RedirectCase { service, asked, "//evil.example/check", nullptr },
                       RedirectCase { service, "http://kelvane.com/a", "/b", nullptr },
                       RedirectCase { service, asked, "ftp://kelvane.com/check", nullptr },
                       RedirectCase { local, askedLocally, "ftp://127.0.0.1:8080/check", nullptr },
                       RedirectCase { service, asked, "file:///etc/passwd", nullptr },
                       RedirectCase { service, asked, "https://evil.example/check", nullptr },
                       RedirectCase { service, asked, "https://kelvane.com.evil.example/", nullptr },
                       RedirectCase { service, asked, "https://kelvane.com@evil.example/", nullptr },
                       RedirectCase { service, asked, "https://evil.example#@kelvane.com", nullptr },
                       RedirectCase { local, askedLocally, "http://127.1:8080/check", nullptr },
                       RedirectCase { local, askedLocally, "http://localhost:8080/check", nullptr },
                       // What cannot be resolved or opened.
                       RedirectCase { service, asked, "check", nullptr }, RedirectCase { service, asked, "", nullptr },
                       RedirectCase { service, asked, "javascript:alert(1)", nullptr },
                       RedirectCase { service, asked, "https://kelvane.com/$(id)", nullptr }));
} // namespace
