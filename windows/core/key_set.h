#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace windows {

// An ordered set of 64-bit keys in a B+ tree of nodes holding up to 64 keys
// each. A key costs the host 8 to 17 bytes (adjacent nodes never fit in one,
// and a run of ascending insertions packs its nodes full), where a node of
// the standard tree containers takes 48: a guest that makes millions of
// heap pieces gets the set's memory in step with its own.
class key_set_t {
public:
    key_set_t() = default;
    key_set_t(const key_set_t& other);
    key_set_t& operator=(const key_set_t& other);
    key_set_t(key_set_t&& other) noexcept;
    key_set_t& operator=(key_set_t&& other) noexcept;
    ~key_set_t();

    // True when the key was not there yet.
    bool insert(uint64_t key);
    // True when the key was there.
    bool erase(uint64_t key);
    // The least key at or above `key`.
    std::optional<uint64_t> lower_bound(uint64_t key) const;
    size_t size() const { return count; }

    // Calls visit(key) for every key, ascending.
    template <class visit_t>
    void for_each(visit_t&& visit) const
    {
        if (root)
            visit_node(root, visit);
    }

    // The same keys.
    bool operator==(const key_set_t& other) const;

    static constexpr uint32_t capacity = 64;

private:
    struct node_t {
        uint32_t count = 0;
        bool leaf = true;
        // A leaf's keys; in an inner node the least key of each child.
        uint64_t keys[capacity];
    };
    struct inner_t : node_t {
        node_t* children[capacity];
    };

    static inner_t* inner(node_t* node) { return static_cast<inner_t*>(node); }
    static const inner_t* inner(const node_t* node) { return static_cast<const inner_t*>(node); }
    static void destroy(node_t* node);
    static node_t* clone(const node_t* node);
    static uint32_t child_index(const node_t* node, uint64_t key);
    static node_t* insert_into(node_t* node, uint64_t key, bool& added);
    static bool erase_from(node_t* node, uint64_t key);
    static node_t* place(node_t* node, uint32_t position, uint64_t key, node_t* child);
    static void join_children(inner_t* node, uint32_t left);
    static std::optional<uint64_t> lower_bound_in(const node_t* node, uint64_t key);

    template <class visit_t>
    static void visit_node(const node_t* node, visit_t& visit)
    {
        for (uint32_t k = 0; k < node->count; ++k) {
            if (node->leaf)
                visit(node->keys[k]);
            else
                visit_node(inner(node)->children[k], visit);
        }
    }

    node_t* root = nullptr;
    size_t count = 0;
};

} // namespace windows
