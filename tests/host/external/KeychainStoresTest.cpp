#include "host/external/KeychainHelper.h"
#include "host/external/SecretsStore.h"
#include "tests/host/support/LogCapture.h"
#include "tests/host/support/simulated/SimulatedSecretStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

using host_test::LogCapture;
using Operation = SimulatedSecretStore::Operation;

const SecretStoreFailure keyringFailure{5, "keyring unavailable"};

bool logged(const LogCapture& log, const std::string& value) { return log.contains(QString::fromStdString(value)); }

TEST(KeychainHelperTest, SavesLoadsAndReplacesUnderTheHostsService) {
    SimulatedSecretStore store;
    KeychainHelper keychain(store);
    LogCapture log;
    EXPECT_EQ(keychain.load("savedPairingCode"), std::nullopt);
    EXPECT_TRUE(keychain.save("savedPairingCode", "123456"));
    EXPECT_TRUE(keychain.save("savedPairingCode", "654321"));
    EXPECT_EQ(keychain.load("savedPairingCode"), "654321");
    EXPECT_EQ(store.item("dev.corvane.host", "savedPairingCode"), "654321");
    EXPECT_EQ(store.itemCount(), 1u);
    EXPECT_TRUE(log.contains("Saved value to the keyring for key: savedPairingCode"));
    EXPECT_FALSE(logged(log, "654321"));
    EXPECT_FALSE(log.contains("Keyring load failed"));  // a missing item is no failure
}

TEST(KeychainHelperTest, AFailedSaveKeepsTheStoredValue) {
    SimulatedSecretStore store;
    KeychainHelper keychain(store);
    ASSERT_TRUE(keychain.save("savedPairingCode", "123456"));
    store.setFailure(Operation::write, keyringFailure);
    LogCapture log;
    EXPECT_FALSE(keychain.save("savedPairingCode", "999999"));
    EXPECT_TRUE(log.contains("Failed to save to the keyring: "));
    store.setFailure(Operation::write, std::nullopt);
    EXPECT_EQ(keychain.load("savedPairingCode"), "123456");

    // A value that is not text is refused before the store is touched.
    const int writes = store.calls(Operation::write);
    EXPECT_FALSE(keychain.save("savedPairingCode", "\xff\xfe"));
    EXPECT_TRUE(log.contains("Failed to encode value for key: savedPairingCode"));
    EXPECT_EQ(store.calls(Operation::write), writes);
    EXPECT_EQ(keychain.load("savedPairingCode"), "123456");
}

TEST(KeychainHelperTest, FailuresAndValuesThatAreNotTextLoadAsNothing) {
    SimulatedSecretStore store;
    KeychainHelper keychain(store);
    store.setItem("dev.corvane.host", "binary", "\xc3\x28");
    EXPECT_EQ(keychain.load("binary"), std::nullopt);

    store.setItem("dev.corvane.host", "savedPairingCode", "123456");
    store.setFailure(Operation::read, keyringFailure);
    LogCapture log;
    EXPECT_EQ(keychain.load("savedPairingCode"), std::nullopt);
    EXPECT_TRUE(log.contains("Keyring load failed for key savedPairingCode: "));
}

TEST(KeychainHelperTest, RemovingSucceedsAlsoWithoutAnItem) {
    SimulatedSecretStore store;
    KeychainHelper keychain(store);
    EXPECT_TRUE(keychain.remove("savedPairingCode"));
    ASSERT_TRUE(keychain.save("savedPairingCode", "123456"));
    EXPECT_TRUE(keychain.remove("savedPairingCode"));
    EXPECT_EQ(store.itemCount(), 0u);
    store.setFailure(Operation::remove, keyringFailure);
    LogCapture log;
    EXPECT_FALSE(keychain.remove("savedPairingCode"));
    EXPECT_TRUE(log.contains("Failed to delete from the keyring: "));
}

TEST(SecretsStoreTest, ListsItsOwnNamesInCodePointOrder) {
    SimulatedSecretStore store;
    SecretsStore secrets(store);
    for (const char* name : {"zeta", "alpha", "Zulu", "Émile", "Alpha", "openai-key"})
        ASSERT_TRUE(secrets.saveSecret(name, "v"));
    store.setItem("dev.corvane.host", "savedPairingCode", "123456");
    EXPECT_EQ(secrets.listStoredSecretNames(),
              (std::vector<std::string>{"Alpha", "Zulu", "alpha", "openai-key", "zeta", "Émile"}));
    EXPECT_EQ(secrets.service(), "dev.corvane.host.secrets");

    store.setFailure(Operation::accounts, keyringFailure);
    LogCapture log;
    EXPECT_TRUE(secrets.listStoredSecretNames().empty());
    EXPECT_TRUE(log.contains("Failed to list keyring secrets: "));
}

TEST(SecretsStoreTest, SavesLoadsAndDeletesWithoutLoggingValues) {
    SimulatedSecretStore store;
    SecretsStore secrets(store);
    LogCapture log;
    EXPECT_TRUE(secrets.saveSecret("api-token", "first-value"));
    EXPECT_TRUE(secrets.saveSecret("api-token", "second-value"));
    EXPECT_EQ(secrets.loadSecret("api-token"), "second-value");
    EXPECT_EQ(store.itemCount(), 1u);
    EXPECT_TRUE(log.contains("Saved secret: api-token"));

    store.setFailure(Operation::write, keyringFailure);
    EXPECT_FALSE(secrets.saveSecret("api-token", "third-value"));
    EXPECT_TRUE(log.contains("Failed to save secret 'api-token': 5"));
    store.setFailure(Operation::write, std::nullopt);
    EXPECT_EQ(secrets.loadSecret("api-token"), "second-value");

    EXPECT_TRUE(secrets.deleteSecret("api-token"));
    EXPECT_TRUE(secrets.deleteSecret("api-token"));
    EXPECT_EQ(secrets.loadSecret("api-token"), std::nullopt);
    for (const char* value : {"first-value", "second-value", "third-value"}) EXPECT_FALSE(logged(log, value));

    store.setItem(secrets.service(), "binary", "\xff");
    EXPECT_EQ(secrets.loadSecret("binary"), std::nullopt);
    store.setFailure(Operation::remove, keyringFailure);
    EXPECT_FALSE(secrets.deleteSecret("binary"));
    EXPECT_TRUE(log.contains("Failed to delete secret 'binary': 5"));
}

}  // namespace
}  // namespace corvane
