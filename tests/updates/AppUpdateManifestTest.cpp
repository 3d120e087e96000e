// Reading the update manifest: all five keys as text and a download address
// the desktop may open, or nothing at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updates/AppUpdateManifest.h"
#include "updates/WebAddress.h"

namespace tavlo {
namespace {

using nlohmann::json;

json validDocument() {
    return {{"version", "1.3"},
            {"build", "40"},
            {"minimum_macos", "13.0"},
            {"download_url", "https://tavlo.app/download"},
            {"release_notes", "Faster start.\nFewer clicks."}};
}

TEST(AppUpdateManifest, DecodesAllFiveKeysAndIgnoresOthers) {
    json document = validDocument();
    document["channel"] = "stable";
    document["sha256"] = json::array({1, 2});
    EXPECT_EQ(decodeAppUpdateManifest(document.dump()),
              (AppUpdateManifest{"1.3", "40", "13.0", "https://tavlo.app/download", "Faster start.\nFewer clicks."}));
}

TEST(AppUpdateManifest, EmptyTextsAreStillTexts) {
    json document = validDocument();
    document["version"] = "";
    document["build"] = "";
    document["release_notes"] = "";
    const auto manifest = decodeAppUpdateManifest(document.dump());
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->version, "");
}

TEST(AppUpdateManifest, AMissingKeyOrAValueOfAnotherTypeIsNoManifest) {
    for (const char* key : {"version", "build", "minimum_macos", "download_url", "release_notes"}) {
        SCOPED_TRACE(key);
        json missing = validDocument();
        missing.erase(key);
        EXPECT_FALSE(decodeAppUpdateManifest(missing.dump()));
        for (const json& wrong : {json(13), json(1.3), json(nullptr), json(true), json::array({"1.3"}),
                                  json::object({{"text", "1.3"}})}) {
            json document = validDocument();
            document[key] = wrong;
            EXPECT_FALSE(decodeAppUpdateManifest(document.dump())) << document.dump();
        }
    }
}

TEST(AppUpdateManifest, ADocumentThatIsNotAJsonObjectIsNoManifest) {
    const std::string whole = validDocument().dump();
    for (const std::string& body : {std::string(), std::string("  "), std::string("null"), std::string("[]"),
                                    "[" + whole + "]", std::string("\"1.3\""), std::string("<html></html>"),
                                    whole.substr(0, whole.size() - 1), whole + "}", std::string("\xEF\xBB\xBF") + "x"})
        EXPECT_FALSE(decodeAppUpdateManifest(body)) << body;
}

// A manifest server's reply is untrusted: nesting beyond the bound is refused
// before it is walked, however deep (a million levels would exhaust the stack).
TEST(AppUpdateManifest, ADocumentNestedTooDeeplyIsNoManifest) {
    for (const std::size_t depth : {std::size_t{150}, std::size_t{1'000'000}}) {
        std::string body = validDocument().dump();
        body.pop_back();
        body += ", \"extra\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
        EXPECT_FALSE(decodeAppUpdateManifest(body)) << depth;
    }
}

TEST(AppUpdateManifest, ADownloadAddressThatIsNoWebAddressIsNoManifest) {
    json document = validDocument();
    document["download_url"] = "file:///etc/passwd";
    EXPECT_FALSE(decodeAppUpdateManifest(document.dump()));
    document["download_url"] = "https://tavlo.app/download";
    EXPECT_TRUE(decodeAppUpdateManifest(document.dump()));
}

TEST(WebAddress, AcceptsAbsoluteHttpAndHttpsAddressesWithAHost) {
    const std::vector<std::string> accepted = {
        "https://tavlo.app",
        "https://tavlo.app/",
        "https://tavlo.app/download",
        "http://tavlo.app/download",
        "HTTPS://Tavlo.App/Download",
        "https://tavlo.app:8443/download?version=1.3&os=linux#notes",
        "https://tavlo.app/releases/Tavlo%201.3.tar.gz",
        "https://127.0.0.1:8080/",
        "https://[::1]:8080/updates",
        "https://[2001:db8::1]/",
        "https://tavlo-updates.github.io/download/",
        "https://example.com/a/b;c=d/~user/(x)!$'*+,",
        "https://example.com?only=query",
        "https://example.com#only-fragment",
    };
    for (const auto& text : accepted) EXPECT_TRUE(isWebAddress(text)) << text;
}

TEST(WebAddress, RefusesRelativeAddressesOtherSchemesAndStrayCharacters) {
    const std::vector<std::string> refused = {
        "",
        "tavlo.app/download",
        "/download",
        "//tavlo.app/download",
        "https:",
        "https://",
        "https:///download",
        "https:tavlo.app",
        "https:/tavlo.app",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "mailto:hello@tavlo.app",
        "ftp://tavlo.app/download",
        "ssh://tavlo.app",
        "https://tavlo.app@evil.example/",
        "https://user:secret@tavlo.app/",
        "https://tavlo.app:/",
        "https://tavlo.app:http/",
        "https://tavlo.app:65536/",
        "https://tavlo.app:123456/",
        "https://tavlo app/",
        "https://tavlo.app/down load",
        " https://tavlo.app/",
        "https://tavlo.app/\n",
        "https://tavlo.app/\t",
        "https://tavlo.app/%",
        "https://tavlo.app/%2",
        "https://tavlo.app/%zz",
        "https://tavlo.app/<script>",
        "https://tavlo.app/\"x\"",
        "https://tavlo.app/a{b}",
        "https://tavlo.app/a|b",
        "https://tavlo.app/a\\b",
        "https://tavlo.app/a^b",
        "https://tavlo.app/a`b",
        "https://tavlo.app/#a#b",
        "https://tavlo.app/[x]",
        "https://[::1/",
        "https://[]/",
        "https://[zz::1]/",
        "https://tävlo.app/",
        "https://tavlo.app/d\xC3\xA9j\xC3\xA0",
        std::string("https://tavlo.app/\0x", 20),
    };
    for (const auto& text : refused) EXPECT_FALSE(isWebAddress(text)) << text;
}

}  // namespace
}  // namespace tavlo
