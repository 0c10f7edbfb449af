// SPDX-License-Identifier: GPL-3.0-or-later
// Frees a block twice and ends well otherwise: only the heap check's words can fail it, so a
// check that went blind shows here.
#include <cstdio>
#include <windows.h>

int main() {
    std::printf("heap check pid %04lx\n", GetCurrentProcessId());
    std::fflush(stdout);
    const HANDLE heap = GetProcessHeap();
    void* block = HeapAlloc(heap, 0, 64);
    HeapFree(heap, 0, block);
    HeapFree(heap, 0, block);
    return 0;
}
