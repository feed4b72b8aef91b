#pragma once

// A configuration service on a temporary home folder with the deck editor's mutation service
// made and configured as the application does, publishing to a recorder.

#include "core/deckedit/ChromeRowProvisioner.h"
#include "core/deckedit/ChromeRowSettingsEdit.h"
#include "core/editing/EditOperation.h"
#include "host/config/ConfigEditPublishing.h"
#include "host/config/ConfigSnapshotStore.h"
#include "host/editor/ConfigMutationService.h"
#include "tests/host/config/ConfigServiceFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane::host_test {

class RecordingPublisher final : public ConfigEditPublishing {
public:
    struct Publication {
        std::optional<Config> previous;
        Config current;
        std::optional<QUuid> excluding;
    };
    void publishEdit(const std::optional<Config>& previous, const Config& current,
                     const std::optional<QUuid>& excluding) override {
        publications.push_back({previous, current, excluding});
    }
    std::vector<Publication> publications;
};

inline EditOperation updateButtonOperation(std::string id, std::string key, EditFieldValue value) {
    return EditOperation::update(EditTarget{EditItemKind::button, std::move(id)}, {{std::move(key), std::move(value)}});
}

// An edit run to its end, as a phone's request makes it.
inline std::expected<ApplyEditsResult, EditRejection> applied(ConfigMutationService& editor,
                                                              const ApplyEditsParams& params,
                                                              std::optional<QUuid> origin = std::nullopt) {
    return run(editor.applyEditsAwaited(params, origin));
}

inline ApplyEditsParams editParams(std::string editId, std::vector<EditOperation> operations,
                                   std::optional<std::string> session = std::nullopt) {
    return ApplyEditsParams{
        .editId = std::move(editId), .editSessionId = std::move(session), .operations = std::move(operations)};
}

class EditorTest : public ConfigServiceTest {
protected:
    // Starts the configuration service on the deck; `configure` false leaves editing unset.
    ConfigMutationService& startEditing(const std::string& deck, bool configure = true) {
        writeDeck(deck);
        service = std::make_unique<ConfigService>(state, collaborators());
        service->setMutationServiceFactory([this](DeckFile& store, HostConfigState& shared, ConfigReloading& reloader) {
            return std::make_unique<ConfigMutationService>(store, shared, reloader, service->configLoadValidator(),
                                                           clock);
        });
        startService();
        // The application composes the effective deck as soon as the deck is loaded.
        state.installEffective(*state.configured());
        mutations = static_cast<ConfigMutationService*>(service->mutationService());
        if (configure) mutations->configure({publisher, snapshots, expanders()});
        return *mutations;
    }

    static std::vector<std::shared_ptr<const ConfigEditExpanding>> expanders() {
        return {std::make_shared<ChromeRowProvisioner>(), std::make_shared<ChromeRowSettingsEdit>()};
    }

    std::string deckFile() const { return home.readFile(".corvane/buttons.yaml").toStdString(); }

    // The texts of the backups, each deck file's in the order of their names.
    std::vector<std::string> backupTexts() const {
        std::vector<std::string> texts;
        const QDir root(snapshots.backupsDirectory());
        for (const QString& folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir backups(root.filePath(folder));
            for (const QString& name : backups.entryList(QDir::Files, QDir::Name)) {
                QFile file(backups.filePath(name));
                texts.push_back(file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string());
            }
        }
        return texts;
    }
    // Every backup file, in any deck file's folder.
    int backupCount() const { return static_cast<int>(backupTexts().size()); }

    RecordingPublisher publisher;
    ConfigSnapshotStore snapshots{home.filePath("backups"), ConfigSnapshotStore::defaultKeep, clock};
    ConfigMutationService* mutations = nullptr;
};

}  // namespace corvane::host_test
