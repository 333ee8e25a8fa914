#pragma once
// What one thread's scene-stream load knows about the nodes it has read:
// internal to the node and group loaders. A session lasts from the first
// node load on the thread until that load returns; nested loads share it.

#include <cstdint>
#include <unordered_map>

namespace Engine {

class Group;
class Node;

namespace NodeStream {

enum class Phase : std::uint8_t {
    AwaitingParent,  // inside its own parent reference
    Listing,         // a group reading its children
    Done,            // its node part (and a group's list) is read
};

struct Entry {
    std::uint64_t order = 0;          // when its load began, counting from 1
    Phase phase = Phase::AwaitingParent;
    int height = 1;                   // levels of the subtree it lists
    bool listed = false;              // some group lists it
    const Group* skippedBy = nullptr;  // a group that met it while it awaited its parent
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Enters a node whose load begins now.
    Entry& Begin(const Node* node);
    // The entry of a node read in this session, or null.
    Entry* Find(const Node* node);
    // The order the next node to begin would get.
    std::uint64_t NextOrder() const;
};

}  // namespace NodeStream
}  // namespace Engine
