#pragma once

#include "core/editing/EditRejection.h"
#include "core/protocol/ApplyEditsParams.h"
#include "core/protocol/ApplyEditsResult.h"
#include "core/protocol/EditPickerDataResult.h"
#include "host/config/ConfigMutating.h"
#include "host/editor/EditResultCache.h"

#include <qcoro/qcorotask.h>
#include <QtCore/QFuture>
#include <QtCore/QUuid>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane {

class ConfigMutationService;
class EditPickerDataProviding;

// The one entry of the phone's edit requests. Refuses everything when this host only renders
// the deck; answers a repeated edit id with the outcome recorded for it, refusals included,
// without looking at the repeated operations; hands new batches to the checked write and
// records their outcomes. Main thread only.
class EditRequestAdapter {
public:
    using Outcome = EditResultCache::Outcome;

    // `editingAllowed` is false when the host announces the "ui_render_only" profile.
    EditRequestAdapter(ConfigMutationService& mutationService, EditResultCache& resultCache,
                       EditPickerDataProviding& pickerData, bool editingAllowed);

    // `origin` is the requesting connection; `answer` is told the outcome, which it is
    // given too: a new batch's in the edit's turn, before the other phones hear of the change
    // (ConfigMutationService::applyEditsAwaited); a repeated edit id's once the edit it repeats
    // has its outcome and its write is lasting; a refusal at once.
    QCoro::Task<Outcome> applyEditsAwaited(ApplyEditsParams params, QUuid origin, ChangeReply<Outcome> answer = {});
    QCoro::Task<std::expected<EditPickerDataResult, EditRejection>> pickerData();
    // Ends once no other program holds the deck open for writing, or after `deckSaveWait`; at
    // once when none does. Looks again every `deckSavePoll` meanwhile, on the event loop.
    QCoro::Task<> untilDeckSaved();
    static constexpr std::chrono::milliseconds deckSaveWait{3000};
    static constexpr std::chrono::milliseconds deckSavePoll{20};

    bool editingAllowed() const { return editingAllowed_; }

private:
    // "editing_unavailable", naming the deck file in use.
    EditRejection unavailable() const;

    ConfigMutationService& mutationService_;
    EditResultCache& resultCache_;
    EditPickerDataProviding& pickerData_;
    bool editingAllowed_;
    // The edits under way by id: the end of each run, and the repeats that came meanwhile, told
    // the run's outcome right after its own answer.
    struct Run {
        QFuture<void> done;
        std::vector<ChangeReply<Outcome>> repeats;
    };
    std::unordered_map<std::string, Run> underWay_;
    // Expires with this, for the edits that wait for a write.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace corvane
