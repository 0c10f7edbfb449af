// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace tarvelin::platform {

// Both limits go to 0, so that nothing this process starts can raise them again. Failures are
// ignored: the program works all the same, only less guarded.
void DisableCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace tarvelin::platform
