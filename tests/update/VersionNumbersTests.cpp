/*
 * Checks, through two tables of cases, how a version text is read into numbers and how two version
 * texts are compared. Each row runs as a test of its own, handed over by GetParam(). The PrintTo
 * overloads sit in the namespace of the row types so that GoogleTest finds them and shows the
 * texts of a failing row.
 */
#include "update/VersionNumbers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
struct ParseCase
{
    const char* text;
    std::vector<int> numbers;
};

void PrintTo (const ParseCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class ParseVersion : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P (ParseVersion, ReadsTheNumbers)
{
    // The numbers are copied into a vector, so the check depends only on begin() and end() of what
    // parseVersion returns.
    const auto parsed = parseVersion (GetParam().text);
    EXPECT_EQ (std::vector<int> (parsed.begin(), parsed.end()), GetParam().numbers) << GetParam().text;
}

// A '-' or '+' ends the numbers, so "2.0-rc.1+b.5" gives 2, 0. Empty parts are dropped, as in
// "1..2", but a part without leading digits counts as 0, as in "1.x.3". A number too large for int
// stops at its maximum.
INSTANTIATE_TEST_SUITE_P (
    Table, ParseVersion,
    ::testing::Values (ParseCase{"1.5", {1, 5}}, ParseCase{"  1.10.3 \n", {1, 10, 3}}, ParseCase{"2.0-beta", {2, 0}},
                       ParseCase{"2.0+build7", {2, 0}}, ParseCase{"2.0+build-7", {2, 0}},
                       ParseCase{"2.0-rc.1+b.5", {2, 0}}, ParseCase{"v2.0", {0, 0}}, ParseCase{"1.6rc1", {1, 6}},
                       ParseCase{"", {0}}, ParseCase{"   ", {0}}, ParseCase{"-1.2", {0}}, ParseCase{"+", {0}},
                       ParseCase{"1..2", {1, 2}}, ParseCase{"1. .2.", {1, 2}}, ParseCase{" 1 . 7 ", {1, 7}},
                       ParseCase{"1.x.3", {1, 0, 3}}, ParseCase{"007.08", {7, 8}},
                       ParseCase{"99999999999999999999.1", {std::numeric_limits<int>::max(), 1}}));

struct NewerCase
{
    const char* a;
    const char* b;
    bool newer;
};

void PrintTo (const NewerCase& c, std::ostream* os)
{
    *os << '"' << c.a << "\" against \"" << c.b << '"';
}

class IsNewerVersion : public ::testing::TestWithParam<NewerCase>
{
};

TEST_P (IsNewerVersion, ComparesPartByPart)
{
    EXPECT_EQ (isNewerVersion (GetParam().a, GetParam().b), GetParam().newer)
        << GetParam().a << " against " << GetParam().b;
}

INSTANTIATE_TEST_SUITE_P (Table, IsNewerVersion,
                          ::testing::Values (NewerCase{"1.10", "1.9", true}, NewerCase{"1.9", "1.10", false},
                                             NewerCase{"1.5.0", "1.5", false}, NewerCase{"1.5", "1.5.0", false},
                                             NewerCase{"1.5.1", "1.5", true}, NewerCase{"1.5", "1.5", false},
                                             NewerCase{"1.4", "1.5", false}, NewerCase{"1.6", "1.5", true},
                                             NewerCase{"2.0-beta", "1.5", true}, NewerCase{"2.0+build7", "1.5", true},
                                             NewerCase{"v2.0", "1.5", false}, NewerCase{"1.6rc1", "1.5", true},
                                             NewerCase{"1.6rc1", "1.6", false}, NewerCase{"", "1.5", false},
                                             NewerCase{"1.5", "", true}, NewerCase{"", "", false},
                                             NewerCase{"2", "1.99.99", true}));
} // namespace
