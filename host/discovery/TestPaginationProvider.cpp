/*
 * Makes up a three-level tree of items in memory, computing each page from an index range or an
 * item path instead of storing items. A cursor is the decimal index of the next item, and an
 * item's name is its slash-separated path, whose depth decides which children it gets. The only
 * state that changes what is served is the growth counter: a self-renewing clock call raises it
 * while monitored, and discovery and paging read it through the total. Paging may run on a worker
 * thread while the counter grows on the main thread, which is why the counter is atomic.
 */
#include "host/discovery/TestPaginationProvider.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <array>
#include <charconv>
#include <limits>

namespace corvane {
namespace {

// Errors are logged at Qt's critical level.
Q_LOGGING_CATEGORY(lcTestPagination, "corvane.TestPaginationProvider")

constexpr std::string_view itemsKey = "items";

// One fixed second-level child. The key becomes a segment of the child's name, while the label and
// icon are only shown.
struct Category {
    std::string_view key;
    std::string_view label;
    std::string_view icon;
};
// Children are listed in this order, the same under every parent.
constexpr std::array<Category, 3> categories = {{
    {"details", "Details", "doc.text"},
    {"history", "History", "clock"},
    {"related", "Related", "link"},
}};

const std::vector<ProviderAction> level1Actions = {
    {.id = "edit", .label = "Edit", .icon = "pencil", .destructive = false, .confirm = std::nullopt},
    {.id = "delete", .label = "Delete", .icon = "trash", .destructive = true, .confirm = std::nullopt},
};
// The one action set here that asks for confirmation.
const std::vector<ProviderAction> childActions = {
    {.id = "archive", .label = "Archive", .icon = "archivebox", .destructive = false, .confirm = true},
};
const std::vector<ProviderAction> leafActions = {
    {.id = "star", .label = "Star", .icon = "star", .destructive = false, .confirm = std::nullopt},
    {.id = "delete", .label = "Delete", .icon = "trash", .destructive = true, .confirm = std::nullopt},
};

const char* flagText(bool flag) { return flag ? "true" : "false"; }

// A decimal integer in the 64-bit range: an optional sign and ASCII digits, nothing else.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // from_chars takes a minus sign but no plus sign, so a plus is removed by hand. The check
    // below then refuses "+-5", which would otherwise pass as -5.
    const bool plus = text.starts_with('+');
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond 64 bits sets the error, and trailing characters leave the end short of the
    // text, as in "20x"; both are refused.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// a − b, held at the 64-bit ends instead of overflowing.
std::int64_t saturatingDifference(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // Subtracting a negative number can only overflow upwards and subtracting a positive one only
    // downwards, so the sign of b tells which end was passed.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Each whitespace-separated word with its first letter upper-cased and the rest lower-cased.
std::string capitalised(std::string_view text) {
    QString result = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    qsizetype position = 0;
    while (position < result.size()) {
        if (result.at(position).isSpace()) {
            ++position;
            continue;
        }
        qsizetype end = position;
        while (end < result.size() && !result.at(end).isSpace()) ++end;
        // A first letter outside the 16-bit range takes two UTF-16 units, which must be
        // upper-cased together.
        const qsizetype firstLength = result.at(position).isHighSurrogate() && end - position > 1 ? 2 : 1;
        const QString word = result.mid(position, firstLength).toUpper() +
                             result.mid(position + firstLength, end - position - firstLength).toLower();
        result.replace(position, end - position, word);
        // Changing case can change the length ("ß" becomes "SS"), so the step uses the new word's
        // size and not the old end.
        position += word.size();
    }
    return result.toStdString();
}

// Gives one part more than there are slashes, empty parts included: "test-0/details" gives two,
// and an empty id gives one empty part.
std::vector<std::string> pathParts(std::string_view itemId) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash = itemId.find('/'); slash != std::string_view::npos; slash = itemId.find('/', start)) {
        parts.emplace_back(itemId.substr(start, slash - start));
        start = slash + 1;
    }
    parts.emplace_back(itemId.substr(start));
    return parts;
}

std::vector<DiscoveredItem> firstLevelChildren(const std::string& parent, const std::string& groupKey) {
    std::vector<DiscoveredItem> children;
    for (const Category& category : categories) {
        DiscoveredItem child;
        // The parent's path is the prefix, so a later request for this child's children has two
        // parts and reaches the leaves.
        child.name = parent + "/" + std::string(category.key);
        child.groupKey = groupKey;
        child.displayLabel = category.label;
        child.description = std::string(category.label) + " for " + parent;
        child.icon = category.icon;
        child.actions = childActions;
        child.hasChildren = true;
        children.push_back(std::move(child));
    }
    return children;
}

// Builds three leaves for any second segment, without checking it against the categories. For
// "test-0/details" the first is named "test-0/details/leaf-0" and labelled "Details Leaf 1": names
// count from 0, labels from 1.
std::vector<DiscoveredItem> leaves(const std::string& child, const std::string& category, const std::string& groupKey) {
    const std::string type = capitalised(category);
    std::vector<DiscoveredItem> leaves;
    for (int index = 0; index < 3; ++index) {
        const std::string number = std::to_string(index + 1);
        DiscoveredItem leaf;
        leaf.name = child + "/leaf-" + std::to_string(index);
        leaf.groupKey = groupKey;
        leaf.displayLabel = type + " Leaf " + number;
        leaf.description = "Leaf item " + number + " under " + child;
        leaf.icon = "doc";
        leaf.actions = leafActions;
        leaf.detailFields = std::vector<DetailField>{
            {.id = "type", .label = "Type", .value = type, .icon = "tag", .valueType = std::nullopt},
            {.id = "status",
             .label = "Status",
             .value = index == 0 ? "Active" : "Archived",
             .icon = "circle.fill",
             .valueType = std::nullopt},
            {.id = "created", .label = "Created", .value = "2026-03-01", .icon = "calendar", .valueType = std::nullopt},
            {.id = "id", .label = "ID", .value = leaf.name, .icon = "number", .valueType = std::nullopt},
        };
        // Leaves end the tree; a request for their children would have three parts and be logged
        // as an error.
        leaf.hasChildren = false;
        leaves.push_back(std::move(leaf));
    }
    return leaves;
}

}  // namespace

TestPaginationProvider::TestPaginationProvider(Clock& clock, QObject* parent)
    : PushToolProvider(parent), clock_(clock) {}

TestPaginationProvider::~TestPaginationProvider() = default;

std::string TestPaginationProvider::displayName() const { return "Test Pagination"; }
std::string TestPaginationProvider::defaultIcon() const { return "list.number"; }
std::string TestPaginationProvider::defaultColor() const { return "#6366F1"; }
std::optional<std::string> TestPaginationProvider::defaultSortOrder() const { return std::nullopt; }

// The key must match the group key set on the generated items, or these defaults would not apply
// to them.
std::map<std::string, GroupDefaults> TestPaginationProvider::groupDefaults() const {
    return {{std::string(itemsKey), GroupDefaults{.label = "Test Items",
                                                  .color = "#6366F1",
                                                  .icon = "number.circle",
                                                  .promptTemplate = "Test item {{name}}",
                                                  .sortOrder = std::nullopt}}};
}

std::vector<std::string> TestPaginationProvider::defaultGroupOrder() const { return {std::string(itemsKey)}; }

// Names carry the index from 0 and labels the number from 1: first 20 and count 20 give "test-20"
// to "test-39", labelled "Test Item 21" to "Test Item 40". A count of zero or less gives no items.
std::vector<DiscoveredItem> TestPaginationProvider::generateItems(std::int64_t first, std::int64_t count) const {
    const std::string totalText = std::to_string(total());
    std::int64_t end = 0;
    // An end beyond the 64-bit range is held at the maximum, since signed overflow would be
    // undefined.
    if (__builtin_add_overflow(first, count, &end)) end = std::numeric_limits<std::int64_t>::max();
    std::vector<DiscoveredItem> items;
    for (std::int64_t index = first; index < end; ++index) {
        // index < end, so index + 1 cannot overflow.
        const std::string number = std::to_string(index + 1);
        DiscoveredItem item;
        item.name = "test-" + std::to_string(index);
        item.groupKey = itemsKey;
        item.displayLabel = "Test Item " + number;
        item.description = "Synthetic test item " + number + " of " + totalText;
        item.metadata = std::map<std::string, std::string>{{"index", std::to_string(index)}};
        item.actions = level1Actions;
        item.hasChildren = true;
        items.push_back(std::move(item));
    }
    return items;
}

DiscoveryPage TestPaginationProvider::discover(const ProviderConfig&) {
    // The total is read once, so the page's total and the cursor test agree even if a growth tick
    // falls in between.
    const std::int64_t groupTotal = total();
    DiscoveryPage page{generateItems(0, pageSize), {}, {{std::string(itemsKey), groupTotal}}};
    // The cursor is the index of the first item not yet handed out, here "20". The total starts at
    // 75 and only grows, so the first page is always full.
    if (groupTotal > pageSize) page.cursors.emplace(itemsKey, std::to_string(pageSize));
    qCInfo(lcTestPagination, "discover: returning %ld of %ld items (offset=%ld)", static_cast<long>(page.items.size()),
           static_cast<long>(groupTotal), static_cast<long>(itemOffset_.load()));
    return page;
}

// Serves the items from the cursor's index on, up to the limit or the end of the group. With a
// total of 75, cursor "60" and limit 20 give 15 items and no next cursor. The total is read
// afresh, so after one growth tick the same call gives 16.
DiscoveryPage TestPaginationProvider::fetchMore(const ProviderConfig&, const std::string& groupKey,
                                                const std::string& cursor, std::int64_t limit) {
    if (groupKey != itemsKey) return {};
    const auto offset = decimalInteger(cursor);
    // An unknown group or an unreadable cursor gets a page without items, cursor or total.
    if (!offset) return {};
    const std::int64_t groupTotal = total();
    // The lower bound of 0 covers a cursor past the end, where the difference is negative, and a
    // negative limit.
    const std::int64_t count = std::max<std::int64_t>(0, std::min(saturatingDifference(groupTotal, *offset), limit));
    // count ≤ total − offset whenever that difference is exact, so next ≤ total; and a
    // held difference only happens for a negative offset, which count cannot push over.
    const std::int64_t next = *offset + count;
    DiscoveryPage page{generateItems(*offset, count), {}, {{std::string(itemsKey), groupTotal}}};
    if (next < groupTotal) page.cursors.emplace(itemsKey, std::to_string(next));
    qCInfo(lcTestPagination, "fetchMore: offset=%ld returning %ld items, hasMore=%s", static_cast<long>(*offset),
           static_cast<long>(page.items.size()), flagText(next < groupTotal));
    return page;
}

// Chooses the children by the depth of the item's path alone; whether the item exists is not
// checked. The cursor and limit are ignored, as each level has just three children and they come
// in one page.
DiscoveryPage TestPaginationProvider::fetchChildren(const ProviderConfig&, const std::string& groupKey,
                                                    const std::string& itemId, const std::optional<std::string>&,
                                                    std::int64_t) {
    const auto parts = pathParts(itemId);
    switch (parts.size()) {
        case 1: return DiscoveryPage{firstLevelChildren(itemId, groupKey)};
        case 2: return DiscoveryPage{leaves(itemId, parts.back(), groupKey)};
        // The path always has at least one part, so this is reached only with three or more.
        default:
            qCCritical(lcTestPagination, "fetchChildren called at unexpected depth %ld for itemId: %s",
                       static_cast<long>(parts.size()), itemId.c_str());
            return {};
    }
}

// Only logs and reports success, whatever the action id. It touches no member, so it can run
// beside a paging call. "edit" on "test-0" answers "'edit' completed on test-0"; without an item
// the target reads "group".
ActionResult TestPaginationProvider::execute(const std::string& actionId, const std::string& groupKey,
                                             const std::optional<std::string>& itemId,
                                             const std::optional<ActionContext>&) const {
    const std::string target = itemId.value_or("group");
    qCInfo(lcTestPagination, "Test action '%s' on %s in %s", actionId.c_str(), target.c_str(), groupKey.c_str());
    return ActionResult{
        .success = true, .message = "'" + actionId + "' completed on " + target, .refresh = RefreshScope::group};
}

// Starting again while monitored replaces the pending tick, so growth does not double; the ten
// seconds begin anew.
void TestPaginationProvider::startMonitoring(const ProviderConfig&) {
    qCInfo(lcTestPagination, "Starting push monitoring (10s interval)");
    scheduleGrowth();
}

// Drops the pending tick but keeps the counter, so items already added stay in the total.
void TestPaginationProvider::stopMonitoring() {
    monitorTask_.reset();
    qCInfo(lcTestPagination, "Stopped push monitoring");
}

// Books a single tick, which books the next one in turn. The handle is held in the member because
// releasing it is what cancels the tick.
void TestPaginationProvider::scheduleGrowth() {
    monitorTask_ = clock_.schedule(growthInterval, [this] {
        // The next tick is booked first, so a listener that stops monitoring on this
        // signal cancels it.
        scheduleGrowth();
        // The counter goes up before the signal, so a listener that discovers again at once
        // already gets the new total.
        itemOffset_.fetch_add(1);
        Q_EMIT changed();
    });
}

}  // namespace corvane
