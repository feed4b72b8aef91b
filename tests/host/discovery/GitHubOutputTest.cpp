/*
 * Checks the decoding of the JSON that the gh tool prints for repositories, runs, issues and
 * project boards. The first test decodes good documents and compares their fields, including
 * optional ones that are null or missing. The second runs a table of bad documents through one
 * shared loop and compares the kind of error and the path to it. Together they fix the rule that a
 * document decodes completely or not at all.
 */
#include "host/discovery/GitHubOutput.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Output = GitHubOutput;
using Kind = codec::DecodingError::Kind;

TEST(GitHubOutput, DocumentsDecodeByTheirExactKeys) {
    // The keys "id" and "extra" belong to no field checked here, and they do not make the decoding
    // fail.
    auto repo = Output::decode<Output::GHRepo>(
        R"({"nameWithOwner":"acme/shop","owner":{"login":"acme","id":"X"},"extra":[1]})");
    ASSERT_TRUE(repo) << repo.error().describe();
    EXPECT_EQ(repo->nameWithOwner, "acme/shop");
    EXPECT_EQ(repo->owner.login, "acme");

    // The two runs differ in their optional keys: the first has a null conclusion and no branch,
    // the second has no url. A null and a missing key both end up as nullopt.
    auto runs = Output::decode<std::vector<Output::GHRun>>(R"([
        {"databaseId":9007199254740993,"displayTitle":"CI","status":"completed","conclusion":null,
         "createdAt":"2026-01-02T03:04:05Z","url":"https://example.test/run"},
        {"databaseId":-1,"displayTitle":"Nightly","status":"queued","conclusion":"success",
         "headBranch":"main","event":"push","createdAt":"x"}])");
    ASSERT_TRUE(runs) << runs.error().describe();
    ASSERT_EQ(runs->size(), 2u);
    // This is 2^53 + 1, the first whole number a double cannot hold. Read by way of a double it
    // would come out as 9007199254740992.
    EXPECT_EQ((*runs)[0].databaseId, 9007199254740993) << "64-bit integers stay exact";
    EXPECT_EQ((*runs)[0].conclusion, std::nullopt);
    EXPECT_EQ((*runs)[0].headBranch, std::nullopt);
    // Dates stay plain text at this stage. The second run's createdAt is just "x" and decodes as
    // well.
    EXPECT_EQ((*runs)[0].createdAt, "2026-01-02T03:04:05Z");
    EXPECT_EQ((*runs)[1].conclusion, "success");
    EXPECT_EQ((*runs)[1].event, "push");
    EXPECT_EQ((*runs)[1].url, std::nullopt);

    // An open issue has no closedAt and a closed one here no createdAt, so both dates have to be
    // optional. The label and assignee lists may be empty but not left out, as the error table
    // below shows.
    auto issues = Output::decode<std::vector<Output::GHIssue>>(R"([
        {"number":7,"title":"Open one","labels":[{"name":"bug","color":"d73a4a","id":"L"}],
         "assignees":[{"login":"kim","name":"Kim"}],"createdAt":"2026-01-01","url":"u","state":"OPEN"},
        {"number":8,"title":"Closed one","labels":[],"assignees":[],"closedAt":"2026-02-01","state":"CLOSED"}])");
    ASSERT_TRUE(issues) << issues.error().describe();
    const Output::GHIssue& open = (*issues)[0];
    ASSERT_EQ(open.labels.size(), 1u);
    EXPECT_EQ(open.labels[0].name, "bug");
    EXPECT_EQ(open.labels[0].color, "d73a4a");
    EXPECT_EQ(open.assignees.at(0).login, "kim");
    EXPECT_EQ(open.createdAt, "2026-01-01");
    EXPECT_EQ(open.closedAt, std::nullopt);
    const Output::GHIssue& closed = (*issues)[1];
    EXPECT_TRUE(closed.labels.empty());
    EXPECT_TRUE(closed.assignees.empty());
    EXPECT_EQ(closed.createdAt, std::nullopt);
    EXPECT_EQ(closed.closedAt, "2026-02-01");
    EXPECT_EQ(closed.url, std::nullopt);

    auto project = Output::decode<Output::GHProjectResponse>(
        R"({"items":[{"title":"Only a title"},{"title":"T","status":"Done","type":"Issue","id":"P"}],"totalCount":2})");
    ASSERT_TRUE(project) << project.error().describe();
    ASSERT_EQ(project->items.size(), 2u);
    EXPECT_EQ(project->items[0].status, std::nullopt);
    EXPECT_EQ(project->items[0].type, std::nullopt);
    EXPECT_EQ(project->items[1].status, "Done");
    EXPECT_EQ(project->items[1].type, "Issue");

    // The line feed after the JSON is accepted, and an empty list counts as a success, not as
    // missing output.
    auto emptyList = Output::decode<std::vector<Output::GHRun>>("[]\n");
    ASSERT_TRUE(emptyList);
    EXPECT_TRUE(emptyList->empty());
}

// Drops the decoded value and keeps only the error. That gives the decoders of all document types
// the same signature, so one table can hold pointers to them.
template <class Document>
std::expected<void, codec::DecodingError> decodeOnly(std::string_view output) {
    auto decoded = Output::decode<Document>(output);
    if (!decoded) return std::unexpected(decoded.error());
    return {};
}

// One bad element fails the whole document, with the path to what was wrong.
TEST(GitHubOutput, AnyBadValueFailsTheWholeDocument) {
    struct Case {
        const char* name;
        std::expected<void, codec::DecodingError> (*decode)(std::string_view);
        const char* json;
        Kind kind;
        // Steps from the top of the document joined by dots, with list positions counted from 0.
        // Empty means the top itself.
        const char* path;
    };
    const auto repo = &decodeOnly<Output::GHRepo>;
    const auto runs = &decodeOnly<std::vector<Output::GHRun>>;
    const auto issues = &decodeOnly<std::vector<Output::GHIssue>>;
    const auto project = &decodeOnly<Output::GHProjectResponse>;
    const char* goodRun = R"({"databaseId":1,"displayTitle":"a","status":"s","createdAt":"c"})";
    // The table keeps a bare pointer into this string, so it has to outlive the loop. The good run
    // comes first, which puts the bad one at position 1.
    const std::string runWithoutTitle =
        std::string("[") + goodRun + R"(,{"databaseId":2,"status":"s","createdAt":"c"}])";
    // A missing key is reported at the object that lacks it, a bad value at the value itself:
    // without "owner" the path is empty, while a null login gives "owner.login". Numbers split in
    // two: 1.5 is a TypeMismatch, but 18446744073709551615, a whole number too large for a signed
    // 64-bit field, is DataCorrupted. Text that is not JSON, or not UTF-8, is DataCorrupted with
    // an empty path.
    const Case cases[] = {
        {"not JSON", repo, "gh: not logged in", Kind::DataCorrupted, ""},
        {"empty output", repo, "", Kind::DataCorrupted, ""},
        {"not UTF-8", repo, "{\"nameWithOwner\":\"\xff\"}", Kind::DataCorrupted, ""},
        {"repo without owner", repo, R"({"nameWithOwner":"a/b"})", Kind::KeyNotFound, ""},
        {"owner login null", repo, R"({"nameWithOwner":"a/b","owner":{"login":null}})", Kind::ValueNotFound,
         "owner.login"},
        {"owner is text", repo, R"({"nameWithOwner":"a/b","owner":"a"})", Kind::TypeMismatch, "owner"},
        {"list where an object is expected", repo, "[]", Kind::TypeMismatch, ""},
        {"run without displayTitle", runs, runWithoutTitle.c_str(), Kind::KeyNotFound, "1"},
        {"run id as text", runs, R"([{"databaseId":"1","displayTitle":"a","status":"s","createdAt":"c"}])",
         Kind::TypeMismatch, "0.databaseId"},
        {"run id fractional", runs, R"([{"databaseId":1.5,"displayTitle":"a","status":"s","createdAt":"c"}])",
         Kind::TypeMismatch, "0.databaseId"},
        {"run id beyond 64 bits", runs,
         R"([{"databaseId":18446744073709551615,"displayTitle":"a","status":"s","createdAt":"c"}])",
         Kind::DataCorrupted, "0.databaseId"},
        {"run conclusion a number", runs,
         R"([{"databaseId":1,"displayTitle":"a","status":"s","createdAt":"c","conclusion":3}])", Kind::TypeMismatch,
         "0.conclusion"},
        {"object where the list is expected", runs, goodRun, Kind::TypeMismatch, ""},
        {"issue without labels", issues, R"([{"number":1,"title":"t","assignees":[],"state":"OPEN"}])",
         Kind::KeyNotFound, "0"},
        {"label without color", issues,
         R"([{"number":1,"title":"t","labels":[{"name":"bug"}],"assignees":[],"state":"OPEN"}])", Kind::KeyNotFound,
         "0.labels.0"},
        {"assignee as text", issues, R"([{"number":1,"title":"t","labels":[],"assignees":["kim"],"state":"OPEN"}])",
         Kind::TypeMismatch, "0.assignees.0"},
        {"project without items", project, R"({"totalCount":0})", Kind::KeyNotFound, ""},
        {"project item without title", project, R"({"items":[{"status":"Done"}]})", Kind::KeyNotFound, "items.0"},
    };
    for (const Case& testCase : cases) {
        auto result = testCase.decode(testCase.json);
        // Has to stop the test here, since reading error() from a result that succeeded is
        // undefined.
        ASSERT_FALSE(result) << testCase.name;
        EXPECT_EQ(result.error().kind, testCase.kind) << testCase.name << ": " << result.error().describe();
        EXPECT_EQ(result.error().pathText(), testCase.path) << testCase.name;
    }
}

}  // namespace
}  // namespace corvane
