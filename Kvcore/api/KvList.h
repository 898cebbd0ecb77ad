// Singly linked lists of plain records from the C heap: appended at the tail, searched from the
// head. The driver's three lists share these few operations.
#ifndef KV_LIST_H
#define KV_LIST_H

#include <cstdlib>

// Allocates a zeroed node from the C heap; null when the heap is exhausted.
template <typename Node>
Node* KvListNewNode()
{
    return static_cast<Node*>(std::calloc(1, sizeof(Node)));
}

template <typename Node>
void KvListAppend(Node*& head, Node* node)
{
    node->next = nullptr;
    Node** link = &head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = node;
}

// Unlinks and frees the first node for which matches(node) is true; false when none does.
template <typename Node, typename Match>
bool KvListRemoveFirst(Node*& head, Match matches)
{
    for (Node** link = &head; *link != nullptr; link = &(*link)->next) {
        if (matches(**link)) {
            Node* node = *link;
            *link = node->next;
            std::free(node);
            return true;
        }
    }
    return false;
}

template <typename Node, typename Match>
Node* KvListFind(Node* head, Match matches)
{
    for (Node* node = head; node != nullptr; node = node->next)
        if (matches(*node))
            return node;
    return nullptr;
}

template <typename Node>
void KvListFree(Node*& head)
{
    while (head != nullptr) {
        Node* next = head->next;
        std::free(head);
        head = next;
    }
}

template <typename Node>
unsigned KvListLength(const Node* head)
{
    unsigned n = 0;
    for (; head != nullptr; head = head->next)
        ++n;
    return n;
}

#endif
