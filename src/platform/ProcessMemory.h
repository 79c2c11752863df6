#pragma once

// Tells the C library to keep freed memory for reuse instead of handing it back to the kernel. The test
// window allocates and frees pictures of megabytes at every step; memory handed back comes again as
// fresh pages, each of which faults on its first write, which costs tens of microseconds a page on a
// virtual machine (a step of four pictures spent most of its time there). The process keeps the size of
// its busiest moment instead. Call it first thing in main.
void KeepFreedMemory();
