/*
 * Answers sharing questions from tables built once in the constructor. A first walk looks for any
 * alias; if there is one, a second walk records parents, aliases and anchored nodes, and share
 * then marks the nodes affected by each pair of alias and target. readingInside and readingOutside
 * are plain lookups in those marks, while readingAround climbs the parent links. The tables hold
 * pointers into the given tree and are keyed by node address, so that tree must outlive the
 * object.
 */
#include "core/deckedit/internal/SharedNodes.h"

#include <string_view>
#include <unordered_set>

namespace corvane {

namespace {

bool holdsAlias(const yaml::Node& node) {
    switch (node.kind()) {
        case yaml::NodeKind::Alias: return true;
        case yaml::NodeKind::Mapping:
            for (const yaml::Pair& pair : node.writtenPairs()) {
                // Keys are searched as well as values, since YAML allows an alias as a mapping
                // key.
                if (holdsAlias(*pair.key) || holdsAlias(*pair.value)) return true;
            }
            return false;
        case yaml::NodeKind::Sequence:
            for (const yaml::Node* item : node.items()) {
                if (holdsAlias(*item)) return true;
            }
            return false;
        case yaml::NodeKind::Scalar: return false;
    }
    return false;
}

}  // namespace

SharedNodes::SharedNodes(const yaml::Node& root) {
    // Leaving here keeps all tables empty, which makes every question answer nullptr.
    if (!holdsAlias(root)) return;
    std::vector<const yaml::Node*> aliases;
    std::vector<const yaml::Node*> anchored;
    collect(root, nullptr, aliases, anchored);
    // Real targets are shared before the pass over names below, which uses targets_ to skip them.
    for (const yaml::Node* alias : aliases) share(alias, alias->target());
    // An anchor whose name a later anchor takes again is read by no alias after that one, yet
    // putting it after that one makes the aliases below read it: it counts as read by every
    // alias of its name.
    std::unordered_map<std::string_view, const yaml::Node*> aliasOfName;
    for (const yaml::Node* alias : aliases) aliasOfName.try_emplace(alias->anchor(), alias);
    for (const yaml::Node* node : anchored) {
        const auto alias = aliasOfName.find(node->anchor());
        if (alias != aliasOfName.end() && !targets_.contains(node)) share(alias->second, node);
    }
}

void SharedNodes::share(const yaml::Node* alias, const yaml::Node* target) {
    const auto parent = [&](const yaml::Node* node) {
        const auto found = parents_.find(node);
        return found == parents_.end() ? nullptr : found->second;
    };
    // try_emplace keeps the alias recorded first when several read the same node.
    targets_.try_emplace(target, alias);
    // The nodes between the target and the nearest node around both are read from outside
    // themselves; those between the alias and that node read outside themselves.
    std::unordered_set<const yaml::Node*> aroundAlias;
    for (const yaml::Node* node = alias; node; node = parent(node)) aroundAlias.insert(node);
    const yaml::Node* common = target;
    // In "{base: &b {x: 1}, items: [*b]}" the climb from the target stops at the root mapping, so
    // only the value of base is marked here. The loop after it marks the alias and the items list.
    // The root encloses both ends and gets no mark.
    for (; common && !aroundAlias.contains(common); common = parent(common)) readInside_.try_emplace(common, alias);
    for (const yaml::Node* node = alias; node && node != common; node = parent(node)) {
        readOutside_.try_emplace(node, alias);
    }
}

void SharedNodes::collect(const yaml::Node& node, const yaml::Node* parent, std::vector<const yaml::Node*>& aliases,
                          std::vector<const yaml::Node*>& anchored) {
    parents_.emplace(&node, parent);
    switch (node.kind()) {
        // Returning here keeps aliases out of `anchored`: an alias also has a name in anchor(), so
        // the test at the end would take it for an anchored node.
        case yaml::NodeKind::Alias: aliases.push_back(&node); return;
        case yaml::NodeKind::Mapping:
            for (const yaml::Pair& pair : node.writtenPairs()) {
                collect(*pair.key, &node, aliases, anchored);
                collect(*pair.value, &node, aliases, anchored);
            }
            break;
        case yaml::NodeKind::Sequence:
            for (const yaml::Node* item : node.items()) collect(*item, &node, aliases, anchored);
            break;
        case yaml::NodeKind::Scalar: break;
    }
    if (!node.anchor().empty()) anchored.push_back(&node);
}

const yaml::Node* SharedNodes::readingAround(const yaml::Node& node) const {
    if (targets_.empty()) return nullptr;
    // Starts at the node itself and climbs to the root, whose recorded parent is nullptr. The
    // nearest node that an alias reads decides the answer.
    for (const yaml::Node* around = &node; around;) {
        if (const auto found = targets_.find(around); found != targets_.end()) return found->second;
        const auto up = parents_.find(around);
        around = up == parents_.end() ? nullptr : up->second;
    }
    return nullptr;
}

const yaml::Node* SharedNodes::readingInside(const yaml::Node& node) const { return find(readInside_, node); }

const yaml::Node* SharedNodes::readingOutside(const yaml::Node& node) const { return find(readOutside_, node); }

const yaml::Node* SharedNodes::find(const std::unordered_map<const yaml::Node*, const yaml::Node*>& marks,
                                    const yaml::Node& node) {
    const auto found = marks.find(&node);
    return found == marks.end() ? nullptr : found->second;
}

}  // namespace corvane
