// Large buffers that are about to be written in full (a whole text, a copy of it, the arrays
// built from it).
#pragma once

#include <cstddef>

namespace kelvora {

// Asks the system to back the not yet written buffer [data, data + bytes) with huge pages where
// it can. Written in 4 KiB pages, a text of a hundred megabytes takes tens of thousands of page
// faults as it is first written, and on virtual machines each costs several microseconds (most of
// the time of reading or splitting a large file); a 2 MiB page costs about as much as one. Scans
// over large arrays also miss the address cache less. Only the whole 2 MiB pages inside the
// buffer are advised, so memory next to it is not affected; a buffer without one, and systems
// without such advice, are left as they are.
void PreferHugePages(void* data, std::size_t bytes);

// Reserves room for `size` elements in a string or vector and asks for huge pages for the room
// not yet written (PreferHugePages): for a buffer that is about to be filled.
template <typename Container>
void ReserveLarge(Container& container, std::size_t size) {
    container.reserve(size);
    PreferHugePages(container.data() + container.size(), (container.capacity() - container.size()) * sizeof(*container.data()));
}

}  // namespace kelvora
