#include "update/UpdateUrl.h"

#include <gtest/gtest.h>

namespace
{
struct UrlCase
{
    const char* url;
    bool openable;
};

void PrintTo (const UrlCase& c, std::ostream* os)
{
    *os << '"' << c.url << '"';
}

class OpenableUpdateUrl : public ::testing::TestWithParam<UrlCase>
{
};

TEST_P (OpenableUpdateUrl, OnlyPlainWebAddresses)
{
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

} // namespace
