// How the process asks glibc for memory. The program and the benchmarks both call this first,
// so the figures the benchmarks report are the ones the program sees.
#pragma once

namespace quav::core {

// Edits on large models allocate and free many blocks of a few hundred kilobytes to a few
// megabytes (the indexes of validation, the list arrays of each model copy). With glibc's
// defaults each of those is a fresh mmap, and freeing trims the heap straight back, so every
// edit pays its page faults again; on a virtual machine a page fault costs microseconds. Call
// once at start, before any thread is made.
void tune_allocation();

// Gives the system back the free pages inside every arena's heaps, after a step that freed a
// large transient working set (a save's document text) on a thread whose arena would otherwise
// keep it resident until that thread next allocates as much.
void release_free_memory();

} // namespace quav::core
