// Large buffers that are about to be written in full (a whole text, a copy of it, the arrays
// built from it), and the reuse of freed ones.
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

// Lets the phases of a run reuse the buffers earlier phases freed. glibc at first maps every block
// of 128 KiB or more afresh and unmaps it when it is freed, so in a small run reading, each
// splitting pass, the comparison's arrays and the result texts all write to fresh pages, each
// 4 KiB a page fault (about 12 µs on virtual machines; some 800 of them that reuse avoids, a sixth
// of the time of analysing 5,000 sentences). glibc raises that threshold by itself once it frees
// a large block; this starts the run there, with blocks up to 32 MiB taken from the heap and up to
// 64 MiB of freed heap kept. Larger blocks (a large text's buffers) are still mapped and given back
// when freed, so a large run's peak stays where it was. Called once by the programs at start-up;
// does nothing without glibc.
void ReuseFreedMemory();

}  // namespace kelvora
