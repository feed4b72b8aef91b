// The decks of the deck guide (docs/DECK.md) are decks the host loads: every YAML example in it
// decodes and passes the load checks, and the discovery blocks decode with their providers, so
// the guide cannot drift from the code.

#include "core/model/DiscoveryConfig.h"
#include "core/yaml/Parser.h"
#include "host/config/ConfigLoadValidator.h"
#include "host/external/SecretResolver.h"

#include <gtest/gtest.h>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

namespace corvane {
namespace {

// Capture group 1 is the text between the fences, so the fences never reach the decoder. A guide
// that cannot be opened gives an empty list, which the caller's size assertion turns into a
// failure.
std::vector<std::string> guideDecks() {
    QFile guide(QStringLiteral(CORVANE_FIXTURES_DIR "/../../docs/DECK.md"));
    if (!guide.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(guide.readAll());
    // The lazy quantifier ends each match at the nearest closing fence; a greedy one would swallow
    // everything up to the last fence as one deck. The option lets the dot cross line breaks,
    // which a block of several lines needs.
    static const QRegularExpression block(QStringLiteral("```yaml\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    std::vector<std::string> decks;
    for (const QRegularExpressionMatch& match : block.globalMatch(text))
        decks.push_back(match.captured(1).toStdString());
    return decks;
}

TEST(DeckGuideTest, EveryExampleDeckLoads) {
    const std::vector<std::string> decks = guideDecks();
    // This stops the test at once, since the loop below checks nothing when the list is empty.
    ASSERT_GE(decks.size(), 7u) << "the guide's examples were not found";
    const SecretResolver secrets;
    const ConfigLoadValidator validator{secrets};
    int withDiscovery = 0;
    for (const std::string& deck : decks) {
        const auto decoded = validator.decode(deck);
        ASSERT_TRUE(decoded) << decoded.error().errorDescription() << "\n" << deck;
        const auto checked = validator.validate(*decoded);
        EXPECT_TRUE(checked) << (checked ? "" : checked.error().errorDescription()) << "\n" << deck;

        const auto document = yaml::parse(deck);
        ASSERT_TRUE(document);
        const auto discovery = DiscoveryConfig::decodeFromDeck((*document)->root());
        ASSERT_TRUE(discovery) << discovery.error().describe();
        // The outer result was asserted above; the inner value is empty for a deck that configures
        // no discovery, and such a deck has no providers to check.
        if (!*discovery) continue;
        ++withDiscovery;
        for (const ProviderConfig& provider : (*discovery)->providers) {
            EXPECT_TRUE(provider.targetPage) << provider.type;
            const auto& pages = decoded->pages;
            EXPECT_TRUE(std::ranges::any_of(std::as_const(pages),
                                            [&](const ConfigPage& page) { return page.id == *provider.targetPage; }))
                << provider.type << " fills a page the deck lacks";
        }
    }
    // Exactly one example deck may configure discovery, so adding or removing such an example
    // means changing this number too.
    EXPECT_EQ(withDiscovery, 1);
}

}  // namespace
}  // namespace corvane
