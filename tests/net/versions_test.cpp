/*
 * Checks version parsing and comparison, the search for the newest archive name in a page, and the
 * resolving of a reference against a base URL. The functions are called directly on literal
 * strings, so no network is involved. Most tests walk a table of inputs and exact results; the
 * trace names the failing row, and the non-fatal checks let the remaining rows run. The last test
 * ties the parts together by resolving archive names of the form the search returns against
 * download page addresses.
 */
#include "net/versions.h"

#include <gtest/gtest.h>

#include <limits>

#include "net/url.h"

namespace tollvane {
namespace {

// Malformed text still gives a result with at least one number. Blanks and leading v's of either
// case are dropped, a part stops at its first non-digit, and a part without digits counts as 0: "
// v1.7rc2 " gives {1, 7} and "1..2" gives {1, 0, 2}.
TEST(Versions, ParseVersion) {
    // A number too large for 64 bits stays at this maximum instead of wrapping round to a small
    // one, which would make a huge version look old.
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* text;
        std::vector<std::uint64_t> version;
    } cases[] = {
        {"1.6.3", {1, 6, 3}},
        {" v1.7rc2 ", {1, 7}},
        {"vV2", {2}},
        {"", {0}},
        {"  ", {0}},
        {"v", {0}},
        {"abc", {0}},
        {"1..2", {1, 0, 2}},
        {"1.x.3", {1, 0, 3}},
        {"1.", {1, 0}},
        {"01.002", {1, 2}},
        {"18446744073709551615.1", {MAX, 1}},
        {"99999999999999999999999.1", {MAX, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_version(c.text), c.version);
    }
}

TEST(Versions, VersionNewer) {
    const struct {
        const char* a;
        const char* b;
        bool newer;
    } cases[] = {
        {"1.10.0", "1.6.3", true},  // numbers, not text
        {"1.6.3", "1.10.0", false}, {"1.6", "1.6.0", false},  {"1.6.0", "1.6", false},
        {"1.7", "1.6.9", true},     {"1.7rc2", "1.7", false}, {"v2", "1.99.99", true},
        {"1.6.0.1", "1.6", true},   {"", "0", false},         {"1.6.3", "1.6.3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(version_newer(c.a, c.b), c.newer);
    }
}

// A version needs at least two numbers, so "Tollvane-v2.zip" is no match, and without a match both
// fields are empty. Letter case is ignored in the search, but the file name comes back as the page
// spells it and without a directory such as /dl/.
TEST(Versions, LatestZipIn) {
    const struct {
        std::string page;
        const char* version;
        const char* file_name;
    } cases[] = {
        {R"(<a href="Tollvane-v1.6.3.zip">old</a> <a href="/dl/tollvane-v1.10.0.ZIP">new</a>)", "1.10.0",
         "tollvane-v1.10.0.ZIP"},
        {"Tollvane-v1.6.3.zip", "1.6.3", "Tollvane-v1.6.3.zip"},
        {"Tollvane-v2.zip", "", ""},
        {"", "", ""},
        // The largest version wins, the first of equals.
        {"Tollvane-v1.9.zip Tollvane-v1.10.zip Tollvane-v1.2.zip", "1.10", "Tollvane-v1.10.zip"},
        {"TOLLVANE-V1.7.zip Tollvane-v1.7.0.zip", "1.7", "TOLLVANE-V1.7.zip"},
        // The pattern is searched, not anchored at word edges.
        {"xTollvane-v1.2.3.zipper", "1.2.3", "Tollvane-v1.2.3.zip"},
        {"Tollvane-vTollvane-v1.2.zip", "1.2", "Tollvane-v1.2.zip"},
        {"Tollvane-v1..2.zip Tollvane-v1.2..zip Tollvane-v1.2.3 Tollvane-v.1.2.zip Tollvane-v1.2.zi", "", ""},
        {"Tollvane-v1.2.3.4zip Tollvane-v1.2.3.zip", "1.2.3", "Tollvane-v1.2.3.zip"},
        {"Tollvane-v1.2.zip.zip", "1.2", "Tollvane-v1.2.zip"},
        {"Tollvane-v1.2.", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const ZipMatch m = latest_zip_in(c.page);
        EXPECT_EQ(m.version, c.version);
        EXPECT_EQ(m.file_name, c.file_name);
    }
}

TEST(Versions, LatestZipInLargePage) {
    // A 2 MB page full of near misses, with the one real name at the very end.
    std::string page;
    while (page.size() < 2000000) page += "Tollvane-v1.2 tollvane tTtT Tollvane-v9..zip ";
    page += "Tollvane-v3.4.5.zip";
    const ZipMatch m = latest_zip_in(page);
    EXPECT_EQ(m.version, "3.4.5");
    EXPECT_EQ(m.file_name, "Tollvane-v3.4.5.zip");
}

// The base ends in the segment "d;p" and a query. A relative path replaces that segment and drops
// the query, surplus ".." steps stop at the root, and dots after "?" or "#" are left alone. A
// reference with a scheme stands by itself, even "http:g" with the base's own scheme.
TEST(ResolveUrl, StandardExamples) {
    // The URI standard's own resolution examples, normal and abnormal.
    const char* base = "http://a/b/c/d;p?q";
    const struct {
        const char* reference;
        const char* target;
    } cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"http:g", "http:g"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(resolve_url(base, c.reference), c.target);
    }
}

// A base without a path gets the missing slash, so the first two bases give the same address. In
// the third, the name replaces index.html and its query, while the port and /dl/ stay.
TEST(ResolveUrl, ArchiveNamesOnTheDownloadPage) {
    EXPECT_EQ(resolve_url("https://relay.tollvane.example/", "Tollvane-v1.7.0.zip"),
              "https://relay.tollvane.example/Tollvane-v1.7.0.zip");
    EXPECT_EQ(resolve_url("https://relay.tollvane.example", "Tollvane-v1.7.0.zip"),
              "https://relay.tollvane.example/Tollvane-v1.7.0.zip");
    EXPECT_EQ(resolve_url("https://h.example:8443/dl/index.html?x=1", "Tollvane-v2.0.zip"),
              "https://h.example:8443/dl/Tollvane-v2.0.zip");
}

}  // namespace
}  // namespace tollvane
