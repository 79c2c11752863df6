#include "ProcessMemory.h"

#include <cstdlib> // defines __GLIBC__ where it is the C library

#ifdef __GLIBC__
#include <malloc.h>
#endif

void KeepFreedMemory()
{
#ifdef __GLIBC__
    // Blocks up to the largest threshold glibc allows come from the heap rather than their own mapping
    // (which is unmapped when freed), and the heap is no longer trimmed below this size.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}
