#pragma once

#include "core/deckedit/ConfigYAMLIndex.h"

// Refusals of edits that would change what an alias of the deck text reads, take away the
// anchor an alias needs, or put an alias above its anchor, from what the index records of
// every item, key and list. Each names the lines concerned and ends with what to do next; all
// are thrown as ConfigYAMLEditError (unsupportedLayout).
namespace corvane::SharingRules {

// Setting, adding or removing keys of the item: no alias reads the mapping of its keys (or a
// node around it), and the item takes no keys through "<<".
void requireKeysEditable(const ConfigYAMLIndex::Item& item);
// Replacing or removing the value of the key: no alias elsewhere reads it.
void requireValueEditable(const ConfigYAMLIndex::Key& key);
// Deleting the item: no alias outside it reads a node inside it.
void requireRemovable(const ConfigYAMLIndex::Item& item);
// Moving the item: besides, no alias inside it reads a node outside it.
void requireMovable(const ConfigYAMLIndex::Item& item);
// Adding items to the list or taking them out: no alias reads the list or a node around it.
void requireListEditable(const ConfigYAMLIndex::Collection& list);

}  // namespace corvane::SharingRules
