#pragma once

#include "core/yaml/Node.h"

#include <unordered_map>
#include <vector>

namespace corvane {

// Where a deck text shares nodes through anchors and aliases ("&name", "*name", "<<: *name"),
// for the edits that must not change what an alias reads, take away the anchor an alias needs,
// or put an alias above its anchor. Each question answers with an alias concerned (the first in
// document order), or nullptr.
//
// Only the text as written counts: merged pairs are not walked, an alias is a leaf. A tree
// without aliases costs one walk and holds nothing.
class SharedNodes {
public:
    explicit SharedNodes(const yaml::Node& root);

    // An alias that reads `node` or a node around it: any change inside `node` changes what
    // that alias reads.
    const yaml::Node* readingAround(const yaml::Node& node) const;
    // An alias outside `node` that reads `node` or a node inside it: taking `node` away leaves
    // the alias without its anchor.
    const yaml::Node* readingInside(const yaml::Node& node) const;
    // An alias inside `node` that reads a node outside it: moving `node` may put the alias
    // above its anchor.
    const yaml::Node* readingOutside(const yaml::Node& node) const;

private:
    // Records the parents of `node` and the nodes under it, and the aliases and the anchored
    // nodes among them in document order.
    void collect(const yaml::Node& node, const yaml::Node* parent, std::vector<const yaml::Node*>& aliases,
                 std::vector<const yaml::Node*>& anchored);
    // Marks what `alias` reading `target` shares.
    void share(const yaml::Node* alias, const yaml::Node* target);
    // The alias recorded for `node` in `marks`, or nullptr.
    static const yaml::Node* find(const std::unordered_map<const yaml::Node*, const yaml::Node*>& marks,
                                  const yaml::Node& node);

    // Filled only when there are aliases.
    std::unordered_map<const yaml::Node*, const yaml::Node*> parents_;
    // The first alias that reads each anchored node.
    std::unordered_map<const yaml::Node*, const yaml::Node*> targets_;
    std::unordered_map<const yaml::Node*, const yaml::Node*> readInside_;
    std::unordered_map<const yaml::Node*, const yaml::Node*> readOutside_;
};

}  // namespace corvane
