/*
 * Keeps a sorted set of 64-bit keys in a tree whose leaves hold the keys and whose inner nodes
 * hold a pointer and the least key for each child. Insertion and removal descend by child_index
 * and repair on the way back up: a full node splits and hands its new right sibling to its parent,
 * a shrunken one may merge with a neighbour. The least keys must be exact after each change, since
 * lookups answer from them without opening the child. The tree gains or loses height at the root
 * alone.
 */
#include "windows/core/key_set.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace windows {

namespace {

// Opens a slot at `position` of an array holding `count` entries.
template <class value_t>
void open_slot(value_t* array, uint32_t count, uint32_t position, value_t value)
{
    std::memmove(array + position + 1, array + position, (count - position) * sizeof(value_t));
    array[position] = value;
}

// Shifts the entries after `position` down by one. `count` is the size before the removal;
// lowering it is left to the caller, who may have a parallel array to close too.
template <class value_t>
void close_slot(value_t* array, uint32_t count, uint32_t position)
{
    std::memmove(array + position, array + position + 1, (count - position - 1) * sizeof(value_t));
}

} // namespace

key_set_t::key_set_t(const key_set_t& other) : root(other.root ? clone(other.root) : nullptr), count(other.count) {}

key_set_t& key_set_t::operator=(const key_set_t& other)
{
    // If an allocation throws during the copy, this set still has its old keys.
    if (this != &other) {
        key_set_t copy(other);
        *this = std::move(copy);
    }
    return *this;
}

key_set_t::key_set_t(key_set_t&& other) noexcept
    : root(std::exchange(other.root, nullptr)), count(std::exchange(other.count, 0))
{
}

key_set_t& key_set_t::operator=(key_set_t&& other) noexcept
{
    if (this != &other) {
        if (root)
            destroy(root);
        root = std::exchange(other.root, nullptr);
        count = std::exchange(other.count, 0);
    }
    return *this;
}

key_set_t::~key_set_t()
{
    if (root)
        destroy(root);
}

void key_set_t::destroy(node_t* node)
{
    if (node->leaf) {
        delete node;
        return;
    }
    for (uint32_t k = 0; k < node->count; ++k)
        destroy(inner(node)->children[k]);
    // node_t has no virtual destructor, so an inner node must be deleted through its own type.
    delete inner(node);
}

key_set_t::node_t* key_set_t::clone(const node_t* node)
{
    if (node->leaf)
        return new node_t(*node);
    inner_t* copy = new inner_t;
    // A node starts out marked as a leaf; left so, the copied children would be neither visited
    // nor freed.
    copy->leaf = false;
    copy->count = node->count;
    std::copy_n(node->keys, node->count, copy->keys);
    for (uint32_t k = 0; k < node->count; ++k)
        copy->children[k] = clone(inner(node)->children[k]);
    return copy;
}

// Picks the last child whose least key is not above `key`, or the first child if there is none.
// With least keys 10, 50 and 90, key 60 gives `above` 2 and child 1; key 5 gives 0 and child 0, so
// a new minimum goes to the leftmost leaf.
uint32_t key_set_t::child_index(const node_t* node, uint64_t key)
{
    const uint32_t above = uint32_t(std::upper_bound(node->keys, node->keys + node->count, key) - node->keys);
    return above ? above - 1 : 0;
}

// Adds an entry, splitting a full node, and returns the new right sibling or null; the caller must
// link the sibling into the level above. With 64 keys, position 40 keeps 32, moves 32 and inserts
// at 8 in the sibling, leaving 32 and 33.
key_set_t::node_t* key_set_t::place(node_t* node, uint32_t position, uint64_t key, node_t* child)
{
    node_t* target = node;
    node_t* right = nullptr;
    if (node->count == capacity) {
        // An insertion past the last key, as ascending runs make, leaves
        // the node full and starts the sibling with that key alone.
        const uint32_t keep = position == capacity ? capacity : capacity / 2;
        if (node->leaf) {
            right = new node_t;
        } else {
            right = new inner_t;
            right->leaf = false;
            std::copy(inner(node)->children + keep, inner(node)->children + capacity, inner(right)->children);
        }
        std::copy(node->keys + keep, node->keys + capacity, right->keys);
        right->count = capacity - keep;
        node->count = keep;
        if (position >= keep) {
            target = right;
            position -= keep;
        }
    }
    open_slot(target->keys, target->count, position, key);
    if (!target->leaf)
        open_slot(inner(target)->children, target->count, position, child);
    ++target->count;
    return right;
}

key_set_t::node_t* key_set_t::insert_into(node_t* node, uint64_t key, bool& added)
{
    if (node->leaf) {
        const uint32_t position = uint32_t(std::lower_bound(node->keys, node->keys + node->count, key) - node->keys);
        added = position == node->count || node->keys[position] != key;
        return added ? place(node, position, key, nullptr) : nullptr;
    }
    const uint32_t k = child_index(node, key);
    node_t* child = inner(node)->children[k];
    node_t* split = insert_into(child, key, added);
    // The new key may be the child's least. This has to come before place, which can move entry k
    // into a sibling.
    node->keys[k] = child->keys[0];
    return split ? place(node, k + 1, split->keys[0], split) : nullptr;
}

bool key_set_t::insert(uint64_t key)
{
    if (!root) {
        root = new node_t;
        root->keys[0] = key;
        root->count = 1;
        count = 1;
        return true;
    }
    bool added = false;
    if (node_t* split = insert_into(root, key, added)) {
        inner_t* top = new inner_t;
        top->leaf = false;
        top->count = 2;
        top->keys[0] = root->keys[0];
        top->keys[1] = split->keys[0];
        top->children[0] = root;
        top->children[1] = split;
        root = top;
    }
    count += added ? 1 : 0;
    return added;
}

// Appends the child after `left` to the one at `left`; callers have checked that both fit in one
// node. The order holds because the right child's keys all lie above the left's.
void key_set_t::join_children(inner_t* node, uint32_t left)
{
    node_t* into = node->children[left];
    node_t* from = node->children[left + 1];
    std::copy_n(from->keys, from->count, into->keys + into->count);
    if (!into->leaf)
        std::copy_n(inner(from)->children, from->count, inner(into)->children + into->count);
    into->count += from->count;
    from->count = 0;  // its children now belong to `into`
    destroy(from);
    close_slot(node->keys, node->count, left + 1);
    close_slot(node->children, node->count, left + 1);
    --node->count;
}

bool key_set_t::erase_from(node_t* node, uint64_t key)
{
    if (node->leaf) {
        const uint32_t position = uint32_t(std::lower_bound(node->keys, node->keys + node->count, key) - node->keys);
        if (position == node->count || node->keys[position] != key)
            return false;
        close_slot(node->keys, node->count, position);
        --node->count;
        return true;
    }
    inner_t* self = inner(node);
    const uint32_t k = child_index(node, key);
    node_t* child = self->children[k];
    if (!erase_from(child, key))
        return false;
    // An empty child has no least key to copy up, so it is unlinked. That may leave this node
    // empty in turn, which the level above handles the same way.
    if (child->count == 0) {
        destroy(child);
        close_slot(self->keys, self->count, k);
        close_slot(self->children, self->count, k);
        --self->count;
        return true;
    }
    self->keys[k] = child->keys[0];
    // Two neighbours that fit in one node become one, so that a node and
    // its neighbour always hold more than one node's worth of keys.
    if (k + 1 < self->count && child->count + self->children[k + 1]->count <= capacity)
        join_children(self, k);
    else if (k > 0 && self->children[k - 1]->count + child->count <= capacity)
        join_children(self, k - 1);
    return true;
}

bool key_set_t::erase(uint64_t key)
{
    if (!root || !erase_from(root, key))
        return false;
    --count;
    // An empty leaf stays as the root: a heap that takes its last free
    // piece and puts back the rest keeps its node.
    if (!root->leaf && root->count == 0) {
        destroy(root);
        root = new node_t;
    }
    // Drops levels that no longer branch. Zeroing the count keeps destroy from freeing the child
    // that becomes the root.
    while (!root->leaf && root->count == 1) {
        node_t* only = inner(root)->children[0];
        root->count = 0;
        destroy(root);
        root = only;
    }
    return true;
}

std::optional<uint64_t> key_set_t::lower_bound_in(const node_t* node, uint64_t key)
{
    if (node->leaf) {
        const uint64_t* at = std::lower_bound(node->keys, node->keys + node->count, key);
        return at == node->keys + node->count ? std::nullopt : std::optional<uint64_t>(*at);
    }
    // For key 30 over leaves {10, 20} and {50}, child 0 has no match and the answer 50 comes from
    // keys[1]. Past the last child, the empty result lets the level above try its own next child.
    const uint32_t k = child_index(node, key);
    if (auto found = lower_bound_in(inner(node)->children[k], key))
        return found;
    // Every key of the next child lies above those of this one.
    return k + 1 < node->count ? std::optional<uint64_t>(node->keys[k + 1]) : std::nullopt;
}

std::optional<uint64_t> key_set_t::lower_bound(uint64_t key) const
{
    return root ? lower_bound_in(root, key) : std::nullopt;
}

bool key_set_t::operator==(const key_set_t& other) const
{
    if (count != other.count)
        return false;
    std::vector<uint64_t> keys;
    keys.reserve(count);
    for_each([&keys](uint64_t key) { keys.push_back(key); });
    size_t k = 0;
    bool same = true;
    // Equal counts keep the index inside `keys`. Node layout is not compared, since equal sets
    // built in a different order may be split differently.
    other.for_each([&](uint64_t key) { same = same && keys[k++] == key; });
    return same;
}

} // namespace windows
